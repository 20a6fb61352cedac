#!/usr/bin/env python3
"""Checks a built stampwell.exe without running it: it imports Windows' own DLLs only (the C
and C++ runtime are linked in), it is a console program for x86-64, and, given the expected
values, its version resource says them.

usage: check_executable.py EXE [--icon ICO] [NAME=VALUE ...]
ICO is the icon file whose pictures the executable must carry; NAME is a field of the version
resource's string table (ProductName, FileVersion, ...)."""
import struct
import sys

import pefile

# DLLs that come with every Windows: what a program built here may import.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "bcrypt.dll", "ntdll.dll", "msvcrt.dll", "ws2_32.dll",
}


def ico_pictures(path):
    """The pictures of an .ico file, as the bytes each entry points to."""
    with open(path, "rb") as ico:
        data = ico.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, kind) != (0, 1):
        raise SystemExit(path + ": not an icon file")
    pictures = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        pictures.append(data[offset:offset + size])
    return pictures


def resource_pictures(exe):
    """The RT_ICON resources of the executable, as bytes."""
    pictures = []
    directory = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.struct.Id != pefile.RESOURCE_TYPE["RT_ICON"]:
            continue
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                pictures.append(exe.get_data(rva, size))
    return pictures


def version_faults(exe, expected):
    """What the version resource of the executable says otherwise than expected, a dictionary
    of its string table's fields; FileVersion also in the fixed part's numbers."""
    faults = []
    if not expected:
        return faults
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
    return faults


def main():
    args = sys.argv[1:]
    exe = pefile.PE(args.pop(0))
    faults = []
    if args[:1] == ["--icon"]:
        wanted = ico_pictures(args[1])
        args = args[2:]
        if sorted(resource_pictures(exe)) != sorted(wanted):
            faults.append("icon: not the %d pictures of the icon file" % len(wanted))
    imported = sorted(entry.dll.decode() for entry in exe.DIRECTORY_ENTRY_IMPORT)
    foreign = [dll for dll in imported if dll.lower() not in SYSTEM_DLLS
               and not dll.lower().startswith("api-ms-win-")]
    if foreign:
        faults.append("imports DLLs that are not Windows' own: " + ", ".join(foreign))
    if exe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append("not an x86-64 executable")
    if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]:
        faults.append("not a console program (subsystem %d)" % exe.OPTIONAL_HEADER.Subsystem)

    faults += version_faults(exe, dict(arg.split("=", 1) for arg in args))

    print("imports: " + ", ".join(imported))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
