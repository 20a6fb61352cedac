#!/usr/bin/env python3
"""The installer under Wine, silently, for the user alone and for everyone: it puts the two
programs, the README and the licence in the known folder of the mode (or the one given with
/D=), a Start-menu shortcut to the window and an entry in the installed-apps list with the
project's values, and nothing in the other mode's places; the installed stampwell.exe runs;
installing again without saying the mode goes to the earlier install and replaces its files;
the entry's quiet uninstall command removes every file, folder, shortcut and registry key of
ours; a window still running when it is uninstalled is left to Windows to delete, with its
folder, when it next starts.

usage: tst_installer.py WINE INSTALLER SOURCE_DIR WINDOW_EXE COMMAND_EXE
                        --description TEXT [--entry NAME=VALUE]...
--description: the shortcut's; --entry: a value the Uninstall key must hold (DisplayName is
also the name of the folder, the key and the shortcut)."""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import time
import unittest

parser = argparse.ArgumentParser()
for name in ("wine", "installer", "source", "window", "command"):
    parser.add_argument(name)
parser.add_argument("--description", required=True)
parser.add_argument("--entry", action="append", default=[])
ARGS = parser.parse_args()
ENTRY = dict(value.split("=", 1) for value in ARGS.entry)
PRODUCT = ENTRY["DisplayName"]
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT

ENV = dict(os.environ)
with open(os.path.join(ENV["WINEPREFIX"], "display")) as display:
    ENV["DISPLAY"] = display.read().strip()
# Wine's shell mirrors every shortcut made into the Linux desktop's menus (winemenubuilder), in
# the home folder outside the prefix: not here.
ENV["WINEDLLOVERRIDES"] = ENV.get("WINEDLLOVERRIDES", "") + ";winemenubuilder.exe=d"
DRIVE_C = os.path.join(ENV["WINEPREFIX"], "drive_c")
GUID = re.compile(rb"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\r\n$")
DEADLINE = 60  # seconds for the uninstaller, which works on after its first process ends

# How the installer is told where to go: its switches (with Windows' environment variables),
# then where it must put the programs, the entry (the hive) and the shortcut. Without /D= the
# folder is the known folder of the mode.
CASES = [
    (["/CurrentUser"], "%LOCALAPPDATA%\\Programs\\" + PRODUCT, "HKCU",
     "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs"),
    (["/AllUsers"], "%ProgramW6432%\\" + PRODUCT, "HKLM",
     "%ProgramData%\\Microsoft\\Windows\\Start Menu\\Programs"),
    (["/CurrentUser", "/D=%USERPROFILE%\\" + PRODUCT], "%USERPROFILE%\\" + PRODUCT, "HKCU",
     "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs"),
]
MODES = {"HKCU": "CurrentUser", "HKLM": "AllUsers"}


def wine(*args, timeout=120):
    return subprocess.run([ARGS.wine, *args], env=ENV, capture_output=True, timeout=timeout)


def windows_path(text):
    """A path with Windows' environment variables expanded, as cmd expands them."""
    echoed = wine("cmd", "/c", "echo " + text)
    return echoed.stdout.decode().strip()


def unix_path(path):
    return wine("winepath", "-u", path).stdout.decode().strip()


def read_key(hive):
    """The values of our Uninstall key in the hive as {name: text}, or None without the key."""
    queried = wine("reg", "query", hive + "\\" + UNINSTALL_KEY)
    if queried.returncode != 0:
        return None
    values = {}
    for line in queried.stdout.decode().splitlines():
        found = re.match(r"^ {4}(\S.*?) {4}(REG_\w+) {4}(.*)$", line)
        if found:
            name, kind, value = found.groups()
            values[name] = str(int(value, 16)) if kind == "REG_DWORD" else value
    return values


def registry_mentions():
    """Every line of HKLM\\Software and HKCU\\Software, exported, that names the product."""
    lines = set()
    export = os.path.join(DRIVE_C, "registry-export.reg")
    for root in ("HKLM\\Software", "HKCU\\Software"):
        made = wine("reg", "export", root, "C:\\registry-export.reg", "/y")
        assert made.returncode == 0, made.stderr
        with open(export, "rb") as exported:
            text = exported.read().decode("utf-16")
        os.remove(export)
        lines |= {line for line in text.splitlines() if PRODUCT.lower() in line.lower()}
    return lines


def files_named_after_us():
    """Every path in drive_c whose name holds "stampwell"."""
    found = set()
    for folder, folders, files in os.walk(DRIVE_C):
        for name in folders + files:
            if "stampwell" in name.lower():
                found.add(os.path.join(folder, name))
    return found


def uninstaller_copies(temp):
    """The files in the uninstaller's working folders (~nsu*.tmp) in the temporary folder
    (TEMP, a Windows path), as Windows paths."""
    found = set()
    unix_temp = unix_path(temp)
    for name in os.listdir(unix_temp) if os.path.isdir(unix_temp) else []:
        if name.startswith("~nsu"):
            for folder, _, files in os.walk(os.path.join(unix_temp, name)):
                inside = os.path.relpath(folder, unix_temp).replace("/", "\\")
                found |= {temp + "\\" + inside + "\\" + file for file in files}
    return found


def removed_at_restart():
    """The files Windows is to delete when it next starts (lower case)."""
    queried = wine("reg", "query", "HKLM\\System\\CurrentControlSet\\Control\\Session Manager",
                   "/v", "PendingFileRenameOperations")
    found = re.search(r"REG_MULTI_SZ {4}(.*)", queried.stdout.decode())
    # Pairs of (file, new name); an empty new name deletes the file.
    names = found.group(1).strip().split("\\0") if found else []
    return {old.lower().removeprefix("\\??\\").rstrip("\\")
            for old, new in zip(names[::2], names[1::2]) if new == ""}


def shortcut_strings(path):
    """Of a shell link (.lnk): its target's local path and its description, working folder and
    icon location."""
    with open(path, "rb") as link:
        data = link.read()
    assert data[:4] == b"\x4c\0\0\0", "not a shell link"
    flags = struct.unpack_from("<I", data, 0x14)[0]
    at = 0x4C
    if flags & 0x1:  # the target as an item ID list
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if flags & 0x2:  # LinkInfo, with the target's local path
        size, header, info_flags = struct.unpack_from("<III", data, at)
        if info_flags & 0x1:
            base = at + struct.unpack_from("<I", data, at + 16)[0]
            target = data[base:data.index(b"\0", base)].decode("latin-1")
        at += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in ((0x4, "description"), (0x8, "relative"), (0x10, "folder"),
                      (0x20, "arguments"), (0x40, "icon")):
        if flags & bit:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if unicode else 1
            raw = data[at + 2:at + 2 + count * width]
            # Wine counts the terminating null in, Windows does not.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += 2 + count * width
    strings["target"] = target
    return strings


def windows_text(path):
    with open(path, "rb") as original:
        return original.read().replace(b"\n", b"\r\n")


def read(path):
    with open(path, "rb") as file:
        return file.read()


def start_quiet_uninstall(key):
    """Starts the Uninstall key's quiet uninstall command as Windows' settings start it; None if
    the key has no such command or its program is not there."""
    command = re.fullmatch(r'"([^"]+)"((?: /\w+)*)', key.get("QuietUninstallString", ""))
    if not command or not os.path.exists(unix_path(command.group(1))):
        return None
    return wine(unix_path(command.group(1)), *command.group(2).split())


def clear_earlier_installs():
    """Removes what a run that stopped half-way left in the prefix: each case's install, by its
    uninstaller where it is there, else by hand."""
    for _, folder, hive, menu in CASES:
        earlier = read_key(hive)
        if earlier:
            if start_quiet_uninstall(earlier):
                deadline = time.monotonic() + DEADLINE
                while read_key(hive) is not None and time.monotonic() < deadline:
                    time.sleep(0.2)
            wine("reg", "delete", hive + "\\" + UNINSTALL_KEY, "/f")
        shutil.rmtree(unix_path(windows_path(folder)), ignore_errors=True)
        shortcut = unix_path(windows_path(menu) + "\\" + PRODUCT + ".lnk")
        if os.path.exists(shortcut):
            os.remove(shortcut)


class InstallAndUninstall(unittest.TestCase):
    def expected_files(self):
        return {
            "NuveltStampwell.exe": read(ARGS.window),
            "stampwell.exe": read(ARGS.command),
            "README.txt": windows_text(os.path.join(ARGS.source, "README.md")),
            "LICENSE.txt": windows_text(os.path.join(ARGS.source, "LICENSE")),
        }

    def check_installed(self, folder, hive, shortcut):
        [other] = set(MODES) - {hive}
        unix_folder = unix_path(folder)
        files = self.expected_files()
        self.assertEqual(sorted(os.listdir(unix_folder)), sorted([*files, "Uninstall.exe"]))
        for name, content in files.items():
            self.assertTrue(read(os.path.join(unix_folder, name)) == content, name + " differs")

        link = shortcut_strings(unix_path(shortcut))
        window = folder + "\\NuveltStampwell.exe"
        self.assertEqual(link["target"].lower(), window.lower())
        self.assertEqual(link["folder"].lower(), folder.lower())
        self.assertEqual(link["description"], ARGS.description)

        key = read_key(hive)
        self.assertIsNotNone(key, "no entry in " + hive)
        self.assertIsNone(read_key(other), "an entry in " + other + " too")
        for name, value in ENTRY.items():
            self.assertEqual(key.get(name), value, name)
        uninstaller = '"%s\\Uninstall.exe" /%s' % (folder, MODES[hive])
        self.assertEqual(key["InstallLocation"].lower(), folder.lower())
        self.assertEqual(key["UninstallString"].lower(), uninstaller.lower())
        self.assertEqual(key["QuietUninstallString"].lower(), uninstaller.lower() + " /s")
        self.assertEqual(key["DisplayIcon"].lower(), window.lower() + ",0")
        self.assertEqual((key["NoModify"], key["NoRepair"]), ("1", "1"))
        size = sum(os.path.getsize(os.path.join(unix_folder, name))
                   for name in os.listdir(unix_folder))
        self.assertLessEqual(abs(int(key["EstimatedSize"]) - size // 1024), 5)
        return key

    def wait_uninstalled(self, hive, unix_folder, unix_shortcut, temp, copies_before):
        """What is left of an install once the uninstaller is done or the time is up. The
        uninstaller runs from a copy of itself in the temporary folder, which it leaves to
        Windows to delete, at the latest when it next starts (under Wine's lasting server the
        copy stays until then)."""
        deadline = time.monotonic() + DEADLINE
        while True:
            copies = {copy.lower() for copy in uninstaller_copies(temp) - copies_before}
            left = [what for what, there in (
                ("folder", os.path.exists(unix_folder)),
                ("shortcut", os.path.exists(unix_shortcut)),
                ("key", read_key(hive) is not None),
                ("uninstaller's copy", bool(copies - removed_at_restart())),
            ) if there]
            if not left or time.monotonic() > deadline:
                return left
            time.sleep(0.2)

    def test_install_again_and_uninstall(self):
        temp = windows_path("%TEMP%")
        clear_earlier_installs()
        for switches, folder, hive, menu in CASES:
            with self.subTest(switches=switches):
                mentions, named, copies = (registry_mentions(), files_named_after_us(),
                                           uninstaller_copies(temp))
                folder = windows_path(folder)
                shortcut = windows_path(menu) + "\\" + PRODUCT + ".lnk"
                installed = wine(ARGS.installer, "/S", *map(windows_path, switches))
                self.assertEqual(installed.returncode, 0, installed.stderr)
                self.check_installed(folder, hive, shortcut)

                unix_folder = unix_path(folder)
                ran = wine(os.path.join(unix_folder, "stampwell.exe"), "-f", "plain")
                self.assertEqual(ran.returncode, 0, ran.stderr)
                self.assertRegex(ran.stdout, GUID)

                # Again, without a mode or folder: the earlier install's, whose damaged file is
                # replaced.
                with open(os.path.join(unix_folder, "stampwell.exe"), "wb") as damaged:
                    damaged.write(b"not a program")
                again = wine(ARGS.installer, "/S")
                self.assertEqual(again.returncode, 0, again.stderr)
                key = self.check_installed(folder, hive, shortcut)

                started = start_quiet_uninstall(key)
                self.assertIsNotNone(started, key["QuietUninstallString"])
                self.assertEqual(started.returncode, 0, started.stderr)
                self.assertEqual(self.wait_uninstalled(hive, unix_folder, unix_path(shortcut),
                                                       temp, copies), [])
                self.assertEqual(files_named_after_us() - named, set())
                self.assertEqual(registry_mentions() - mentions, set())

    def test_a_running_window_goes_when_windows_next_starts(self):
        clear_earlier_installs()
        switches, folder, hive, menu = CASES[0]
        folder = windows_path(folder)
        installed = wine(ARGS.installer, "/S", *switches)
        self.assertEqual(installed.returncode, 0, installed.stderr)
        unix_folder = unix_path(folder)
        window = subprocess.Popen([ARGS.wine, os.path.join(unix_folder, "NuveltStampwell.exe")],
                                  env=ENV, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            self.assertTrue(window_shown(), "no window of the installed program")
            started = start_quiet_uninstall(read_key(hive))
            self.assertEqual(started.returncode, 0, started.stderr)
            deadline = time.monotonic() + DEADLINE
            while read_key(hive) is not None and time.monotonic() < deadline:
                time.sleep(0.2)
            self.assertIsNone(read_key(hive))
            shortcut = windows_path(menu) + "\\" + PRODUCT + ".lnk"
            self.assertFalse(os.path.exists(unix_path(shortcut)))
            # What was not in use went at once; the program and its folder go at the restart.
            self.assertEqual(os.listdir(unix_folder), ["NuveltStampwell.exe"])
            pending = removed_at_restart()
            self.assertIn((folder + "\\NuveltStampwell.exe").lower(), pending)
            self.assertIn(folder.lower(), pending)
        finally:
            window.kill()
            window.wait(timeout=60)
            shutil.rmtree(unix_folder, ignore_errors=True)  # as the restart would


def window_shown():
    """Whether a top-level window named after the product shows within the deadline."""
    deadline = time.monotonic() + DEADLINE
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % PRODUCT],
                               env=ENV, capture_output=True, timeout=30)
        if found.stdout.strip():
            return True
        time.sleep(0.2)
    return False


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
