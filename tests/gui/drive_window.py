#!/usr/bin/python3
"""Drives the real program on a virtual X display with synthetic mouse and keys, as a user
would: the start, "chk all" against a loopback web server, a rename, a delete to the trash, a
drag onto a folder, an address edited by keyboard, the close. Each step is judged by the files
on disk. Usage: drive_window.py PROGRAM [SCREENSHOT_FOLDER]; the virtual display is a
free one, or the one in MOSSWICK_TEST_DISPLAY (":120")."""

import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

import xsession
from xsession import fail, find_window, wait_for, window_alive, xdotool

PROGRAM = os.path.abspath(sys.argv[1])
CLASS = "mosswick"  # the class of the program's windows: the name of its copy below
SHOTS = sys.argv[2] if len(sys.argv) > 2 else None

# Where the toolbar's buttons lie in the window (they are laid out at fixed places).
CHECK_ALL = (80, 14)
EXIT = (127, 14)


def failure_shot():
    if SHOTS and xsession.ENV:
        os.makedirs(SHOTS, exist_ok=True)
        subprocess.run(["import", "-display", xsession.ENV["DISPLAY"], "-window", "root",
                        os.path.join(SHOTS, "drive_window_failure.png")], check=False)


def selected_row_y(wid):
    """The middle of the highlighted row: the tree's caret, found in a screenshot."""
    ppm = subprocess.run(["import", "-window", wid, "-depth", "8", "ppm:-"], env=xsession.ENV,
                         check=True, capture_output=True, timeout=xsession.LIMIT).stdout
    # "P6 <width> <height> <maxval>" and one blank, then the pixels.
    header, at = [], 0
    while len(header) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        header.append(ppm[start:at])
    width, height = int(header[1]), int(header[2])
    pixels = ppm[at + 1:]
    rows = []
    for y in range(30, height):  # below the toolbar
        line = pixels[3 * width * y:3 * width * (y + 1)]
        blue = sum(1 for x in range(0, width, 2)
                   if line[3 * x + 2] > 150 and line[3 * x] < 120 and line[3 * x + 1] < 190)
        if blue > 15:
            rows.append(y)
    if not rows:
        fail("no highlighted row")
    return (rows[0] + rows[-1]) // 2 if rows[-1] - rows[0] < 40 else rows[0] + 8


def select_by_typing(wid, name):
    """Selects the row that begins with name, typed in small letters: the search ignores case,
    and a capital's Shift would make the caret's move a range selection. Returns once the
    program has moved its caret there and drawn it."""
    # The tree's type-ahead search forgets what was typed after a second of quiet, as the
    # program sees the keys: once it has handled every key so far, a second (and a little) of
    # quiet before this name makes it searched on its own.
    xsession.settle(wid, CLASS)
    time.sleep(1.1)
    xdotool("windowfocus", "--sync", wid)
    xdotool("type", "--delay", "20", name)
    xsession.settle(wid, CLASS)


def serve_loopback():
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200 if self.path == "/ok" else 404)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    root = tempfile.mkdtemp(prefix="mosswick-gui-")
    xvfb = None
    program = None
    xsession.BEFORE_FAIL = failure_shot
    try:
        xvfb, display = xsession.start_display("1280x800x24")
        ENV = xsession.ENV = xsession.private_env(root, display)

        server = serve_loopback()
        base = "http://127.0.0.1:%d" % server.server_address[1]
        favorites = os.path.join(root, "Favorites")
        xsession.write_favorites(ENV, favorites, {
            "Working.url": base + "/ok", "Broken.url": base + "/missing",
            "Rename me.url": base + "/ok", "Delete me.url": base + "/ok",
            "Move me.url": base + "/ok", "Edit me.url": base + "/ok",
            "Target/inside.url": base + "/ok"})
        program = xsession.start_program(PROGRAM, root, CLASS)

        # Start: the window with the tree listed from disk.
        wid = find_window("^Bookmarks  : 7 items$")
        xdotool("mousemove", "--window", wid, "200", "200")

        # Check all against the loopback server; the end is announced in a box.
        xdotool("mousemove", "--window", wid, *map(str, CHECK_ALL), "click", "1")
        box = find_window("^Mosswick$")
        xdotool("windowfocus", "--sync", box)
        xdotool("key", "Return")
        wait_for("the box to close", lambda: not window_alive(box))

        # Rename by keyboard: F2 opens the label editor, Return keeps the new name.
        select_by_typing(wid, "rename")
        xdotool("key", "F2")
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "20", "Renamed")
        xdotool("key", "Return")
        wait_for("the rename", lambda: os.path.exists(favorites + "/Renamed.url")
                 and not os.path.exists(favorites + "/Rename me.url"))

        # Delete by the Delete key; the question is answered with its default, "&Yes".
        select_by_typing(wid, "delete")
        xdotool("key", "Delete")
        confirm = find_window("^Confirm$")
        xdotool("windowfocus", "--sync", confirm)
        xdotool("key", "Return")
        trashed = ENV["XDG_DATA_HOME"] + "/Trash/files/Delete me.url"
        wait_for("the delete to the trash", lambda: os.path.exists(trashed)
                 and not os.path.exists(favorites + "/Delete me.url"))

        # Drag a link onto a folder.
        select_by_typing(wid, "move")
        move_y = selected_row_y(wid)
        select_by_typing(wid, "target")
        target_y = selected_row_y(wid)
        xdotool("mousemove", "--window", wid, "60", str(move_y), "mousedown", "1")
        steps = 12
        for step in range(1, steps + 1):
            y = move_y + (target_y - move_y) * step // steps
            xdotool("mousemove", "--window", wid, "64", str(y))
            time.sleep(0.03)  # pointer pace: each motion is an event of its own
        xdotool("mouseup", "1")
        wait_for("the move", lambda: os.path.exists(favorites + "/Target/Move me.url")
                 and not os.path.exists(favorites + "/Move me.url"))

        # Edit the address by keyboard: Menu key, "&Item ...", "&Edit url ...", type, Return.
        select_by_typing(wid, "edit")
        xdotool("key", "Menu")
        xdotool("key", "i")
        xdotool("key", "e")
        xdotool("type", "--delay", "10", "https://edited.example/")
        xdotool("key", "Return")

        def edited():
            with open(favorites + "/Edit me.url", newline="") as f:
                return "URL=https://edited.example/\r\n" in f.read()
        wait_for("the edited address", edited)

        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            subprocess.run(["import", "-window", wid, os.path.join(SHOTS, "drive_window.png")],
                           env=ENV, check=True)

        # Close by the toolbar's "exit": both data files are written beside the program.
        xdotool("mousemove", "--window", wid, *map(str, EXIT), "click", "1")
        program.wait(timeout=xsession.LIMIT)
        if program.returncode != 0:
            fail("the program ended with %d" % program.returncode)
        with open(os.path.join(root, "bin", "mosswick_st.txt"), "rb") as f:
            status = f.read()
        for path in (b"\\Working.url", b"\\Broken.url"):
            if path not in status:
                fail("no remembered verdict for %s" % path.decode())
        if not os.path.exists(os.path.join(root, "bin", "mosswick_sv.txt")):
            fail("no snapshot written")
        if not os.path.exists(ENV["XDG_CONFIG_HOME"] + "/mosswick/window.ini"):
            fail("the window's place was not remembered")
        print("drive_window: every step done")
    finally:
        xsession.end(program, xvfb, root)


main()
