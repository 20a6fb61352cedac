// The memo: a line added by the program is a line of its own wherever the text and the caret
// stand, and the memo's lines are the lines as typed.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace toolkit;
using driver::Key;
using driver::Shift;
using suite::DescribedForm;

namespace {

const TPropertyDescription windowRows[] = {suite::DialogFont(), suite::Geometry(0, 0, 354, 105)};
const TPropertyDescription memoRows[] = {suite::Number("TabOrder", 1),
                                         suite::Geometry(88, 8, 257, 90)};
const TPropertyDescription buttonRows[] = {
    suite::Number("TabOrder", 0), suite::Geometry(8, 8, 75, 25), suite::Text("text", u"&New")};
const TControlDescription memoControls[] = {{"TButton", "BtnNew", -1, buttonRows},
                                            {"TMemo", "Memo1", -1, memoRows}};
const TFormDescription memoDescription{windowRows, memoControls};

class Memo : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(memo, nullptr);
        ASSERT_TRUE(driver::Show(form));
        memo->SetFocus();
        ASSERT_TRUE(driver::RunUntil([this] { return memo->Focused(); }));
    }
    void TearDown() override { driver::Hide(form); }

    std::vector<String> Lines() const
    {
        std::vector<String> lines;
        for (int i = 0; i < memo->LineCount(); ++i)
            lines.push_back(memo->Line(i));
        return lines;
    }

    DescribedForm form{memoDescription};
    TMemo *memo = form.Find<TMemo>(u"Memo1");
};

// What the memo holds before the line is added, and how the caret got where it is.
enum class Before {
    Set,          // SetText(text); the caret goes to the end with Ctrl+End
    Typed,        // text typed by the keyboard
    CaretAtStart, // SetText(text); Ctrl+Home
    Selected,     // text typed, then selected back to the line's start with Shift+Home
};

struct AddLineCase {
    const char *name;
    Before before;
    const char16_t *text;
    int added; // lines of "#" added
    const char16_t *expected;
    std::vector<String> lines;
    int caretLine;
    const char16_t *thenTyped; // the text after typing "x": where the caret stood
};

class AddLine : public Memo, public testing::WithParamInterface<AddLineCase> {};

TEST_P(AddLine, AppendsALineOfItsOwnAndLeavesTheCaretAfterIt)
{
    const AddLineCase &row = GetParam();
    switch (row.before) {
    case Before::Set:
        memo->SetText(row.text);
        driver::Press(Key::End, driver::Ctrl);
        break;
    case Before::CaretAtStart:
        memo->SetText(row.text);
        driver::Press(Key::Home, driver::Ctrl);
        break;
    case Before::Typed:
        driver::Type(row.text);
        break;
    case Before::Selected:
        driver::Type(row.text);
        driver::Press(Key::Home, Shift);
        break;
    }
    ASSERT_EQ(memo->Text(), row.text);
    for (int i = 0; i < row.added; ++i)
        memo->AddLine(u"#");
    EXPECT_EQ(memo->Text(), row.expected);
    EXPECT_EQ(Lines(), row.lines);
    EXPECT_EQ(memo->CaretLine(), row.caretLine);
    driver::Type(u"x");
    EXPECT_EQ(memo->Text(), row.thenTyped);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, AddLine, testing::Values(
    AddLineCase{"empty_memo",          Before::Set,          u"",         1, u"#\n",        {u"#", u""},             1, u"#\nx"},
    AddLineCase{"empty_memo_twice",    Before::Set,          u"",         2, u"#\n#\n",     {u"#", u"#", u""},       2, u"#\n#\nx"},
    AddLineCase{"ends_with_a_break",   Before::Set,          u"word\n",   1, u"word\n#\n",  {u"word", u"#", u""},    2, u"word\n#\nx"},
    AddLineCase{"only_a_break",        Before::Set,          u"\n",       1, u"\n#\n",      {u"", u"#", u""},        2, u"\n#\nx"},
    AddLineCase{"typed_without_break", Before::Typed,        u"word",     1, u"word\n#",    {u"word", u"#"},         1, u"word\n#x"},
    AddLineCase{"typed_then_twice",    Before::Typed,        u"word",     2, u"word\n#\n#", {u"word", u"#", u"#"},   2, u"word\n#\n#x"},
    AddLineCase{"typed_with_a_break",  Before::Typed,        u"word\n",   1, u"word\n#\n",  {u"word", u"#", u""},    2, u"word\n#\nx"},
    AddLineCase{"empty_line_kept",     Before::Set,          u"a\n\nb",   1, u"a\n\nb\n#",  {u"a", u"", u"b", u"#"}, 3, u"a\n\nb\n#x"},
    AddLineCase{"caret_at_the_start",  Before::CaretAtStart, u"abc\ndef", 1, u"abc\ndef\n#", {u"abc", u"def", u"#"}, 2, u"abc\ndef\n#x"},
    AddLineCase{"selection_collapses", Before::Selected,     u"abc",      1, u"abc\n#",     {u"abc", u"#"},          1, u"abc\n#x"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// The user's Undo takes back what the user typed, never a line the program added.
TEST_F(Memo, AnAddedLineCannotBeUndone)
{
    driver::Type(u"ab");
    memo->AddLine(u"{id}");
    driver::Press(u'z', driver::Ctrl);
    EXPECT_EQ(memo->Text().find(u"{id}"), memo->Text().size() - 4) << ToUtf8(memo->Text());
    EXPECT_EQ(memo->Line(memo->LineCount() - 1), u"{id}");
}

// A line longer than the memo is wide wraps on screen and is still one line; text crosses
// SetText and Text with its line breaks as "\n" and characters beyond the 16-bit range whole.
struct TextCase {
    const char *name;
    String text;
    std::vector<String> lines;
    int caretLineAtEnd;
};

class MemoLines : public Memo, public testing::WithParamInterface<TextCase> {};

TEST_P(MemoLines, AreTheLinesAsTyped)
{
    const TextCase &row = GetParam();
    memo->SetText(row.text);
    EXPECT_EQ(memo->Text(), row.text);
    EXPECT_EQ(Lines(), row.lines);
    driver::Press(Key::End, driver::Ctrl);
    EXPECT_EQ(memo->CaretLine(), row.caretLineAtEnd);
}

String Repeated(std::u16string_view piece, int times)
{
    String text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const String longLine = Repeated(u"{0F8FAD5B-D9CB-469F-A165-70867728950E} ", 20);
const String longWord = Repeated(u"0F8FAD5B", 60);

INSTANTIATE_TEST_SUITE_P(
    Texts, MemoLines,
    testing::Values(TextCase{"empty", u"", {u""}, 0},
                    TextCase{"two_lines", u"a\nb", {u"a", u"b"}, 1},
                    TextCase{"empty_lines", u"\n\n", {u"", u"", u""}, 2},
                    TextCase{"wrapped_at_blanks", longLine + u"\nnext", {longLine, u"next"}, 1},
                    TextCase{"wrapped_anywhere", longWord, {longWord}, 0},
                    TextCase{"beyond_16_bits",
                             u"\U0001F511 key\n\u00e9t\u00e9",
                             {u"\U0001F511 key", u"\u00e9t\u00e9"},
                             1}),
    [](const auto &info) { return std::string(info.param.name); });

// The caret's line follows the keyboard through wrapped and empty lines alike.
TEST_F(Memo, CaretLineFollowsTheKeyboard)
{
    memo->SetText(longLine + u"\n\nlast");
    driver::Press(Key::Home, driver::Ctrl);
    EXPECT_EQ(memo->CaretLine(), 0);
    driver::Press(Key::End); // the end of the first line on screen, still line 0
    EXPECT_EQ(memo->CaretLine(), 0);
    driver::Press(Key::End, driver::Ctrl);
    EXPECT_EQ(memo->CaretLine(), 2);
    driver::Press(Key::Up);
    EXPECT_EQ(memo->CaretLine(), 1);
}

} // namespace
