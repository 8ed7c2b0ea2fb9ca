"""What the real-window scripts share: a virtual X display, a private home for the program,
xdotool, and waiting for a condition or a window. A script sets ENV (and may set BEFORE_FAIL,
called before a failure ends it) and then calls these."""

import os
import random
import shutil
import subprocess
import sys
import time

LIMIT = 30  # seconds any one condition may take
ENV = {}
BEFORE_FAIL = None
PROGRAM = None  # the program started by start_program, and where its error output goes
PROGRAM_LOG = None
XVFB = None  # the display's server, once start_display has started it


def fail(message):
    if BEFORE_FAIL:
        BEFORE_FAIL()
    if PROGRAM:
        # What the program said, and whether it still runs, tell a crash from a slow start.
        state = "still running" if PROGRAM.poll() is None else "ended with %s" % PROGRAM.returncode
        with open(PROGRAM_LOG, errors="replace") as log:
            said = log.read()[-2000:]
        message += "\n(the program: %s; its error output:\n%s)" % (state, said)
    if XVFB and XVFB.poll() is not None:
        message += "\n(the X server ended with %s)" % XVFB.returncode
    sys.exit("%s: %s" % (os.path.splitext(os.path.basename(sys.argv[0]))[0], message))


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


def search(what, *criteria):
    """The windows that match the criteria, waiting until one does. A search that finds none is
    asked again, and so is one that failed: xdotool gives up when a window it is reading vanishes
    (a menu closing, a dialog replacing it), which a busy machine makes likely."""
    windows = []

    def found():
        run = subprocess.run(["xdotool", "search", *criteria], env=ENV, capture_output=True,
                             text=True, timeout=LIMIT)
        windows[:] = run.stdout.split() if run.returncode == 0 else []
        return bool(windows)

    wait_for(what, found)
    return windows


def find_window(title):
    """The first visible window whose whole title matches, waiting for it to show."""
    return search("the window " + title, "--onlyvisible", "--name", title)[0]


def window_alive(wid):
    return subprocess.run(["xdotool", "getwindowname", wid], env=ENV,
                          capture_output=True).returncode == 0


def program_windows(window_class):
    """The visible windows of the program (its menus among them), by their class; the main
    window is always one of them."""
    return search("the program's windows", "--onlyvisible", "--classname", window_class)


def settle(wid, window_class):
    """Returns once the program has handled every key sent so far and drawn what they changed:
    it opens the tree's menu by the Menu key, which the program handles only after those keys,
    waits for the menu to show, and closes it again. No clock is involved, so a slow or busy
    machine only makes this take longer."""
    before = len(program_windows(window_class))
    xdotool("windowfocus", "--sync", wid)
    xdotool("key", "Menu")
    wait_for("the tree's menu", lambda: len(program_windows(window_class)) > before)
    xdotool("key", "Escape")
    wait_for("the tree's menu to close", lambda: len(program_windows(window_class)) == before)


def start_display(size, fixed=None):
    """Xvfb on the display fixed (":150"), else on the one kept in MOSSWICK_TEST_DISPLAY, else on
    one picked at random far from the low numbers that desktops and remote sessions hold; returns
    it and its name once a client has been seen to connect. A server can report a display and
    still take no one (its socket another's, or gone with a server that stopped at once), so
    without a fixed number a few are tried in turn."""
    global XVFB
    reserved = fixed or os.environ.get("MOSSWICK_TEST_DISPLAY")
    tried = []
    for _ in range(1 if reserved else 5):
        xvfb, display = launch_xvfb(size, reserved or ":%d" % random.randrange(200, 900))
        if display != ":" and takes_clients(xvfb, display):
            XVFB = xvfb
            return xvfb, display
        tried.append("%s (server %s)" % (display, "running" if xvfb.poll() is None
                                         else "ended with %s" % xvfb.returncode))
        xvfb.kill()
        xvfb.wait()
    fail("no X display would take a client: " + ", ".join(tried))


def launch_xvfb(size, display):
    """Xvfb on display, and the name it reports (":" when it stopped before taking one)."""
    read_end, write_end = os.pipe()
    # -noreset: the server stays as it is when its last client leaves, as a probe's does,
    # instead of starting over while the program connects.
    xvfb = subprocess.Popen(["Xvfb", display, "-displayfd", str(write_end), "-noreset",
                             "-screen", "0", size, "-nolisten", "tcp"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        return xvfb, ":" + numbers.readline().strip()


def takes_clients(xvfb, display):
    end = time.monotonic() + 10
    while time.monotonic() < end and xvfb.poll() is None:
        probe = subprocess.run(["xdotool", "getdisplaygeometry"], env={"DISPLAY": display},
                               capture_output=True, timeout=LIMIT)
        if probe.returncode == 0:
            return True
        time.sleep(0.2)
    return False


def private_env(root, display):
    """Home and XDG folders of the program's own below root, and the registry file naming no
    Favorites folder yet (see write_favorites)."""
    home = os.path.join(root, "home")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display,
           "HOME": home, "XDG_CONFIG_HOME": home + "/.config",
           "XDG_DATA_HOME": home + "/.local/share", "XDG_STATE_HOME": home + "/.local/state",
           "XDG_RUNTIME_DIR": os.path.join(root, "runtime"), "QT_QPA_PLATFORM": "xcb",
           "LANG": "C.UTF-8"}
    # In the checked build the program runs with the test's sanitizer options.
    env.update({name: os.environ[name] for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS",
                                                    "LSAN_OPTIONS") if name in os.environ})
    for folder in (env["XDG_CONFIG_HOME"] + "/mosswick", env["XDG_DATA_HOME"],
                   env["XDG_RUNTIME_DIR"]):
        os.makedirs(folder, mode=0o700)
    return env


def write_favorites(env, favorites, links):
    """A Favorites folder holding links (file name below it: address) and the registry file
    naming it."""
    for name, address in links.items():
        os.makedirs(os.path.dirname(os.path.join(favorites, name)), exist_ok=True)
        with open(os.path.join(favorites, name), "w", newline="") as f:
            f.write(shortcut(address))
    with open(env["XDG_CONFIG_HOME"] + "/mosswick/registry.reg", "w") as f:
        f.write("Windows Registry Editor Version 5.00\n\n"
                "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                "Explorer\\Shell Folders]\n\"Favorites\"=\"%s\"\n" % favorites)


def shortcut(address):
    return "[InternetShortcut]\r\nURL=" + address + "\r\n"


def start_program(program, root, window_class):
    """Starts a copy of program named window_class in root/bin, so that the data files beside it
    are this run's, with ENV; its error output is kept below root for a failure to show."""
    global PROGRAM, PROGRAM_LOG
    bin_folder = os.path.join(root, "bin")
    os.makedirs(bin_folder)
    exe = os.path.join(bin_folder, window_class)
    shutil.copy2(program, exe)
    PROGRAM_LOG = os.path.join(root, "program-errors.txt")
    # A display that has taken one client can still turn the next away for a moment: a program
    # that could not reach it is started again, twice at most, its earlier output kept.
    for attempt in range(3):
        with open(PROGRAM_LOG, "a" if attempt else "w") as log:
            PROGRAM = subprocess.Popen([exe], env=ENV, stderr=log)
        if not turned_away(window_class):
            break
    return PROGRAM


def turned_away(window_class):
    """Whether the program just started ended without reaching the display: false once one of
    its windows shows, when it ends for another reason, or after LIMIT."""
    end = time.monotonic() + LIMIT
    while time.monotonic() < end:
        if PROGRAM.poll() is not None:
            with open(PROGRAM_LOG, errors="replace") as log:
                return "could not connect to display" in log.read()
        shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname",
                                window_class], env=ENV, capture_output=True, text=True)
        if shown.returncode == 0 and shown.stdout.strip():
            return False
        time.sleep(0.1)
    return False


def end(program, xvfb, root):
    """Ends the program (when it still runs) and the display, and removes root."""
    if program and program.poll() is None:
        program.kill()
        program.wait()
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
    shutil.rmtree(root, ignore_errors=True)
