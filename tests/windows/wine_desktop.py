"""The Wine session's desktop (scripts/wine-prefix.sh: Xvfb, openbox, the prefix's server) with
one Windows program on it, driven as a person drives it: key presses and clicks through the X
server (xdotool), the clipboard read with xclip, and the program's windows read as the system
sees them by another Windows program (window_probe.exe: rectangles, child controls, texts,
focus).

Every wait looks again and again until a deadline and never rests on one look or a fixed
pause: under Wine a window comes a second or more after its program starts, later still on a
busy machine, and a deadline costs nothing when the awaited thing comes sooner."""
import json
import os
import subprocess
import tempfile
import time

# How long a program may take to show its first window, and to end once asked to.
WINDOW_SECONDS = 60
EXIT_SECONDS = 30
# How long anything else the program does on a key press may take to show.
REACTION_SECONDS = 15
# Keys of separate calls, and clicks, come at a person's pace at the fastest.
INPUT_PAUSE_SECONDS = 0.15


class Timeout(AssertionError):
    pass


def wait_for(condition, what, seconds=REACTION_SECONDS):
    """condition()'s first true value, looked for until the deadline; the last value seen goes
    into the failure's message."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout("waited %s s for %s; last seen: %r" % (seconds, what, value))
        time.sleep(0.05)


# What glibc prints when Wine's process exit finds its list of loaded objects inconsistent.
WINE_EXIT_FAULT = b"Inconsistency detected by ld.so: dl-fini.c"


def complete_json(text):
    """Whether text is one whole JSON document."""
    try:
        json.loads(text)
        return True
    except ValueError:
        return False


class Desktop:
    def __init__(self, wine, probe):
        self.wine = wine
        self.probe_program = probe
        self.env = dict(os.environ)
        with open(os.path.join(self.env["WINEPREFIX"], "display")) as display:
            self.env["DISPLAY"] = display.read().strip()
        self.last_input = 0.0

    def tool(self, *args, input=None):
        """An X client run against the desktop, with a time limit of its own."""
        return subprocess.run(list(args), env=self.env, input=input, capture_output=True,
                              timeout=30)

    def probe(self, title, *args):
        """What window_probe.exe says about the visible top-level windows titled title. Its
        output goes to files, and the wait is for its end: a helper Wine starts on the way
        (and keeps) would hold a pipe open long after the probe has ended."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            try:
                done = subprocess.run([self.wine, self.probe_program, title, *args],
                                      env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=err, timeout=60)
            except subprocess.TimeoutExpired:
                raise Timeout("window_probe %s did not end within 60 s" % title)
            out.seek(0)
            err.seek(0)
            answer, message = out.read(), err.read()
            if done.returncode != 0:
                # Wine 8 can trip over its own loader's bookkeeping as a process ends, after
                # the probe has written and flushed its whole answer: that answer stands. Any
                # other failure, or an answer cut short, is the probe's and fails the test.
                if not (WINE_EXIT_FAULT in message and complete_json(answer)):
                    raise AssertionError("window_probe: status %d: %s" % (done.returncode,
                                                                           message))
            return json.loads(answer)

    def find_text(self, title, text, face, pixels):
        """Where the window titled title shows text, drawn in its face colour and its text
        colour in the font given: the client coordinates of each place."""
        return self.probe(title, "--find-text", text, face, str(pixels))["found"]

    def pace(self):
        wait = self.last_input + INPUT_PAUSE_SECONDS - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        self.last_input = time.monotonic()

    def key(self, *keys):
        """Key presses in xdotool's names ("alt+n", "Tab", "Return"), to the window that has
        the keyboard focus, with any held modifiers cleared first."""
        self.pace()
        done = self.tool("xdotool", "key", "--clearmodifiers", *keys)
        if done.returncode != 0:
            raise AssertionError("xdotool key %s: %s" % (" ".join(keys), done.stderr))

    def click(self, x11_window, x, y):
        """A left click at a point of an X window (a Wine window's X window is its client
        area)."""
        self.pace()
        done = self.tool("xdotool", "mousemove", "--sync", "--window", str(x11_window), str(x),
                         str(y), "click", "1")
        if done.returncode != 0:
            raise AssertionError("xdotool click: %s" % done.stderr)

    def active_window(self):
        done = self.tool("xdotool", "getactivewindow")
        return int(done.stdout) if done.returncode == 0 and done.stdout.strip() else 0

    def clipboard(self):
        """The CLIPBOARD selection's text, None when nobody owns it."""
        done = self.tool("xclip", "-o", "-selection", "clipboard")
        return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None

    def x11_geometry(self, x11_window):
        """Where the X server shows a window: (left, top, width, height) on the screen."""
        out = self.tool("xwininfo", "-id", str(x11_window)).stdout.decode()
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(fields[name]) for name in
                     ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


class Program:
    """One Windows program started on the desktop (wine PROGRAM), with its output in files."""

    def __init__(self, desktop, program, cwd=None, overrides=None):
        self.desktop = desktop
        self.files = tempfile.TemporaryDirectory(prefix="wine-e2e-")
        env = dict(desktop.env)
        if overrides:
            env["WINEDLLOVERRIDES"] += ";" + overrides
        self.out = open(os.path.join(self.files.name, "out"), "w+b")
        self.err = open(os.path.join(self.files.name, "err"), "w+b")
        self.process = subprocess.Popen([desktop.wine, program], cwd=cwd, env=env,
                                        stdin=subprocess.DEVNULL, stdout=self.out,
                                        stderr=self.err)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=EXIT_SECONDS)
        self.out.close()
        self.err.close()
        self.files.cleanup()

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, seconds=EXIT_SECONDS):
        """The exit status, once the program has ended; fails when it is still running."""
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Timeout("the program still runs %s s after it was asked to end" % seconds)

    def x11_windows(self):
        """The program's visible X windows (found by _NET_WM_PID, which Wine sets)."""
        done = self.desktop.tool("xdotool", "search", "--onlyvisible", "--pid",
                                 str(self.process.pid))
        return {int(line) for line in done.stdout.split()}

    def windows(self, title):
        """The program's visible top-level windows titled title, as window_probe describes
        them, and the screen as the system sees it. Only a look at windows whose thread
        answered counts: one that was busy (starting, say) is looked at again."""

        def look():
            seen = self.desktop.probe(title)
            mine = self.x11_windows()
            found = [dict(w, title=title) for w in seen["windows"] if w["x11"] in mine]
            return (found, seen) if all(w["answered"] for w in found) else None

        return wait_for(look, "the program's windows '%s' to answer" % title, WINDOW_SECONDS)

    def wait_window(self, title, seconds=REACTION_SECONDS, cls=None):
        """The program's window titled title (of the class cls, if given), once it shows; also
        fails at once when the program ends meanwhile."""

        def look():
            if not self.running():
                raise AssertionError("the program ended (status %s) before a window '%s' "
                                     "showed: %s" % (self.process.returncode, title,
                                                     self.stderr()))
            found = [w for w in self.windows(title)[0] if cls is None or w["class"] == cls]
            return found[0] if found else None

        return wait_for(look, "a window '%s' of the program" % title, seconds)

    def wait_no_window(self, title, seconds=REACTION_SECONDS):
        wait_for(lambda: not self.running() or not self.windows(title)[0],
                 "the window '%s' to go" % title, seconds)

    def wait_active(self, window, seconds=REACTION_SECONDS):
        """Waits until window is its thread's active window and the keyboard's X focus is on a
        window of the program. Wine need not move the X focus to an owned window it activates
        (the About window over the main window): its own keyboard focus, in the active window,
        is where the keys go once they reach the program."""

        def active():
            now = [w for w in self.windows(window["title"])[0] if w["x11"] == window["x11"]]
            return bool(now and now[0]["active"] and
                        self.desktop.active_window() in self.x11_windows())

        wait_for(active, "the window '%s' (%#x) to be active" % (window["title"], window["x11"]),
                 seconds)
