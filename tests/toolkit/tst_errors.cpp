// Errors from handlers: each reaches the error box, as the user should read it, and goes no
// further, whichever way the event came.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace toolkit;
using suite::DescribedForm;

namespace {

// One row of the table: the name gtest gives the case, the message passed to ErrorBoxText and the
// text it must return.
struct BoxTextCase {
    const char *name;
    String message;
    String shown;
};

class ErrorBoxTextTest : public testing::TestWithParam<BoxTextCase> {};

// A full stop follows a message whose last character's code is above that of "."
TEST_P(ErrorBoxTextTest, AddsAFullStopOnlyAfterWhatSortsAboveIt)
{
    // ErrorBoxText is checked alone here, with no box shown, so each row tests only the full-stop
    // rule.
    EXPECT_EQ(ErrorBoxText(GetParam().message), GetParam().shown);
}

// By that rule "Error 42" ends in '2', which sorts above '.', and gains a full stop, while
// "Stop!", "Failed (twice)", the blank and the hyphen sort below it and stay as they are; "a/b/"
// gains one because '/' sorts just above '.'; the last unit of the key character is a low
// surrogate, also above it; the empty message has no last character and comes back empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(BoxTextCase{"letter", u"Access denied", u"Access denied."},
                    BoxTextCase{"digit", u"Error 42", u"Error 42."},
                    BoxTextCase{"full_stop", u"Done.", u"Done."},
                    BoxTextCase{"exclamation", u"Stop!", u"Stop!"},
                    BoxTextCase{"parenthesis", u"Failed (twice)", u"Failed (twice)"},
                    BoxTextCase{"blank", u"Trailing ", u"Trailing "},
                    BoxTextCase{"hyphen_below", u"Broken -", u"Broken -"},
                    BoxTextCase{"slash_above", u"a/b/", u"a/b/."},
                    BoxTextCase{"non_ascii", u"Gr\u00f6\u00dfe", u"Gr\u00f6\u00dfe."},
                    BoxTextCase{"non_bmp_last", u"Key \U0001F511", u"Key \U0001F511."},
                    BoxTextCase{"empty", u"", u""}),
    [](const auto &info) { return std::string(info.param.name); });

// The three kinds of error a handler can throw: the toolkit's own exception type, a standard
// library exception, and a value of no exception class at all.
enum class Thrown { ProgramError, LibraryError, Anything };

struct ThrownCase {
    const char *name;
    Thrown thrown;
    String shown;
};

// Throws the kind named; the ThrownCase rows below give what the box must say for each kind, with
// "Unknown error." for the int.
void Throw(Thrown thrown)
{
    switch (thrown) {
    case Thrown::ProgramError:
        // The message holds a character beyond 16 bits, so the box text is checked whole; the
        // number passed with it does not appear in the expected box text.
        throw EOleSysError(u"Cannot make an identifier \u2013 \U0001F511", -2147024882);
    case Thrown::LibraryError:
        throw std::length_error("vector too long");
    case Thrown::Anything:
        throw 42;
    }
}

class HandlerErrorTest : public testing::TestWithParam<ThrownCase> {};

// Deliver alone, with no window or message loop, so only the catching and the box are under test.
TEST_P(HandlerErrorTest, DeliverShowsItInTheErrorBoxAndGoesOn)
{
    // Must exist before the error: the driver's hook fails the test on any box shown while no
    // ErrorBoxes is current.
    driver::ErrorBoxes boxes;
    bool after = false;
    Deliver([&] { Throw(GetParam().thrown); });
    after = true; // Deliver is noexcept: an escaping error would end the test program here
    // Exactly one box per error: a second would mean the error was shown again on its way out.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const driver::ErrorBox &box = boxes.Shown().front();
    EXPECT_EQ(box.Text, GetParam().shown);
    // Caption, icon and buttons are what the driver's CBT hook read from the box before answering
    // it with OK.
    EXPECT_EQ(box.Caption, suite::Title);
    EXPECT_TRUE(box.StopIcon);
    EXPECT_TRUE(box.OkOnly);
    EXPECT_TRUE(after);
}

// The button has TabOrder 0 and the accelerator F from "&Fail"; the memo has TabOrder 1, so Tab
// from the button lands on the memo.
const toolkit::TPropertyDescription windowRows[] = {suite::DialogFont(),
                                                    suite::Geometry(0, 0, 240, 120)};
const toolkit::TPropertyDescription buttonRows[] = {
    suite::Geometry(8, 8, 75, 25), suite::Text("text", u"&Fail"), suite::Number("TabOrder", 0)};
const toolkit::TPropertyDescription memoRows[] = {suite::Geometry(88, 8, 140, 90),
                                                  suite::Number("TabOrder", 1)};
const toolkit::TControlDescription failingControls[] = {{"TButton", "BtnFail", -1, buttonRows},
                                                        {"TMemo", "Memo1", -1, memoRows}};
const toolkit::TFormDescription failing{windowRows, failingControls};

// The same error from a button pressed through the keyboard: the box, and the window carries
// on as before, taking the next key.
TEST_P(HandlerErrorTest, FromAButtonPressedByKeyTheWindowCarriesOn)
{
    // Each test builds its own form from the shared description, so a handler set here does not
    // outlive the test.
    DescribedForm form(failing);
    auto *button = form.Find<TButton>(u"BtnFail");
    auto *memo = form.Find<TMemo>(u"Memo1");
    ASSERT_TRUE(button && memo);
    int clicks = 0;
    // Counting clicks shows that each key reached the button exactly once, error or not.
    button->OnClick = [&](TObject *) {
        ++clicks;
        Throw(GetParam().thrown);
    };
    ASSERT_TRUE(driver::Show(form));
    driver::ErrorBoxes boxes;
    button->SetFocus();
    driver::Press(driver::Key::Enter);
    // The box appears while the key's messages are dispatched, so the test waits for it to be
    // recorded rather than checking at once.
    ASSERT_TRUE(driver::RunUntil([&] { return boxes.Shown().size() == 1; }));
    EXPECT_EQ(boxes.Shown().front().Text, GetParam().shown);
    EXPECT_EQ(clicks, 1);

    // Alt+F, the button's accelerator, clicks it a second time: the window still takes keys after
    // the first error.
    driver::Press(u'f', driver::Alt);
    ASSERT_TRUE(driver::RunUntil([&] { return boxes.Shown().size() == 2; }));
    EXPECT_EQ(clicks, 2);
    driver::Press(driver::Key::Tab);
    EXPECT_EQ(driver::FocusedControl(), memo);
    driver::Type(u"ok");
    EXPECT_EQ(memo->Text(), u"ok");
    // Hidden so the next test starts with no window of this one showing.
    driver::Hide(form);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, HandlerErrorTest,
    testing::Values(ThrownCase{"program_error", Thrown::ProgramError,
                               u"Cannot make an identifier \u2013 \U0001F511."},
                    ThrownCase{"standard_library_error", Thrown::LibraryError, u"vector too long."},
                    ThrownCase{"anything_else", Thrown::Anything, u"Unknown error."}),
    [](const auto &info) { return std::string(info.param.name); });

// An error while the window is being made is shown, and the window is still built and works.
TEST(WindowCreation, ErrorInOnCreateIsShownAndTheWindowStillBuilt)
{
    driver::ErrorBoxes boxes;
    // The second argument is run while the form is made; its exception must not stop the
    // constructor from returning a whole form.
    DescribedForm form(failing, [](TObject *) { throw Exception(u"Creation failed"); });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown().front().Text, u"Creation failed.");
    auto *memo = form.Find<TMemo>(u"Memo1");
    ASSERT_NE(memo, nullptr);
    // The memo still gets the geometry from memoRows, so the description was applied in full
    // despite the error.
    EXPECT_EQ(driver::Bounds(*memo), (driver::Rect{88, 8, 140, 90}));
    ASSERT_TRUE(driver::Show(form));
    memo->SetFocus();
    driver::Type(u"still here");
    EXPECT_EQ(memo->Text(), u"still here");
    driver::Hide(form);
}

} // namespace
