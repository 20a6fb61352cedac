#!/usr/bin/env python3
"""Checks a built stampwell.exe without running it: it imports Windows' own DLLs only (the C
and C++ runtime are linked in), it is a console program for x86-64, and, given the expected
values, its version resource says them.

usage: check_executable.py EXE [NAME=VALUE ...]
NAME is a field of the version resource's string table (ProductName, FileVersion, ...)."""
import sys

import pefile

# DLLs that come with every Windows: what a program built here may import.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "bcrypt.dll", "ntdll.dll", "msvcrt.dll", "ws2_32.dll",
}


def main():
    exe = pefile.PE(sys.argv[1])
    faults = []
    imported = sorted(entry.dll.decode() for entry in exe.DIRECTORY_ENTRY_IMPORT)
    foreign = [dll for dll in imported if dll.lower() not in SYSTEM_DLLS
               and not dll.lower().startswith("api-ms-win-")]
    if foreign:
        faults.append("imports DLLs that are not Windows' own: " + ", ".join(foreign))
    if exe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append("not an x86-64 executable")
    if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]:
        faults.append("not a console program (subsystem %d)" % exe.OPTIONAL_HEADER.Subsystem)

    expected = dict(arg.split("=", 1) for arg in sys.argv[2:])
    if expected:
        found = {}
        for info in getattr(exe, "FileInfo", None) or []:
            for block in info:
                for table in getattr(block, "StringTable", []):
                    found.update({k.decode(): v.decode() for k, v in table.entries.items()})
        for name, value in expected.items():
            if found.get(name) != value:
                faults.append("version resource: %s is %r, not %r" % (name, found.get(name), value))
        fixed = exe.VS_FIXEDFILEINFO[0] if getattr(exe, "VS_FIXEDFILEINFO", None) else None
        if "FileVersion" in expected:
            parts = [int(p) for p in expected["FileVersion"].split(".")]
            numbers = None if fixed is None else [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                                  fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF]
            if numbers != parts:
                faults.append("version resource: fixed file version %s, not %s" % (numbers, parts))

    print("imports: " + ", ".join(imported))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
