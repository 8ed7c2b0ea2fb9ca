#!/usr/bin/python3
"""Brings bookmarks in and out through the real window on a virtual X display, as a user would:
"Browser b&ookmarks ..." > "&Import bookmarks..." with a bookmark file typed into the file
dialog, the new folder opened in the tree, then "E&xport bookmarks..." of the whole tree into a
file. Each step is judged by the files on disk.
Usage: drive_bookmarks.py PROGRAM BOOKMARK_FILE EXPORT_FILE [SCREENSHOT] [DISPLAY]"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM = os.path.abspath(sys.argv[1])
SOURCE = os.path.abspath(sys.argv[2])
EXPORT = os.path.abspath(sys.argv[3])
SHOT = sys.argv[4] if len(sys.argv) > 4 else None
FIXED_DISPLAY = sys.argv[5] if len(sys.argv) > 5 else None
LIMIT = 30  # seconds any one condition may take


def fail(message):
    sys.exit("drive_bookmarks: " + message)


def wait_for(what, condition, limit=LIMIT):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    fail("gave up waiting for " + what)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], env=ENV, check=True, capture_output=True,
                          text=True, timeout=LIMIT).stdout.strip()


def find_window(title):
    return xdotool("search", "--sync", "--onlyvisible", "--name", title).split()[0]


def window_alive(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], env=ENV,
                          capture_output=True).returncode == 0


def answer_box():
    """Closes the box titled "Mosswick" with its default button."""
    box = find_window("^Mosswick$")
    xdotool("windowfocus", "--sync", box)
    xdotool("key", "Return")
    wait_for("the box to close", lambda: not window_alive(box))


def choose_file(title, path):
    """Types path into the file dialog's name field and accepts it."""
    dialog = find_window("^" + title + "$")
    xdotool("windowfocus", "--sync", dialog)
    time.sleep(0.3)
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "5", path)
    xdotool("key", "Return")
    wait_for("the dialog to close", lambda: not window_alive(dialog))


def menu_entry(wid, *letters):
    """Opens the tree's menu by the Menu key and walks it by the entries' letters."""
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "Menu")
    time.sleep(0.3)
    for letter in letters:
        xdotool("key", letter)
        time.sleep(0.2)


def shortcut(address):
    return "[InternetShortcut]\r\nURL=" + address + "\r\n"


def main():
    global ENV
    root = tempfile.mkdtemp(prefix="mosswick-bookmarks-")
    if os.path.exists(EXPORT):
        os.remove(EXPORT)  # else the save dialog asks whether to replace it
    xvfb = None
    program = None
    try:
        if FIXED_DISPLAY:
            display = FIXED_DISPLAY
            xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x700x24",
                                     "-nolisten", "tcp"], stderr=subprocess.DEVNULL)
            time.sleep(1)
        else:
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                     "1024x700x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                    stderr=subprocess.DEVNULL)
            os.close(write_end)
            with os.fdopen(read_end) as numbers:
                display = ":" + numbers.readline().strip()

        home = os.path.join(root, "home")
        ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
               "HOME": home, "XDG_CONFIG_HOME": home + "/.config",
               "XDG_DATA_HOME": home + "/.local/share", "XDG_STATE_HOME": home + "/.local/state",
               "XDG_RUNTIME_DIR": os.path.join(root, "runtime"), "QT_QPA_PLATFORM": "xcb",
               "LANG": "C.UTF-8"}
        ENV.update({name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                        "LSAN_OPTIONS") if name in os.environ})
        for folder in (ENV["XDG_CONFIG_HOME"] + "/mosswick", ENV["XDG_DATA_HOME"],
                       ENV["XDG_RUNTIME_DIR"]):
            os.makedirs(folder, mode=0o700)

        favorites = os.path.join(root, "Favorites")
        os.makedirs(favorites + "/News")
        for name, address in {"Example.url": "https://www.example.com/",
                              "News/Daily.url": "https://news.example.org/daily"}.items():
            with open(os.path.join(favorites, name), "w", newline="") as f:
                f.write(shortcut(address))
        with open(ENV["XDG_CONFIG_HOME"] + "/mosswick/registry.reg", "w") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                    "Explorer\\Shell Folders]\n\"Favorites\"=\"%s\"\n" % favorites)
        bin_folder = os.path.join(root, "bin")
        os.makedirs(bin_folder)
        exe = os.path.join(bin_folder, "mosswick")
        shutil.copy2(PROGRAM, exe)
        program = subprocess.Popen([exe], env=ENV, stderr=subprocess.DEVNULL)
        wid = find_window("^Bookmarks  : 2 items$")
        xdotool("mousemove", "--window", wid, "200", "200")

        # Import: the new folder is made, listed and selected; a box tells what came in.
        menu_entry(wid, "o", "i")
        choose_file("Import bookmarks", SOURCE)
        answer_box()
        imported = [name for name in os.listdir(favorites) if name.startswith("Imported ")]
        if len(imported) != 1:
            fail("no new folder: %s" % os.listdir(favorites))
        links = sum(len(files) for _, _, files in os.walk(os.path.join(favorites, imported[0])))
        if links == 0:
            fail("the new folder is empty")
        # Open it, and its first folder, as a user looks at what came in.
        xdotool("windowfocus", "--sync", wid)
        for key in ("Right", "Down", "Right", "Down", "Down", "Down", "Down", "Right"):
            xdotool("key", key)
            time.sleep(0.15)
        time.sleep(0.5)
        if SHOT:
            os.makedirs(os.path.dirname(os.path.abspath(SHOT)), exist_ok=True)
            subprocess.run(["import", "-window", wid, SHOT], env=ENV, check=True)

        # Export of the whole tree: the top node selected first.
        xdotool("key", "Home")
        menu_entry(wid, "o", "x")
        choose_file("Export bookmarks", EXPORT)
        answer_box()
        with open(EXPORT, encoding="utf-8") as f:
            text = f.read()
        if not text.startswith("<!DOCTYPE NETSCAPE-Bookmark-file-1>") or \
                "https://news.example.org/daily" not in text:
            fail("the export lacks what the tree holds")
        xdotool("mousemove", "--window", wid, "127", "14", "click", "1")  # "exit"
        program.wait(timeout=LIMIT)
        print("drive_bookmarks: %d files imported into %s, exported to %s"
              % (links, imported[0], EXPORT))
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(root, ignore_errors=True)


ENV = {}
main()
