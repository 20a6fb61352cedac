#!/usr/bin/env python3
"""Makes the download for Windows with scripts/package-windows.sh --no-build, then checks it:
exactly stampwell.exe, README.txt and LICENSE.txt; the texts are the project's README and
licence with CRLF line ends; the executable is the one built, and check_executable.py finds
no fault in it.

usage: check_zip.py SOURCE_DIR BUILT_EXE [check_executable.py's arguments after EXE]"""
import os
import subprocess
import sys
import tempfile
import zipfile

source, built = sys.argv[1:3]
made = subprocess.run([os.path.join(source, "scripts", "package-windows.sh"), "--no-build"],
                      cwd=source, capture_output=True, text=True, check=True)
zip_path = os.path.join(source, made.stdout.strip().splitlines()[-1])
faults = []
with zipfile.ZipFile(zip_path) as archive:
    names = sorted(archive.namelist())
    if names != ["LICENSE.txt", "README.txt", "stampwell.exe"]:
        faults.append("holds %s" % names)
    for name, original in (("README.txt", "README.md"), ("LICENSE.txt", "LICENSE")):
        with open(os.path.join(source, original), "rb") as kept:
            expected = kept.read().replace(b"\n", b"\r\n")
        if archive.read(name) != expected:
            faults.append(name + " is not " + original + " with CRLF line ends")
    exe = archive.read("stampwell.exe")
    with open(built, "rb") as program:
        if exe != program.read():
            faults.append("stampwell.exe is not the one built")
    with tempfile.TemporaryDirectory() as folder:
        unpacked = os.path.join(folder, "stampwell.exe")
        with open(unpacked, "wb") as out:
            out.write(exe)
        checked = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__),
                                                               "check_executable.py"),
                                  unpacked, *sys.argv[3:]])
        if checked.returncode != 0:
            faults.append("check_executable.py found faults in stampwell.exe")
for fault in faults:
    print("FAULT: " + fault)
sys.exit(1 if faults else 0)
