#!/usr/bin/env python3
"""Runs a Windows test program under Wine on the desktop of the run's Wine session
(scripts/wine-prefix.sh), whose X display the prefix records; its status is the program's.

usage: run_in_session.py WINE PROGRAM [ARGUMENT]..."""
import os
import subprocess
import sys

environment = dict(os.environ)
with open(os.path.join(environment["WINEPREFIX"], "display")) as display:
    environment["DISPLAY"] = display.read().strip()
sys.exit(subprocess.run(sys.argv[1:], env=environment).returncode)
