#!/usr/bin/env python3
"""NuveltStampwell.exe under Wine on the test session's desktop (scripts/wine-prefix.sh: Xvfb
and openbox), driven with real key presses and clicks: the main window's caption, size and
place; New by every route; the keys of a dialog; Ctrl+C; the modal About window and its
memory figure; the program's end; an error escaping a handler shown in a message box. The
windows are read back by another Windows program (window_probe.exe), the clipboard with xclip.

usage: tst_window.py WINE PROGRAM WINDOW_PROBE FAILING_OLE32 [unittest arguments]"""
import os
import re
import shutil
import sys
import tempfile
import unittest

from wine_desktop import WINDOW_SECONDS, Desktop, Program, wait_for

WINE, PROGRAM, PROBE, FAILING_OLE32 = sys.argv[1:5]
DESKTOP = Desktop(WINE, PROBE)

TITLE = "NuveltStampwell"
ABOUT = "About"
IDENTIFIER = r"\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\}"
# The windows' font at 96 dpi, in which the About window draws its texts itself.
FONT = ("MS Sans Serif", 11)
# The buttons' captions, by which the tests tell the controls apart.
NEW, ABOUT_BUTTON, CLOSE, MEMO = "&New", "&About", "&Close", "memo"


def control(window, name):
    """A child control: a button by its caption, or the memo (the edit control)."""
    for child in window["children"]:
        if (name == MEMO and child["class"].lower() == "edit") or child["text"] == name:
            return child
    raise AssertionError("no control %r among %r" % (name, [(c["class"], c["text"])
                                                              for c in window["children"]]))


def focused(window):
    """The focused control's name as control() takes it, or None."""
    for child in window["children"]:
        if child["focused"]:
            return MEMO if child["class"].lower() == "edit" else child["text"]
    return None


def centred(outer, screen):
    left, top, width, height = outer
    return (left, top) == (max(0, (screen[0] - width) // 2), max(0, (screen[1] - height) // 2))


class WindowTest(unittest.TestCase):
    """Each test (each row of a table) starts the program afresh."""
    program_path = PROGRAM
    program_dir = None
    overrides = None
    program = None

    def start(self):
        """Starts the program and waits for its main window, active, the focus on New."""
        if self.program:
            self.program.stop()
        self.program = Program(DESKTOP, self.program_path, self.program_dir, self.overrides)
        self.addCleanup(self.program.stop)
        self.main = self.program.wait_window(TITLE, WINDOW_SECONDS)
        self.program.wait_active(self.main)
        self.wait_focus(NEW)

    def look(self):
        """The main window as it is now."""
        windows = [w for w in self.program.windows(TITLE)[0] if w["x11"] == self.main["x11"]]
        self.assertTrue(windows, "the main window has gone")
        return windows[0]

    def memo(self):
        return control(self.look(), MEMO)["text"]

    def wait_focus(self, name):
        wait_for(lambda: focused(self.look()) == name, "the focus on %r" % name)

    def wait_memo(self, pattern, what):
        """The memo's text, once it matches pattern."""
        def matching():
            text = self.memo()
            return text if re.fullmatch(pattern, text) else None

        return wait_for(matching, what)

    def move_focus(self, name):
        """Gives a control the focus the way a person does: Tab to a button, a click into the
        memo."""
        if name == MEMO:
            memo = control(self.look(), MEMO)
            left, top, width, height = memo["rect"]
            DESKTOP.click(self.main["x11"], left + width // 2, top + height // 2)
        elif name != NEW:
            DESKTOP.key(*["Tab"] * [NEW, ABOUT_BUTTON, CLOSE].index(name))
        self.wait_focus(name)

    def press_new(self, route):
        if route == "click":
            button = control(self.look(), NEW)
            left, top, width, height = button["rect"]
            DESKTOP.click(self.main["x11"], left + width // 2, top + height // 2)
        else:
            DESKTOP.key(route)

    def assert_ends_with_status_0(self):
        self.assertEqual(self.program.wait_exit(), 0, self.program.stderr())


class MainWindow(WindowTest):
    def test_caption_size_and_centred_place(self):
        self.start()
        windows, seen = self.program.windows(TITLE)
        self.assertEqual(len(windows), 1, windows)
        main = windows[0]
        name = DESKTOP.tool("xdotool", "getwindowname", str(main["x11"])).stdout
        self.assertEqual(name, TITLE.encode() + b"\n")
        # The outer size is held; the frame is Windows' own (Wine's metrics), the client area
        # what that frame leaves, and the X window shows exactly that client area.
        self.assertEqual(main["outer"][2:], [362, 132])
        self.assertTrue(centred(main["outer"], seen["screen"]), (main["outer"], seen["screen"]))
        self.assertEqual(list(DESKTOP.x11_geometry(main["x11"])), main["client"])
        # The client area inside the outer rectangle, under a caption.
        left, top, width, height = main["outer"]
        client_left, client_top, client_width, client_height = main["client"]
        self.assertGreater(client_top, top)
        self.assertTrue(left <= client_left and client_left + client_width <= left + width and
                        client_top + client_height <= top + height, (main["outer"], main["client"]))
        # The controls at their places in the client area, the memo empty.
        for name, rect in ((NEW, [8, 8, 75, 25]), (ABOUT_BUTTON, [8, 40, 75, 25]),
                           (CLOSE, [8, 72, 75, 25]), (MEMO, [88, 8, 257, 90])):
            self.assertEqual(control(main, name)["rect"], rect, name)
        self.assertEqual(control(main, MEMO)["text"], "")

    ROUTES = [
        # (focus first on, the press)
        (NEW, "click"),
        (NEW, "alt+n"),
        (MEMO, "alt+n"),
        (CLOSE, "alt+n"),
        (NEW, "n"),
        (ABOUT_BUTTON, "n"),
        (CLOSE, "N"),
        (NEW, "Return"),
        (NEW, "KP_Enter"),
    ]

    def test_three_presses_of_new_give_three_lines(self):
        for focus, route in self.ROUTES:
            with self.subTest(focus=focus, route=route):
                self.start()
                self.move_focus(focus)
                for presses in range(1, 4):
                    self.press_new(route)
                    memo = self.wait_memo(r"(%s\r\n){%d}" % (IDENTIFIER, presses),
                                          "%d identifiers in the memo" % presses)
                lines = memo.split("\r\n")[:-1]
                self.assertEqual(len(set(lines)), 3, memo)
                # Alt+N leaves the focus where it was, in the memo too, and types nothing.
                if route == "alt+n":
                    self.assertEqual(focused(self.look()), focus)
                self.assertTrue(self.program.running())

    def test_keys_in_the_memo_are_the_memo_s(self):
        self.start()
        # Letters are typed, Enter breaks the line, Esc closes nothing and clicks nothing.
        self.move_focus(MEMO)
        DESKTOP.key("n", "a", "c", "Return", "Escape", "x")
        self.wait_memo(r"nac\r\nx", "the typed text in the memo")
        self.assertTrue(self.program.running())
        self.assertEqual(self.program.windows(ABOUT)[0], [])
        # After text without a line end, an identifier goes on a line of its own.
        DESKTOP.key("alt+n")
        self.wait_memo(r"nac\r\nx\r\n%s" % IDENTIFIER, "the identifier on a new line")
        self.assertEqual(focused(self.look()), MEMO)

    def test_focus_order(self):
        self.start()
        steps = [("Tab", ABOUT_BUTTON), ("Tab", CLOSE), ("Tab", MEMO), ("Tab", NEW),
                 ("shift+Tab", MEMO), ("shift+Tab", CLOSE), ("Up", ABOUT_BUTTON),
                 ("Left", NEW), ("Right", ABOUT_BUTTON), ("Down", CLOSE)]
        for key, expected in steps:
            DESKTOP.key(key)
            self.wait_focus(expected)
        self.assertEqual(self.memo(), "")

    COPIES = [
        # (focus on, keys after two presses of Alt+N, what Ctrl+C copies of the two lines)
        (NEW, [], lambda lines: lines[1]),
        (ABOUT_BUTTON, [], lambda lines: lines[1]),
        (MEMO, [], lambda lines: lines[1]),  # the caret after the newest
        (MEMO, ["ctrl+Home"], lambda lines: lines[0]),  # the last one at or above the caret
        (MEMO, ["ctrl+Home"] + ["shift+Right"] * 9, lambda lines: lines[0][:9]),  # selected
    ]

    def test_ctrl_c_copies_the_newest_identifier_or_the_selection(self):
        for focus, keys, copied in self.COPIES:
            with self.subTest(focus=focus, keys=keys):
                self.start()
                self.move_focus(focus)
                DESKTOP.key("alt+n")
                DESKTOP.key("alt+n")
                memo = self.wait_memo(r"(%s\r\n){2}" % IDENTIFIER, "two identifiers")
                expected = copied(memo.split("\r\n"))
                if keys:
                    DESKTOP.key(*keys)
                DESKTOP.key("ctrl+c")
                wait_for(lambda: DESKTOP.clipboard() == expected, "%r on the clipboard" % expected)
                # Copying changes neither the memo nor the focus.
                self.assertEqual(self.memo(), memo)
                self.assertEqual(focused(self.look()), focus)

    CLOSINGS = [
        # (focus first on, the keys)
        (NEW, "alt+c"),
        (MEMO, "alt+c"),
        (NEW, "Escape"),
        (ABOUT_BUTTON, "Escape"),
        (CLOSE, "Return"),
        (NEW, "c"),
        (ABOUT_BUTTON, "C"),
        (NEW, "alt+F4"),  # the window manager's close, as from the close box
    ]

    def test_closing_ends_the_program_with_status_0(self):
        for focus, keys in self.CLOSINGS:
            with self.subTest(focus=focus, keys=keys):
                self.start()
                self.move_focus(focus)
                DESKTOP.key(keys)
                self.assert_ends_with_status_0()


class AboutWindow(WindowTest):
    def open_about(self):
        DESKTOP.key("alt+a")
        about = self.program.wait_window(ABOUT)
        self.program.wait_active(about)
        return about

    def test_is_modal_centred_and_shows_the_memory_in_kb(self):
        self.start()
        about = self.open_about()
        seen = self.program.windows(ABOUT)[1]
        self.assertEqual(about["outer"][2:], [338, 329])
        self.assertTrue(centred(about["outer"], seen["screen"]), (about["outer"], seen["screen"]))
        self.assertEqual(about["owner"], TITLE)
        self.assertFalse(self.look()["enabled"])  # the main window takes no input meanwhile
        # The total physical memory as the system reports it, in whole kilobytes, of a 32-bit
        # byte count, on the figure's line; a figure one more is nowhere.
        kilobytes = min(seen["total_physical_bytes"], 0xFFFFFFFF) >> 10
        places = DESKTOP.find_text(ABOUT, "%d KB" % kilobytes, *FONT)
        self.assertEqual([top for left, top in places], [144], "%d KB" % kilobytes)
        self.assertEqual(DESKTOP.find_text(ABOUT, "%d KB" % (kilobytes + 1), *FONT), [])
        # Keys meant for the main window do nothing meanwhile.
        DESKTOP.key("alt+n")
        DESKTOP.key("Escape")
        self.program.wait_no_window(ABOUT)
        self.assertEqual(self.memo(), "")

    def test_closes_and_gives_the_keyboard_back(self):
        self.start()
        for keys in ("Escape", "Return"):
            with self.subTest(keys=keys):
                self.open_about()
                DESKTOP.key(keys)
                self.program.wait_no_window(ABOUT)
                wait_for(lambda: self.look()["enabled"], "the main window to take input again")
                self.program.wait_active(self.main)
                self.wait_focus(NEW)  # where it was: Alt+A does not move it
                self.assertTrue(self.program.running())
        # The About window's OK: a fresh window each time, and the main window's keys again.
        about = self.open_about()
        ok = control(about, "OK")
        left, top, width, height = ok["rect"]
        DESKTOP.click(about["x11"], left + width // 2, top + height // 2)
        self.program.wait_no_window(ABOUT)
        self.program.wait_active(self.main)
        DESKTOP.key("alt+c")
        self.assert_ends_with_status_0()


class ErrorBox(WindowTest):
    """A copy of the program beside an ole32.dll whose StringFromCLSID fails with
    E_OUTOFMEMORY: New's handler raises the error, the application shows it."""
    overrides = "ole32=n,b"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="wine-e2e-error-")
        cls.program_path = shutil.copy(PROGRAM, cls.folder.name)
        shutil.copy(FAILING_OLE32, os.path.join(cls.folder.name, "ole32.dll"))
        cls.program_dir = cls.folder.name

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_an_error_escaping_new_shows_a_message_box(self):
        self.start()
        DESKTOP.key("alt+n")
        box = self.program.wait_window(TITLE, cls="#32770")
        self.program.wait_active(box)
        self.assertEqual(box["owner"], TITLE)
        texts = [c["text"] for c in box["children"] if c["class"].lower() == "static" and
                 c["text"]]
        self.assertEqual(len(texts), 1, box["children"])
        # The system's message for the status, ending in a full stop.
        self.assertRegex(texts[0], r"\S.*\.$")
        # A stop icon (a static control showing an icon) and one button, OK.
        self.assertIn(3, [c["style"] & 0x1F for c in box["children"]
                          if c["class"].lower() == "static"])
        buttons = [c["text"] for c in box["children"] if c["class"].lower() == "button"]
        self.assertEqual(buttons, ["OK"])
        DESKTOP.key("Return")
        wait_for(lambda: not [w for w in self.program.windows(TITLE)[0]
                              if w["class"] == "#32770"], "the message box to go")
        # The program goes on as it was: the memo unchanged, the keys the main window's again.
        self.assertEqual(self.memo(), "")
        self.assertTrue(self.program.running())
        self.program.wait_active(self.main)
        DESKTOP.key("alt+c")
        self.assert_ends_with_status_0()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[5:], verbosity=2)
