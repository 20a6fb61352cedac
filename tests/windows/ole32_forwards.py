#!/usr/bin/env python3
"""Writes the module definition of failing_ole32.dll, a stand-in for ole32.dll that hands
every function of Wine's ole32 that Wine's combase also has on to combase, and defines the
rest of what PROGRAM and combase import from ole32 itself (failing_ole32.c). Not only the
program calls ole32: the system's own DLLs in its process do too (imm32 through a delayed
import, combase at its end), and get the stand-in as well. Fails when PROGRAM or combase
imports from ole32 what the stand-in would not have.

usage: ole32_forwards.py PROGRAM OWN_FUNCTIONS_SOURCE WINE_OLE32 WINE_COMBASE OUTPUT_DEF"""
import re
import sys

import pefile

program, source, ole32, combase, output = sys.argv[1:6]


def exports(path):
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXPORT"]])
    return {symbol.name.decode() for symbol in image.DIRECTORY_ENTRY_EXPORT.symbols
            if symbol.name}


def imports_from(path, dll):
    """The functions path imports from dll by name, delayed imports included."""
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
                     pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]])
    modules = (getattr(image, "DIRECTORY_ENTRY_IMPORT", []) +
               getattr(image, "DIRECTORY_ENTRY_DELAY_IMPORT", []))
    return {entry.name.decode() for module in modules if module.dll.decode().lower() == dll
            for entry in module.imports if entry.name}


with open(source) as text:
    own = set(re.findall(r"^\w+ WINAPI (\w+)\(", text.read(), re.MULTILINE))
forwarded = (exports(ole32) & exports(combase)) - own
for importer in (program, combase):
    missing = imports_from(importer, "ole32.dll") - own - forwarded
    if missing:
        sys.exit("%s imports from ole32.dll what the stand-in does not have: %s"
                 % (importer, ", ".join(sorted(missing))))
lines = ["LIBRARY ole32.dll", "EXPORTS"]
lines += ["    %s" % name for name in sorted(own)]
lines += ["    %s=combase.%s" % (name, name) for name in sorted(forwarded)]
with open(output, "w") as out:
    out.write("\n".join(lines) + "\n")
