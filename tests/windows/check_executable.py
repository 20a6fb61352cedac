#!/usr/bin/env python3
"""Checks a built Windows executable without running it: it imports Windows' own DLLs only (the
C and C++ runtime are linked in), it is an x86-64 program of the given subsystem, and, given
what to expect, its resources say it.

usage: check_executable.py EXE [--gui] [--imports DLL,...] [--icon ICO] [--icon-group NAME ICO]
                           [--cursor NAME CUR XPM] [--string-block BLOCK]
                           [--fixed NAME=VALUE]... [--manifest] [NAME=VALUE ...]

--gui             a program with windows rather than a console program
--imports DLL,... exactly these DLLs are imported (in any case): nothing is loaded at start
                  that the program does not use
--icon ICO        the executable carries the pictures of the icon file ICO
--icon-group NAME ICO
                  the icon group NAME is the icon file ICO: the same pictures, each of 256
                  colours with its transparency mask
--cursor NAME CUR XPM
                  the cursor group NAME is the cursor file CUR: one picture of 256 colours with
                  its mask, whose hotspot is the one the drawing XPM declares in its header
--string-block BLOCK
                  the version resource (number 1, U.S. English) has exactly one string block,
                  BLOCK, its translation says the same, and it holds exactly the NAME=VALUE
                  pairs given, in their order
--fixed NAME=VALUE
                  (repeated) a field of the version resource's fixed part: FileVersion and ProductVersion
                  as a.b.c.d, FileFlagsMask, FileFlags, FileOS, FileType, FileSubtype and
                  FileDate as numbers
--manifest        the manifest (resource 24, number 1) asks for the common controls 6,
                  per-monitor DPI awareness (version 2, then per monitor), no elevation, and
                  names the systems it supports
NAME=VALUE        a field of the version resource's string table (ProductName, ...)"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

import pefile

# DLLs that come with every Windows: what a program built here may import.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comctl32.dll", "comdlg32.dll", "uxtheme.dll", "dwmapi.dll", "shcore.dll",
    "msimg32.dll",
    "uiautomationcore.dll", "bcrypt.dll", "ntdll.dll", "msvcrt.dll", "ws2_32.dll",
}

RT_CURSOR = pefile.RESOURCE_TYPE["RT_CURSOR"]
RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_CURSOR = pefile.RESOURCE_TYPE["RT_GROUP_CURSOR"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_VERSION = pefile.RESOURCE_TYPE["RT_VERSION"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
US_ENGLISH = 0x409


def icon_file(path, kind):
    """The entries of an icon (kind 1) or cursor (kind 2) file: (fields, bytes) each, fields
    being width, height, colour count, planes or hotspot x, bits per pixel or hotspot y."""
    with open(path, "rb") as ico:
        data = ico.read()
    reserved, found, count = struct.unpack_from("<HHH", data, 0)
    if (reserved, found) != (0, kind):
        raise SystemExit(path + ": not an %s file" % ("icon" if kind == 1 else "cursor"))
    entries = []
    for i in range(count):
        width, height, colours, _, field1, field2, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        entries.append(((width, height, colours, field1, field2), data[offset:offset + size]))
    return entries


def ico_pictures(path):
    """The pictures of an .ico file, as the bytes each entry points to."""
    return [picture for _, picture in icon_file(path, 1)]


def xpm_hotspot(path):
    """The hotspot an XPM drawing declares in its header ("W H COLOURS CPP X Y")."""
    with open(path) as xpm:
        for line in xpm:
            if line.startswith('"'):
                numbers = line.strip().strip('",').split()
                if len(numbers) != 6:
                    raise SystemExit(path + ": the header declares no hotspot")
                return int(numbers[4]), int(numbers[5])
    raise SystemExit(path + ": no XPM header")


class Resources:
    """The executable's resources: type -> name or number -> language -> bytes."""

    def __init__(self, exe):
        self.tree = {}
        directory = getattr(exe, "DIRECTORY_ENTRY_RESOURCE", None)
        for kind in directory.entries if directory else []:
            names = self.tree.setdefault(kind.struct.Id, {})
            for entry in kind.directory.entries:
                name = str(entry.name) if entry.name is not None else entry.struct.Id
                for language in entry.directory.entries:
                    rva, size = language.data.struct.OffsetToData, language.data.struct.Size
                    names.setdefault(name, {})[language.struct.Id] = exe.get_data(rva, size)

    def of(self, kind):
        return self.tree.get(kind, {})

    def one(self, kind, name):
        """The bytes of resource name, when it exists in exactly one language."""
        languages = self.of(kind).get(name, {})
        return next(iter(languages.values())) if len(languages) == 1 else None


def bitmap_faults(what, picture, width, height):
    """What is wrong with an icon or cursor picture that should be a bitmap of width x height
    pixels of 256 colours (8 bits per pixel, a full palette) followed by its one-bit mask."""
    if picture[:4] == b"\x89PNG":
        return ["%s is a PNG picture, not a bitmap of 256 colours" % what]
    (header, found_width, found_height, planes, bits, compression, _, _, _, used,
     _) = struct.unpack_from("<IiiHHIIiiII", picture, 0)
    faults = []
    if (found_width, found_height) != (width, 2 * height):
        faults.append("%s is %dx%d, not %dx%d with its mask" % (
            what, found_width, found_height, width, 2 * height))
    if (planes, bits, compression) != (1, 8, 0):
        faults.append("%s has %d bits per pixel (%d planes, compression %d), not 8" % (
            what, bits, planes, compression))
    colours = used or (1 << bits)
    if colours != 256:
        faults.append("%s has a palette of %d colours, not 256" % (what, colours))
    colour_stride = (width * bits + 31) // 32 * 4
    mask_stride = (width + 31) // 32 * 4
    expected = header + 4 * colours + (colour_stride + mask_stride) * height
    if len(picture) != expected:
        faults.append("%s has %d bytes, not the %d of its pixels and mask" % (
            what, len(picture), expected))
    return faults


def icon_group_faults(resources, name, ico):
    """The icon group name against the icon file ico."""
    group = resources.one(RT_GROUP_ICON, name)
    if group is None:
        return ["icon group %s: missing (or in more than one language)" % name]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if (reserved, kind) != (0, 1):
        return ["icon group %s: not an icon group" % name]
    wanted = icon_file(ico, 1)
    faults = []
    found = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, number = struct.unpack_from(
            "<BBBBHHIH", group, 6 + 14 * i)
        picture = resources.one(RT_ICON, number)
        if picture is None or len(picture) != size:
            faults.append("icon group %s: picture %d missing" % (name, number))
            continue
        found.append(picture)
        what = "icon group %s: the %dx%d picture" % (name, width or 256, height or 256)
        if (colours, planes, bits) != (0, 1, 8):
            faults.append("%s is listed with %d colours, %d planes, %d bits per pixel" % (
                what, colours, planes, bits))
        faults += bitmap_faults(what, picture, width or 256, height or 256)
    if sorted(found) != sorted(picture for _, picture in wanted):
        faults.append("icon group %s: not the %d pictures of %s" % (name, len(wanted), ico))
    return faults


def cursor_faults(resources, name, cur, xpm):
    """The cursor group name against the cursor file cur and the drawing's hotspot."""
    group = resources.one(RT_GROUP_CURSOR, name)
    if group is None:
        return ["cursor %s: missing (or in more than one language)" % name]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    if (reserved, kind, count) != (0, 2, 1):
        return ["cursor %s: not a cursor group of one picture" % name]
    width, height, _, _, size, number = struct.unpack_from("<HHHHIH", group, 6)
    picture = resources.one(RT_CURSOR, number)
    if picture is None or len(picture) != size:
        return ["cursor %s: picture %d missing" % (name, number)]
    hotspot = struct.unpack_from("<HH", picture, 0)
    bitmap = picture[4:]
    faults = []
    if hotspot != xpm_hotspot(xpm):
        faults.append("cursor %s: hotspot %s, not the drawing's %s" % (
            name, hotspot, xpm_hotspot(xpm)))
    # The depth is the picture's own. The group's entry does not say it: windres lists every
    # cursor as 1 bit per pixel, and Windows picks the one picture whatever the entry says.
    if (width, height) != (32, 64):
        faults.append("cursor %s: listed as %dx%d, not 32x32 with its mask" % (name, width, height))
    faults += bitmap_faults("cursor %s" % name, bitmap, 32, 32)
    (wanted_fields, wanted_bitmap), = icon_file(cur, 2)
    if bitmap != wanted_bitmap or hotspot != wanted_fields[3:5]:
        faults.append("cursor %s: not the picture and hotspot of %s" % (name, cur))
    return faults


def version_strings(exe):
    """The version resource's string blocks: block name -> [(key, value)] in their order, and
    its translations."""
    blocks, translations = {}, []
    for info in getattr(exe, "FileInfo", None) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                blocks[table.LangID.decode()] = [
                    (key.decode(), value.decode()) for key, value in table.entries.items()]
            for var in getattr(entry, "Var", []):
                if b"Translation" in var.entry:
                    translations += var.entry[b"Translation"].split()
    return blocks, translations


def string_block_faults(resources, exe, block, expected):
    languages = resources.of(RT_VERSION).get(1, {})
    faults = []
    if list(languages) != [US_ENGLISH]:
        faults.append("version resource 1: languages %s, not U.S. English (1033) alone" % (
            sorted(languages)))
    blocks, translations = version_strings(exe)
    if list(blocks) != [block]:
        faults.append("version resource: string blocks %s, not %s alone" % (list(blocks), block))
    language, codepage = int(block[:4], 16), int(block[4:], 16)
    if translations != ["0x%04x" % language, "0x%04x" % codepage]:
        faults.append("version resource: translation %s, not language %d, code page %d" % (
            translations, language, codepage))
    found = blocks.get(block, [])
    if found != expected:
        faults.append("version resource: the strings are %s, not %s" % (found, expected))
    return faults


def fixed_faults(exe, expected):
    fixed = exe.VS_FIXEDFILEINFO[0] if getattr(exe, "VS_FIXEDFILEINFO", None) else None
    if fixed is None:
        return ["version resource: no fixed part"]
    found = {
        "FileVersion": "%d.%d.%d.%d" % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                                        fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF),
        "ProductVersion": "%d.%d.%d.%d" % (
            fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF,
            fixed.ProductVersionLS >> 16, fixed.ProductVersionLS & 0xFFFF),
        "FileFlagsMask": fixed.FileFlagsMask, "FileFlags": fixed.FileFlags,
        "FileOS": fixed.FileOS, "FileType": fixed.FileType, "FileSubtype": fixed.FileSubtype,
        "FileDate": fixed.FileDateMS << 32 | fixed.FileDateLS,
    }
    faults = []
    for name, value in expected.items():
        if name not in found:
            raise SystemExit("--fixed: no field %s" % name)
        wanted = value if "." in value else int(value, 0)
        if found[name] != wanted:
            faults.append("version resource: fixed %s is %s, not %s" % (name, found[name], value))
    return faults


def manifest_faults(resources):
    manifest = resources.one(RT_MANIFEST, 1)
    if manifest is None:
        return ["manifest: missing (resource 24, number 1)"]
    try:
        root = ElementTree.fromstring(manifest)
    except ElementTree.ParseError as error:
        return ["manifest: not XML (%s)" % error]
    asm1 = "{urn:schemas-microsoft-com:asm.v1}"
    asm3 = "{urn:schemas-microsoft-com:asm.v3}"
    compatibility = "{urn:schemas-microsoft-com:compatibility.v1}"
    settings2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
    settings2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
    faults = []
    if root.tag != asm1 + "assembly" or root.get("manifestVersion") != "1.0":
        faults.append("manifest: not an assembly manifest of version 1.0")
    dependencies = [(identity.get("name"), identity.get("version"),
                     identity.get("publicKeyToken"))
                    for identity in root.iterfind(
                        asm1 + "dependency/" + asm1 + "dependentAssembly/" + asm1 +
                        "assemblyIdentity")]
    if ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df") not in dependencies:
        faults.append("manifest: no dependency on the common controls 6 (%s)" % dependencies)
    settings = root.find(asm3 + "application/" + asm3 + "windowsSettings")
    awareness = settings.find(settings2016 + "dpiAwareness") if settings is not None else None
    aware = settings.find(settings2005 + "dpiAware") if settings is not None else None
    modes = [mode.strip().lower() for mode in (awareness.text or "").split(",")] \
        if awareness is not None else []
    if modes[:2] != ["permonitorv2", "permonitor"]:
        faults.append("manifest: DPI awareness %s, not per monitor v2 then per monitor" % modes)
    if aware is None or (aware.text or "").strip().lower() != "true/pm":
        faults.append("manifest: no per-monitor awareness (true/pm) for systems before v2")
    levels = [level.get("level") for level in root.iter(asm3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        faults.append("manifest: execution level %s, not asInvoker" % levels)
    systems = {os.get("Id", "").lower() for os in root.iter(compatibility + "supportedOS")}
    windows10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
    if windows10 not in systems:
        faults.append("manifest: does not name Windows 10 and 11 among its systems")
    return faults


def main():
    parser = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1])
    parser.add_argument("exe")
    parser.add_argument("--gui", action="store_true")
    parser.add_argument("--imports")
    parser.add_argument("--icon")
    parser.add_argument("--icon-group", nargs=2, metavar=("NAME", "ICO"))
    parser.add_argument("--cursor", nargs=3, metavar=("NAME", "CUR", "XPM"))
    parser.add_argument("--string-block")
    parser.add_argument("--fixed", action="append", default=[])
    parser.add_argument("--manifest", action="store_true")
    parser.add_argument("strings", nargs="*", metavar="NAME=VALUE")
    args = parser.parse_intermixed_args()

    exe = pefile.PE(args.exe)
    resources = Resources(exe)
    faults = []
    if args.icon:
        carried = [picture for languages in resources.of(RT_ICON).values()
                   for picture in languages.values()]
        wanted = ico_pictures(args.icon)
        if sorted(carried) != sorted(wanted):
            faults.append("icon: not the %d pictures of the icon file" % len(wanted))
    if args.icon_group:
        faults += icon_group_faults(resources, *args.icon_group)
    if args.cursor:
        faults += cursor_faults(resources, *args.cursor)

    imported = sorted(entry.dll.decode() for entry in exe.DIRECTORY_ENTRY_IMPORT)
    foreign = [dll for dll in imported if dll.lower() not in SYSTEM_DLLS
               and not dll.lower().startswith("api-ms-win-")]
    if foreign:
        faults.append("imports DLLs that are not Windows' own: " + ", ".join(foreign))
    if args.imports is not None:
        wanted = sorted(dll.lower() for dll in args.imports.split(","))
        if sorted(dll.lower() for dll in imported) != wanted:
            faults.append("imports %s, not %s" % (", ".join(imported), ", ".join(wanted)))
    if exe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        faults.append("not an x86-64 executable")
    subsystem = "IMAGE_SUBSYSTEM_WINDOWS_" + ("GUI" if args.gui else "CUI")
    if exe.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE[subsystem]:
        faults.append("not a %s program (subsystem %d)" % (
            "windowed" if args.gui else "console", exe.OPTIONAL_HEADER.Subsystem))

    pairs = [arg.split("=", 1) for arg in args.strings]
    if args.string_block:
        faults += string_block_faults(resources, exe, args.string_block,
                                      [(name, value) for name, value in pairs])
    elif pairs:
        found = {}
        for strings in version_strings(exe)[0].values():
            found.update(strings)
        for name, value in pairs:
            if found.get(name) != value:
                faults.append("version resource: %s is %r, not %r" % (name, found.get(name), value))
    fixed = dict(arg.split("=", 1) for arg in args.fixed)
    # A FileVersion string is also the fixed part's file version.
    if "FileVersion" in dict(pairs) and "FileVersion" not in fixed:
        fixed["FileVersion"] = dict(pairs)["FileVersion"]
    if fixed:
        faults += fixed_faults(exe, fixed)
    if args.manifest:
        faults += manifest_faults(resources)

    print("imports: " + ", ".join(imported))
    for fault in faults:
        print("FAULT: " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
