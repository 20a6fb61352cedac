#!/usr/bin/env python3
"""Screenshots of NuveltStampwell.exe's windows under Wine, for the README: the main window
after three presses of New, and the About window, each with the window manager's frame, on
the Wine session of the Windows build (scripts/wine-prefix.sh, started and stopped here).

usage: scripts/windows-screenshots.py [BUILD_DIR [OUTPUT_DIR]]
       (defaults: build/windows, docs; writes windows-main-window.png, windows-about-window.png)"""
import os
import re
import subprocess
import sys

source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(source, "tests", "windows"))
from wine_desktop import WINDOW_SECONDS, Desktop, Program, wait_for  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(source, "build", "windows")
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(source, "docs")
prefix = os.path.join(build, "wine")
session = os.path.join(source, "scripts", "wine-prefix.sh")
os.environ.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                  LANG="C.UTF-8")
IDENTIFIER = r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}"


def frame_shot(desktop, window, name):
    """The window with its frame, as the screen shows it, into OUTPUT_DIR/name."""
    extents = desktop.tool("xprop", "-id", str(window["x11"]), "_NET_FRAME_EXTENTS").stdout
    left, right, top, bottom = map(int, re.findall(rb"\d+", extents.split(b"=", 1)[1]))
    x, y, width, height = desktop.x11_geometry(window["x11"])
    crop = "%dx%d+%d+%d" % (width + left + right, height + top + bottom, x - left, y - top)
    path = os.path.join(output, name)
    done = desktop.tool("import", "-window", "root", "-crop", crop, "+repage", path)
    if done.returncode != 0:
        sys.exit("import: %s" % done.stderr.decode())
    print(path)


subprocess.run([session, "start", prefix], check=True)
try:
    desktop = Desktop("wine", os.path.join(build, "tests", "windows", "window_probe.exe"))
    program = Program(desktop, os.path.join(build, "src", "NuveltStampwell.exe"))
    try:
        main = program.wait_window("NuveltStampwell", WINDOW_SECONDS)
        program.wait_active(main)

        def memo():
            windows = program.windows("NuveltStampwell")[0]
            return next(c["text"] for c in windows[0]["children"] if c["class"] == "Edit")

        for presses in range(1, 4):
            desktop.key("alt+n")
            wait_for(lambda: re.fullmatch(r"(%s\r\n){%d}" % (IDENTIFIER, presses), memo()),
                     "%d identifiers" % presses)
        frame_shot(desktop, main, "windows-main-window.png")
        desktop.key("alt+a")
        about = program.wait_window("About")
        program.wait_active(about)
        # Painted: the texts it draws itself show.
        wait_for(lambda: desktop.find_text("About", "Memory available to Windows:",
                                           "MS Sans Serif", 11), "the About window painted")
        frame_shot(desktop, about, "windows-about-window.png")
        desktop.key("Escape")
        program.wait_no_window("About")
        desktop.key("alt+c")
        program.wait_exit()
    finally:
        program.stop()
finally:
    subprocess.run([session, "stop", prefix], check=False)
