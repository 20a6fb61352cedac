#!/usr/bin/env python3
"""Writes the zip for Windows: each FILE under its own name at the top, compressed, every entry
dated DATE (noon UTC), so the same files give the same zip.

usage: make_zip.py ZIP DATE FILE...   (DATE as YYYY-MM-DD)"""
import os
import sys
import zipfile


def main():
    zip_path, date, files = sys.argv[1], sys.argv[2], sys.argv[3:]
    year, month, day = (int(part) for part in date.split("-"))
    with zipfile.ZipFile(zip_path + ".part", "w") as archive:
        for path in files:
            entry = zipfile.ZipInfo(os.path.basename(path), (year, month, day, 12, 0, 0))
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.external_attr = 0o644 << 16
            with open(path, "rb") as source:
                archive.writestr(entry, source.read())
    os.replace(zip_path + ".part", zip_path)


if __name__ == "__main__":
    main()
