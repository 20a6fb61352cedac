#!/usr/bin/env python3
"""stampwell.exe --copy --notify under Wine, in the test session's X server
(scripts/wine-prefix.sh): the command returns at once with the copy made, and the notifier it
starts adds the program's icon to the notification area with the balloon, then removes both
and ends by itself within its time limit. Wine's notification area is X11 windows of
explorer.exe: the tray ("Wine System Tray"), shown while it holds an icon, and the balloon, a
window without a name. Wine says nothing to the notifier when its balloon ends, so there the
notifier always ends at its time limit (status 3).

usage: tst_notify.py WINE STAMPWELL_EXE CLIPBOARD_PROBE_EXE"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

from wine_desktop import wait_for

WINE, STAMPWELL, PROBE = sys.argv[1:4]
ENV = dict(os.environ)
with open(os.path.join(ENV["WINEPREFIX"], "display")) as display:
    ENV["DISPLAY"] = display.read().strip()

# The notifier's private argument and how it ends (src/cli/windows/Notifier.h).
NOTIFIER = "--show-copied-notification"
DONE, NO_ICON, TIME_LIMIT = 0, 1, 3
TIME_LIMIT_SECONDS = 10
# What starting a program under Wine may add to that on a loaded machine.
SLACK_SECONDS = 10


def notifiers():
    """The arguments of every notifier running, as Wine gives them to its process."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                args = [a.decode(errors="replace") for a in cmdline.read().split(b"\0")]
        except OSError:
            continue
        if NOTIFIER in args[1:2]:
            found.append(args[2:4])
    return found


def notification_area():
    """The names of explorer.exe's windows on the screen: the tray, the balloon ("")."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "explorer.exe"],
                         env=ENV, capture_output=True, text=True).stdout.split()
    names = []
    for each in ids:
        name = subprocess.run(["xdotool", "getwindowname", each], env=ENV, capture_output=True,
                              text=True)
        if name.returncode == 0:  # else gone meanwhile
            names.append(name.stdout.rstrip("\n"))
    return sorted(names)


SHOWN = ["", "Wine System Tray"]  # the balloon and the tray with our icon


class Notify(unittest.TestCase):
    def setUp(self):
        # What another test's notifier showed has gone (it ends within its limit).
        wait_for(lambda: not notifiers() and notification_area() == [],
                 "an empty notification area", TIME_LIMIT_SECONDS + SLACK_SECONDS)

    def test_copy_returns_at_once_and_the_notifier_shows_the_balloon(self):
        # Wine gives every process it starts its parent's Unix standard error (for its own
        # messages), the detached notifier too: a reader of standard error to its end would
        # wait for the notifier. Standard output, which the notifier never has, is read here.
        with tempfile.TemporaryFile() as errors:
            started = time.monotonic()
            made = subprocess.run([WINE, STAMPWELL, "--copy", "--notify", "-f", "c", "-C", "2"],
                                  env=ENV, stdout=subprocess.PIPE, stderr=errors, timeout=60)
            took = time.monotonic() - started
            errors.seek(0)
            self.assertEqual(errors.read(), b"")
        self.assertEqual(made.returncode, 0)
        lines = made.stdout.decode().split("\r\n")
        self.assertEqual(len(lines), 3)
        # Returned while the notifier still runs: it did not wait for it.
        running = notifiers()
        self.assertEqual(running, [["New identifiers copied", lines[0] + " and 1 more"]],
                         "returned after %.1f s" % took)
        read = subprocess.run([WINE, PROBE, "read"], env=ENV, capture_output=True, timeout=60)
        self.assertEqual(read.stdout, made.stdout)
        wait_for(lambda: notification_area() == SHOWN, "the icon and balloon", SLACK_SECONDS)
        wait_for(lambda: not notifiers(), "the notifier's end",
                 TIME_LIMIT_SECONDS + SLACK_SECONDS - took)
        self.assertLess(time.monotonic() - started, TIME_LIMIT_SECONDS + SLACK_SECONDS)
        wait_for(lambda: notification_area() == [], "the icon's removal", SLACK_SECONDS)

    def test_a_long_line_is_cut_to_what_the_balloon_holds(self):
        # 255 characters of text (and its end): the first 254 and an ellipsis.
        made = subprocess.run([WINE, STAMPWELL, "--copy", "--notify", "-f", "define",
                               "--symbol", "S" * 300], env=ENV, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(made.returncode, 0)
        line = made.stdout.decode().removesuffix("\r\n")
        self.assertGreater(len(line), 300)
        self.assertEqual(notifiers(), [["New identifier copied", line[:254] + "\u2026"]])
        wait_for(lambda: not notifiers(), "the notifier's end", TIME_LIMIT_SECONDS + SLACK_SECONDS)

    def test_the_notifier_ends_by_itself(self):
        # Quotes, backslashes and blanks reach it as they were (it is started with them by
        # nothing but CreateProcessW's command line).
        texts = ["New identifier copied", 'a "quoted" \\ body\\']
        started = time.monotonic()
        notifier = subprocess.Popen([WINE, STAMPWELL, NOTIFIER, *texts], env=ENV,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            wait_for(lambda: notification_area() == SHOWN, "the icon and balloon", SLACK_SECONDS)
            self.assertEqual(notifiers(), [texts])
            out, err = notifier.communicate(timeout=TIME_LIMIT_SECONDS + SLACK_SECONDS)
        finally:
            notifier.kill()
            notifier.wait()
        took = time.monotonic() - started
        self.assertIn(notifier.returncode, (DONE, TIME_LIMIT), err)
        self.assertEqual((out, err), (b"", b""))
        self.assertLess(took, TIME_LIMIT_SECONDS + SLACK_SECONDS)
        if notifier.returncode == TIME_LIMIT:  # Wine: the limit, not before
            self.assertGreaterEqual(took, TIME_LIMIT_SECONDS)
        wait_for(lambda: notification_area() == [], "the icon's removal", SLACK_SECONDS)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
