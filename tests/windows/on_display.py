#!/usr/bin/env python3
"""Runs a program under Wine on the X display of the run's Wine session (the one
scripts/wine-prefix.sh started and wrote to $WINEPREFIX/display): for test programs that open
windows, which need a display to have a size, a focus and keys.

    on_display.py EMULATOR PROGRAM [ARGUMENT...]
"""
import os
import sys

if len(sys.argv) < 3:
    sys.exit("usage: on_display.py EMULATOR PROGRAM [ARGUMENT...]")
environment = dict(os.environ)
with open(os.path.join(environment["WINEPREFIX"], "display")) as display:
    environment["DISPLAY"] = display.read().strip()
os.execvpe(sys.argv[1], sys.argv[1:], environment)
