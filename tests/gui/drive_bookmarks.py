#!/usr/bin/python3
"""Brings bookmarks in and out through the real window on a virtual X display, as a user would:
"Browser b&ookmarks ..." > "&Import bookmarks..." with a bookmark file typed into the file
dialog, the new folder opened in the tree, then "E&xport bookmarks..." of the whole tree into a
file. Each step is judged by the files on disk.
Usage: drive_bookmarks.py PROGRAM BOOKMARK_FILE EXPORT_FILE [SCREENSHOT] [DISPLAY]"""

import os
import subprocess
import sys
import tempfile
import time

import xsession
from xsession import fail, find_window, wait_for, window_alive, xdotool

PROGRAM = os.path.abspath(sys.argv[1])
CLASS = "mosswick"  # the class of the program's windows: the name of its copy below
SOURCE = os.path.abspath(sys.argv[2])
EXPORT = os.path.abspath(sys.argv[3])
SHOT = sys.argv[4] if len(sys.argv) > 4 else None
FIXED_DISPLAY = sys.argv[5] if len(sys.argv) > 5 else None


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


def menu_entry(wid, submenu, entry):
    """Opens the tree's menu by the Menu key, its submenu by its letter, and takes the entry by
    its letter, each key sent once the menu it is meant for shows."""
    before = len(xsession.program_windows(CLASS))
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "Menu")
    wait_for("the tree's menu", lambda: len(xsession.program_windows(CLASS)) > before)
    xdotool("key", submenu)
    wait_for("the submenu", lambda: len(xsession.program_windows(CLASS)) > before + 1)
    xdotool("key", entry)


def main():
    root = tempfile.mkdtemp(prefix="mosswick-bookmarks-")
    if os.path.exists(EXPORT):
        os.remove(EXPORT)  # else the save dialog asks whether to replace it
    xvfb = None
    program = None
    try:
        xvfb, display = xsession.start_display("1024x700x24", FIXED_DISPLAY)
        ENV = xsession.ENV = xsession.private_env(root, display)

        favorites = os.path.join(root, "Favorites")
        xsession.write_favorites(ENV, favorites, {
            "Example.url": "https://www.example.com/",
            "News/Daily.url": "https://news.example.org/daily"})
        program = xsession.start_program(PROGRAM, root, CLASS)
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
        xsession.settle(wid, CLASS)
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
        program.wait(timeout=xsession.LIMIT)
        print("drive_bookmarks: %d files imported into %s, exported to %s"
              % (links, imported[0], EXPORT))
    finally:
        xsession.end(program, xvfb, root)


main()
