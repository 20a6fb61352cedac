#!/usr/bin/env python3
"""stampwell.exe --copy under Wine, in the test session's X server (scripts/wine-prefix.sh):
what it wrote is what a Windows program reading the clipboard gets and, through Wine's X11
bridge, what xclip gets; a clipboard held open by another program is waited for, for a
bounded time, then refused with a message.

usage: tst_copy.py WINE STAMPWELL_EXE CLIPBOARD_PROBE_EXE"""
import os
import subprocess
import sys
import time
import unittest

WINE, STAMPWELL, PROBE = sys.argv[1:4]
ENV = dict(os.environ)
with open(os.path.join(ENV["WINEPREFIX"], "display")) as display:
    ENV["DISPLAY"] = display.read().strip()


def run(*args, **options):
    return subprocess.run([WINE, *args], env=ENV, capture_output=True, timeout=60, **options)


def xclip_until(expected, seconds=10):
    """What xclip reads, once it is expected or the time is up."""
    deadline = time.monotonic() + seconds
    while True:
        got = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=ENV,
                             capture_output=True, timeout=30).stdout
        if got == expected or time.monotonic() > deadline:
            return got
        time.sleep(0.05)


class Copy(unittest.TestCase):
    def check(self, args, count):
        made = run(STAMPWELL, "--copy", *args)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(made.stderr, b"")
        out = made.stdout
        self.assertEqual(out.count(b"\r\n"), count)
        self.assertEqual(out.count(b"\n"), count)
        # One identifier without its line end; several as the lines were written (CRLF).
        copied = out[:-2] if count == 1 else out
        read = run(PROBE, "read")
        self.assertEqual(read.returncode, 0, read.stderr)
        self.assertEqual(read.stdout, copied)
        # X11 programs get the text with their own line ends.
        self.assertEqual(xclip_until(copied.replace(b"\r\n", b"\n")), copied.replace(b"\r\n", b"\n"))

    def test_one_identifier(self):
        self.check(["-f", "plain"], 1)

    def test_several_with_notify(self):
        self.check(["-f", "define", "--symbol", "IID_Stamp", "-C", "3", "--notify"], 3)

    def test_each_copy_replaces_the_last(self):
        self.check(["-7", "-f", "hex"], 1)
        self.check(["--nil", "-f", "urn"], 1)

    def test_clipboard_held_open(self):
        before = run(PROBE, "read").stdout
        holder = subprocess.Popen([WINE, PROBE, "hold"], env=ENV, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline(), b"held\n")
            started = time.monotonic()
            made = run(STAMPWELL, "--copy", "-f", "plain")
            waited = time.monotonic() - started
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
            holder.stdout.close()
        self.assertEqual(made.returncode, 1)
        self.assertEqual(len(made.stdout), 38)  # written all the same
        self.assertTrue(made.stderr.startswith(
            b"stampwell: the clipboard is held open by another program (for 5 seconds): "),
            made.stderr)
        self.assertTrue(made.stderr.endswith(b"\r\n") and made.stderr.count(b"\n") == 1)
        self.assertGreaterEqual(waited, 5)
        self.assertEqual(run(PROBE, "read").stdout, before)  # left as it was


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
