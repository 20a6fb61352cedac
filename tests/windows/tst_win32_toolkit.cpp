// What the toolkit's Win32 implementation does itself, beyond the system's controls and dialog
// manager, checked under Wine on a window built from a description: the window's keys (which of
// them the dialog manager handles and which the window takes first), the memo's lines where the
// edit wraps them, right-aligned labels that keep their right edge, and the pictures read from
// the XPM text compiled in.
#include "toolkit/Application.h"
#include "toolkit/Descriptions.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/win32/Peers.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using toolkit::String;
using toolkit::TValueKind;

const toolkit::TPropertyDescription window[] = {
    {"geometry", TValueKind::Rect, u"", {0, 0, 300, 200}},
    {"font", TValueKind::Font, u"MS Sans Serif", {8, -1, -1, -1}},
    {"windowTitle", TValueKind::String, u"Keys", {-1, -1, -1, -1}},
    {"PixelsPerInch", TValueKind::Number, u"", {96, -1, -1, -1}},
    {"TextHeight", TValueKind::Number, u"", {13, -1, -1, -1}},
};
const toolkit::TPropertyDescription BtnOk[] = {
    {"geometry", TValueKind::Rect, u"", {8, 8, 75, 25}},
    {"text", TValueKind::String, u"&OK", {-1, -1, -1, -1}},
    {"default", TValueKind::Bool, u"", {1, -1, -1, -1}},
    {"TabOrder", TValueKind::Number, u"", {0, -1, -1, -1}},
};
const toolkit::TPropertyDescription BtnAbout[] = {
    {"geometry", TValueKind::Rect, u"", {8, 40, 75, 25}},
    {"text", TValueKind::String, u"&About", {-1, -1, -1, -1}},
    {"TabOrder", TValueKind::Number, u"", {1, -1, -1, -1}},
};
const toolkit::TPropertyDescription BtnCancel[] = {
    {"geometry", TValueKind::Rect, u"", {8, 72, 75, 25}},
    {"text", TValueKind::String, u"&Cancel", {-1, -1, -1, -1}},
    {"Cancel", TValueKind::Bool, u"", {1, -1, -1, -1}},
    {"TabOrder", TValueKind::Number, u"", {2, -1, -1, -1}},
};
const toolkit::TPropertyDescription Memo1[] = {
    {"geometry", TValueKind::Rect, u"", {88, 8, 100, 90}},
    {"TabOrder", TValueKind::Number, u"", {3, -1, -1, -1}},
};
// Tab passes it by; the arrow keys reach it.
const toolkit::TPropertyDescription Panel1[] = {
    {"geometry", TValueKind::Rect, u"", {100, 140, 100, 20}},
    {"BevelOuter", TValueKind::String, u"bvLowered", {-1, -1, -1, -1}},
    {"TabOrder", TValueKind::Number, u"", {4, -1, -1, -1}},
    {"TabStop", TValueKind::Bool, u"", {0, -1, -1, -1}},
};
const toolkit::TPropertyDescription Label1[] = {
    {"geometry", TValueKind::Rect, u"", {100, 120, 60, 13}},
    {"text", TValueKind::String, u"0 KB", {-1, -1, -1, -1}},
    {"alignment", TValueKind::Flags, u"Qt::AlignRight|Qt::AlignTop", {-1, -1, -1, -1}},
};
// Declared out of TabOrder, so that the order of the keys is the description's TabOrder.
const toolkit::TControlDescription controls[] = {
    {"TMemo", "Memo1", -1, Memo1},    {"TButton", "BtnCancel", -1, BtnCancel},
    {"TButton", "BtnOk", -1, BtnOk},  {"TButton", "BtnAbout", -1, BtnAbout},
    {"TLabel", "Label1", -1, Label1}, {"TPanel", "Panel1", -1, Panel1},
};

class TestForm : public toolkit::TForm {
public:
    explicit TestForm(toolkit::TApplication *owner) : TForm(owner)
    {
        built = toolkit::BuildControls(this, {window, controls});
        memo = static_cast<toolkit::TMemo *>(built[0]);
        label = static_cast<toolkit::TLabel *>(built[4]);
        for (toolkit::TControl *control : built)
            if (auto *button = dynamic_cast<toolkit::TButton *>(control))
                button->OnClick = [this, button](toolkit::TObject *) {
                    clicked.push_back(button->Name());
                };
        Loaded();
    }

    toolkit::TControl *Find(const String &name) const
    {
        for (toolkit::TControl *control : built)
            if (control->Name() == name)
                return control;
        return nullptr;
    }

    std::vector<toolkit::TControl *> built;
    toolkit::TMemo *memo = nullptr;
    toolkit::TLabel *label = nullptr;
    std::vector<String> clicked;
};

// Every message that is waiting, through the application's dispatch (the window's own keys,
// then the dialog manager).
void Pump()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        toolkit::Application->Peer()->Dispatch(message);
}

std::string Utf8(const String &text)
{
    return toolkit::ToUtf8(text);
}

class Win32Toolkit : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = new TestForm(&application);
        form->Peer()->Show(SW_SHOWNORMAL);
        SetForegroundWindow(form->Peer()->Handle());
        Pump();
    }

    HWND HandleOf(const String &name) const { return form->Find(name)->ControlPeer()->Handle(); }
    String FocusedName() const
    {
        for (toolkit::TControl *control : form->built)
            if (control->ControlPeer()->Handle() && control->ControlPeer()->Handle() == GetFocus())
                return control->Name();
        return u"(none)";
    }

    toolkit::TApplication application{"tst_win32_toolkit"};
    TestForm *form = nullptr; // the application owns it
};

struct KeyCase {
    const char *what;
    const char16_t *focus;
    UINT message;
    WPARAM key;
    const char16_t *clicked; // empty: no button
    const char16_t *focusAfter;
};

const KeyCase keyCases[] = {
    {"Tab moves in TabOrder", u"BtnOk", WM_KEYDOWN, VK_TAB, u"", u"BtnAbout"},
    {"Tab in the memo goes round to the first", u"Memo1", WM_KEYDOWN, VK_TAB, u"", u"BtnOk"},
    {"Left on the first goes round to the last, a panel", u"BtnOk", WM_KEYDOWN, VK_LEFT, u"",
     u"Panel1"},
    {"Up on the panel goes back to the memo", u"Panel1", WM_KEYDOWN, VK_UP, u"", u"Memo1"},
    {"Tab on the panel goes to the first", u"Panel1", WM_KEYDOWN, VK_TAB, u"", u"BtnOk"},
    {"Enter on a panel clicks the default button", u"Panel1", WM_KEYDOWN, VK_RETURN, u"BtnOk",
     u"Panel1"},
    {"Esc on a panel clicks Cancel", u"Panel1", WM_KEYDOWN, VK_ESCAPE, u"BtnCancel", u"Panel1"},
    {"Down on a button moves on", u"BtnAbout", WM_KEYDOWN, VK_DOWN, u"", u"BtnCancel"},
    {"Right in the memo stays in the memo", u"Memo1", WM_KEYDOWN, VK_RIGHT, u"", u"Memo1"},
    {"Enter clicks the focused button, not the default", u"BtnAbout", WM_KEYDOWN, VK_RETURN,
     u"BtnAbout", u"BtnAbout"},
    {"Esc on a button clicks Cancel", u"BtnOk", WM_KEYDOWN, VK_ESCAPE, u"BtnCancel", u"BtnOk"},
    {"Esc in the memo clicks nothing", u"Memo1", WM_KEYDOWN, VK_ESCAPE, u"", u"Memo1"},
    {"Alt+letter clicks and leaves the focus", u"Memo1", WM_SYSCHAR, 'a', u"BtnAbout", u"Memo1"},
    {"Alt+letter from a button", u"BtnOk", WM_SYSCHAR, 'C', u"BtnCancel", u"BtnOk"},
    {"a plain letter on a button clicks", u"BtnOk", WM_CHAR, 'a', u"BtnAbout", nullptr},
    {"a plain letter in the memo is typed", u"Memo1", WM_CHAR, 'a', u"", u"Memo1"},
};

TEST_F(Win32Toolkit, KeysOfTheWindow)
{
    for (const KeyCase &test : keyCases) {
        SCOPED_TRACE(test.what);
        form->memo->SetText(u"");
        form->clicked.clear();
        // As a click gives it: not through the dialog manager, which would also make a focused
        // button the default one.
        SetFocus(HandleOf(test.focus));
        Pump();
        ASSERT_EQ(Utf8(FocusedName()), Utf8(test.focus));
        PostMessageW(GetFocus(), test.message, test.key, 0);
        Pump();
        std::vector<std::string> clicked, wanted;
        for (const String &name : form->clicked)
            clicked.push_back(Utf8(name));
        if (test.clicked[0] != u'\0')
            wanted.push_back(Utf8(test.clicked));
        EXPECT_EQ(clicked, wanted);
        if (test.focusAfter) {
            EXPECT_EQ(Utf8(FocusedName()), Utf8(test.focusAfter));
        }
        EXPECT_TRUE(IsWindowVisible(form->Peer()->Handle()));
    }
}

// Tab into the memo keeps its text (a dialog would select all of it, and the next letter would
// replace it); a letter and Enter go into the memo.
TEST_F(Win32Toolkit, TypedLetterAndEnterStayInTheMemo)
{
    form->memo->SetText(u"abc");
    SetFocus(HandleOf(u"BtnCancel"));
    Pump();
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    Pump();
    ASSERT_EQ(Utf8(FocusedName()), "Memo1");
    PostMessageW(GetFocus(), WM_CHAR, 'n', 0);
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    Pump();
    const std::string text = Utf8(form->memo->Text());
    EXPECT_NE(text.find("abc"), std::string::npos) << text;
    EXPECT_NE(text.find("n\n"), std::string::npos) << text;
    EXPECT_EQ(text.size(), 5u) << text;
    EXPECT_TRUE(form->clicked.empty());
}

// Ctrl+C is the window's event where nothing is selected to copy (on a button, or in the memo
// without a selection); a selection is copied by the edit as always.
TEST_F(Win32Toolkit, CopyKeyWithNothingSelected)
{
    std::vector<toolkit::TObject *> senders;
    form->OnCopyNothingSelected = [&senders](toolkit::TObject *sender) {
        senders.push_back(sender);
    };
    const auto pressCopy = [] {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(GetFocus(), WM_KEYDOWN, 'C', 0);
        Pump();
        keys[VK_CONTROL] = 0;
        SetKeyboardState(keys);
    };
    struct Case {
        const char *what;
        const char16_t *focus;
        int selectionEnd; // in the memo's "abc"
        bool raised;
    } cases[] = {
        {"a button", u"BtnAbout", 0, true},
        {"the memo without a selection", u"Memo1", 0, true},
        {"the memo with a selection", u"Memo1", 2, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        senders.clear();
        form->memo->SetText(u"abc");
        SendMessageW(HandleOf(u"Memo1"), EM_SETSEL, 0, test.selectionEnd);
        SetFocus(HandleOf(test.focus));
        Pump();
        pressCopy();
        if (test.raised) {
            ASSERT_EQ(senders.size(), 1u);
            EXPECT_EQ(senders[0], form->Find(test.focus));
        } else {
            EXPECT_TRUE(senders.empty());
        }
    }
}

// The Menu key, however its release arrives (here posted, as a program or a test sends it),
// opens the memo's menu for the line at the caret, with the edit's own items first.
TEST_F(Win32Toolkit, MenuKeyOpensTheMenuAtTheCaret)
{
    String line;
    int standardItems = -1;
    form->memo->OnContextPopup = [&](toolkit::TObject *, toolkit::TMenuItem *menu,
                                     const String &lineText) {
        line = lineText;
        standardItems = GetMenuItemCount(menu->Peer()->submenu);
    };
    form->memo->SetText(u"first\nsecond\nthird");
    SetFocus(HandleOf(u"Memo1"));
    SendMessageW(HandleOf(u"Memo1"), EM_SETSEL, 8, 8); // in "second"
    Pump();
    // The menu runs a loop of its own: it is closed from there, once it shows.
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (FindWindowW(L"#32768", nullptr))
            EndMenu();
    });
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_APPS, 1 | (1 << 24));
    PostMessageW(GetFocus(), WM_KEYUP, VK_APPS, 1 | (1 << 24) | (3u << 30));
    const DWORD deadline = GetTickCount() + 5000;
    while (line.empty() && GetTickCount() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    KillTimer(nullptr, timer);
    EXPECT_EQ(Utf8(line), "second");
    EXPECT_EQ(standardItems, 8); // Undo, Cut, Copy, Paste, Delete, Select All, 2 separators
}

// The edit wraps a long line on screen; the line is still one line of the memo, and a new one
// goes after a line break.
TEST_F(Win32Toolkit, AddLineAfterAWrappedLine)
{
    const String longLine(200, u'x');
    struct Case {
        const char *what;
        String before;
        String after;
    } cases[] = {
        {"empty", u"", u"id\n"},
        {"ends with a line break", u"a\n", u"a\nid\n"},
        {"a word without a line break", u"word", u"word\nid"},
        {"a line wider than the memo", longLine, longLine + u"\nid"},
        {"a wide line, then a line break", longLine + u"\n", longLine + u"\nid\n"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        form->memo->SetText(test.before);
        form->memo->AddLine(u"id");
        EXPECT_EQ(Utf8(form->memo->Text()), Utf8(test.after));
        const int lines = form->memo->LineCount();
        EXPECT_EQ(form->memo->CaretLine(), lines - 1);
    }
}

TEST_F(Win32Toolkit, RightAlignedLabelKeepsItsRightEdge)
{
    const RECT before = form->label->ControlPeer()->Bounds();
    form->label->SetCaption(u"4194303 KB");
    const RECT after = form->label->ControlPeer()->Bounds();
    EXPECT_EQ(after.right, before.right);
    EXPECT_LT(after.left, before.left); // a wider text grows to the left
    EXPECT_EQ(after.top, before.top);
}

// At 96 pixels per inch the controls stand where the description puts them.
TEST_F(Win32Toolkit, DescriptionPixelsAt96)
{
    if (form->Peer()->PixelsPerInch() != 96) {
        GTEST_SKIP() << "the prefix's display has " << form->Peer()->PixelsPerInch() << " dpi";
    }
    RECT rect;
    GetWindowRect(HandleOf(u"BtnAbout"), &rect);
    MapWindowPoints(nullptr, form->Peer()->Handle(), reinterpret_cast<POINT *>(&rect), 2);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 75);
    EXPECT_EQ(rect.bottom - rect.top, 25);
}

// Moved to a monitor of 144 dpi, the window's font grows by half and the controls with the
// height of its text (about half again, as the font's own metrics round); back at 96 the
// controls are at the description's pixels again.
TEST_F(Win32Toolkit, MovesToAnotherDpiAndBack)
{
    const auto bounds = [this](const String &name) {
        RECT rect;
        GetWindowRect(HandleOf(name), &rect);
        MapWindowPoints(nullptr, form->Peer()->Handle(), reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    };
    const auto moveTo = [this](int dpi) {
        RECT window;
        GetWindowRect(form->Peer()->Handle(), &window);
        SendMessageW(form->Peer()->Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&window));
    };
    if (form->Peer()->PixelsPerInch() != 96) {
        GTEST_SKIP() << "the prefix's display has " << form->Peer()->PixelsPerInch() << " dpi";
    }
    const RECT designed = bounds(u"BtnAbout");
    moveTo(144);
    EXPECT_EQ(form->Peer()->PixelsPerInch(), 144);
    const RECT large = bounds(u"BtnAbout");
    EXPECT_NEAR(large.top, designed.top * 3 / 2, designed.top / 5);
    EXPECT_NEAR(large.right - large.left, (designed.right - designed.left) * 3 / 2,
                (designed.right - designed.left) / 5);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(HandleOf(u"Memo1"), WM_GETFONT, 0, 0)),
               sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -MulDiv(11, 144, 96));
    moveTo(96);
    const RECT back = bounds(u"BtnAbout");
    EXPECT_EQ(back.left, designed.left);
    EXPECT_EQ(back.top, designed.top);
    EXPECT_EQ(back.right, designed.right);
    EXPECT_EQ(back.bottom, designed.bottom);
}

struct PictureCase {
    const char *name;
    int pixelsPerInch;
    int width, height, scale;
};

TEST(Win32Pictures, SizeAndVariantForTheScreen)
{
    const PictureCase cases[] = {
        {"NEWGLYPH-16", 96, 16, 16, 1}, {"NEWGLYPH-16", 144, 32, 32, 2},
        {"ABOUT-32", 96, 32, 32, 1},    {"ABOUT-32", 192, 64, 64, 2},
        {"CURSOR_1", 144, 32, 32, 1}, // no double-size variant: the picture itself
    };
    for (const PictureCase &test : cases) {
        SCOPED_TRACE(std::string(test.name) + " at " + std::to_string(test.pixelsPerInch));
        const auto picture = toolkit::LoadPicture(test.name, test.pixelsPerInch, false);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, test.width);
        EXPECT_EQ(picture->height, test.height);
        EXPECT_EQ(picture->scale, test.scale);
    }
    EXPECT_FALSE(toolkit::LoadPicture("NO-SUCH-PICTURE", 96, false));
}

// The colour of the bottom-left pixel is transparent when asked for, and only then; the other
// colours are opaque.
TEST(Win32Pictures, BottomLeftColourTransparent)
{
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "opaque");
        const auto picture = toolkit::LoadPicture("ABOUT-32", 96, transparent);
        ASSERT_TRUE(picture);
        DIBSECTION section{};
        ASSERT_TRUE(GetObjectW(picture->bitmap, sizeof(section), &section));
        const auto *pixels = static_cast<const std::uint32_t *>(section.dsBm.bmBits);
        const std::uint32_t corner = pixels[31 * 32]; // top-down: the last row's first pixel
        const std::uint32_t centre = pixels[16 * 32 + 16];
        EXPECT_EQ(corner >> 24, transparent ? 0u : 255u);
        EXPECT_EQ(centre >> 24, 255u);
    }
}

} // namespace
