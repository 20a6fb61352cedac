#!/usr/bin/env python3
"""Checks the zip for Windows that the build made: exactly NuveltStampwell.exe, stampwell.exe,
README.txt and LICENSE.txt; the texts are the project's README and licence with CRLF line ends;
the executables are the ones built, and check_executable.py finds no fault in stampwell.exe.

usage: check_zip.py ZIP SOURCE_DIR WINDOW_EXE COMMAND_EXE [check_executable.py's arguments
                                                          after EXE, for stampwell.exe]"""
import os
import subprocess
import sys
import tempfile
import zipfile

zip_path, source, window, command = sys.argv[1:5]
faults = []
with zipfile.ZipFile(zip_path) as archive:
    names = sorted(archive.namelist())
    if names != ["LICENSE.txt", "NuveltStampwell.exe", "README.txt", "stampwell.exe"]:
        faults.append("holds %s" % names)
    for name, original in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
        with open(os.path.join(source, original), "rb") as kept:
            expected = kept.read().replace(b"\n", b"\r\n")
        if archive.read(name) != expected:
            faults.append(name + " is not " + original + " with CRLF line ends")
    for name, built in (("NuveltStampwell.exe", window), ("stampwell.exe", command)):
        with open(built, "rb") as program:
            if archive.read(name) != program.read():
                faults.append(name + " is not the one built")
    with tempfile.TemporaryDirectory() as folder:
        unpacked = os.path.join(folder, "stampwell.exe")
        with open(unpacked, "wb") as out:
            out.write(archive.read("stampwell.exe"))
        checked = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__),
                                                               "check_executable.py"),
                                  unpacked, *sys.argv[5:]])
        if checked.returncode != 0:
            faults.append("check_executable.py found faults in stampwell.exe")
for fault in faults:
    print("FAULT: " + fault)
sys.exit(1 if faults else 0)
