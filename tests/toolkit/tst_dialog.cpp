// A dialog built from its description: buttons and their events, the dialog keys as the
// window handles them, and modal showing with its result.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/Application.h"
#include "toolkit/Exceptions.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace toolkit;
using suite::DescribedForm;

namespace {

// OK (the default, mrOk), Apply (no result), Cancel (the cancel button, mrCancel) and a memo,
// listed in another order than the order Tab takes them in.
const TPropertyDescription windowRows[] = {suite::DialogFont(), suite::Geometry(0, 0, 354, 105),
                                           suite::Number("PixelsPerInch", 96),
                                           suite::Number("TextHeight", 13)};
const TPropertyDescription memoRows[] = {suite::Number("TabOrder", 3),
                                         suite::Geometry(88, 8, 257, 90)};
const TPropertyDescription okRows[] = {suite::Number("TabOrder", 0), suite::Geometry(8, 8, 75, 25),
                                       suite::Text("text", u"&OK"), suite::Bool("default", true),
                                       suite::Number("ModalResult", mrOk)};
const TPropertyDescription applyRows[] = {
    suite::Number("TabOrder", 1), suite::Geometry(8, 40, 75, 25), suite::Text("text", u"A&pply")};
const TPropertyDescription cancelRows[] = {
    suite::Number("TabOrder", 2), suite::Geometry(8, 72, 75, 25), suite::Text("text", u"&Cancel"),
    suite::Bool("Cancel", true), suite::Number("ModalResult", mrCancel)};
const TControlDescription dialogControls[] = {{"TMemo", "Memo1", -1, memoRows},
                                              {"TButton", "BtnOk", -1, okRows},
                                              {"TButton", "BtnApply", -1, applyRows},
                                              {"TButton", "BtnCancel", -1, cancelRows}};
const TFormDescription dialogDescription{windowRows, dialogControls};

// The dialog, with every click written down.
class Dialog : public testing::Test {
protected:
    Dialog()
    {
        for (const char16_t *name : {u"BtnOk", u"BtnApply", u"BtnCancel"}) {
            TButton *button = form.Find<TButton>(name);
            EXPECT_NE(button, nullptr) << ToUtf8(name);
            if (button)
                button->OnClick = [this](TObject *sender) { clicks.push_back(NameOf(sender)); };
        }
        EXPECT_NE(memo, nullptr);
    }

    static std::string NameOf(TObject *sender)
    {
        auto *control = dynamic_cast<TControl *>(sender);
        return control ? ToUtf8(control->Name()) : "?";
    }

    TControl &Named(const std::string &name) const
    {
        TControl *control = form.Find<TControl>(FromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control ? *control : *memo;
    }

    DescribedForm form{dialogDescription};
    TMemo *memo = form.Find<TMemo>(u"Memo1");
    TButton *ok = form.Find<TButton>(u"BtnOk");
    TButton *apply = form.Find<TButton>(u"BtnApply");
    TButton *cancel = form.Find<TButton>(u"BtnCancel");
    std::vector<std::string> clicks;
};

TEST_F(Dialog, ButtonsTakeTheirPropertiesFromTheDescription)
{
    ASSERT_TRUE(ok && apply && cancel);
    EXPECT_EQ(ok->Accelerator(), u'O');
    EXPECT_EQ(apply->Accelerator(), u'P');
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_EQ(apply->ModalResult(), mrNone);
    EXPECT_FALSE(ok->Cancel());
    EXPECT_TRUE(cancel->Cancel());
    cancel->SetCancel(false);
    EXPECT_FALSE(cancel->Cancel());
}

TEST_F(Dialog, ClickRaisesOnClickOnceWithTheButtonAsSender)
{
    TObject *sender = nullptr;
    apply->OnClick = [&](TObject *from) {
        sender = from;
        clicks.push_back("Apply");
    };
    apply->Click();
    EXPECT_EQ(sender, apply);
    EXPECT_EQ(clicks, std::vector<std::string>{"Apply"});
    apply->OnClick = nullptr;
    apply->Click(); // no handler: nothing happens, nothing fails
    EXPECT_EQ(clicks.size(), 1u);
}

// Keys as a dialog takes them: Tab, Shift+Tab and the arrows follow TabOrder round the window;
// the memo keeps every key but Tab; Enter presses the focused button; Esc the cancel button;
// Alt and a caption's letter its button from anywhere, the letter alone while a button has
// the focus.
struct KeyCase {
    const char *name;
    const char *focus;
    driver::Key key;
    char16_t letter; // instead of key, when not 0
    unsigned modifiers;
    std::vector<std::string> clicked;
    // Where the focus then is; null where that is the system's own way: a caption's letter
    // clicks its button as the mouse does, which moves the focus there on Windows.
    const char *focusAfter;
    const char16_t *typed; // what the memo then holds
};

class DialogKeys : public Dialog, public testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeys, AreTakenAsInADialog)
{
    const KeyCase &row = GetParam();
    ASSERT_TRUE(driver::Show(form));
    Named(row.focus).SetFocus();
    ASSERT_TRUE(driver::RunUntil([&] { return Named(row.focus).Focused(); }));
    if (row.letter)
        driver::Press(row.letter, row.modifiers);
    else
        driver::Press(row.key, row.modifiers);
    EXPECT_EQ(clicks, row.clicked);
    if (row.focusAfter) {
        EXPECT_EQ(driver::FocusedControl(), &Named(row.focusAfter));
    }
    EXPECT_EQ(memo->Text(), row.typed);
    driver::Hide(form);
}

using driver::Alt;
using driver::Key;
using driver::NoModifier;
using driver::Shift;
using Clicks = std::vector<std::string>;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, DialogKeys, testing::Values(
    KeyCase{"tab_ok_to_apply",          "BtnOk",     Key::Tab,    0,    NoModifier, {},            "BtnApply",  u""},
    KeyCase{"tab_cancel_to_memo",       "BtnCancel", Key::Tab,    0,    NoModifier, {},            "Memo1",     u""},
    KeyCase{"tab_leaves_the_memo",      "Memo1",     Key::Tab,    0,    NoModifier, {},            "BtnOk",     u""},
    KeyCase{"shift_tab_wraps_back",     "BtnOk",     Key::Tab,    0,    Shift,      {},            "Memo1",     u""},
    KeyCase{"shift_tab_leaves_memo",    "Memo1",     Key::Tab,    0,    Shift,      {},            "BtnCancel", u""},
    KeyCase{"right_ok_to_apply",        "BtnOk",     Key::Right,  0,    NoModifier, {},            "BtnApply",  u""},
    KeyCase{"up_apply_to_ok",           "BtnApply",  Key::Up,     0,    NoModifier, {},            "BtnOk",     u""},
    KeyCase{"left_wraps_to_memo",       "BtnOk",     Key::Left,   0,    NoModifier, {},            "Memo1",     u""},
    KeyCase{"left_in_memo_stays",       "Memo1",     Key::Left,   0,    NoModifier, {},            "Memo1",     u""},
    KeyCase{"enter_on_default",         "BtnOk",     Key::Enter,  0,    NoModifier, {"BtnOk"},     "BtnOk",     u""},
    KeyCase{"enter_on_other_button",    "BtnApply",  Key::Enter,  0,    NoModifier, {"BtnApply"},  "BtnApply",  u""},
    KeyCase{"enter_in_memo_breaks",     "Memo1",     Key::Enter,  0,    NoModifier, {},            "Memo1",     u"\n"},
    KeyCase{"shift_enter_on_button",    "BtnApply",  Key::Enter,  0,    Shift,      {},            "BtnApply",  u""},
    KeyCase{"esc_on_a_button",          "BtnApply",  Key::Escape, 0,    NoModifier, {"BtnCancel"}, "BtnApply",  u""},
    KeyCase{"esc_in_memo_stays",        "Memo1",     Key::Escape, 0,    NoModifier, {},            "Memo1",     u""},
    KeyCase{"alt_letter_in_memo",       "Memo1",     Key::Tab,    u'p', Alt,        {"BtnApply"},  "Memo1",     u""},
    KeyCase{"alt_shift_letter",         "Memo1",     Key::Tab,    u'c', Alt | Shift, {"BtnCancel"}, "Memo1",    u""},
    KeyCase{"alt_unknown_letter",       "BtnOk",     Key::Tab,    u'z', Alt,        {},            "BtnOk",     u""},
    KeyCase{"letter_on_a_button",       "BtnOk",     Key::Tab,    u'p', NoModifier, {"BtnApply"},  nullptr,     u""},
    KeyCase{"capital_on_a_button",      "BtnApply",  Key::Tab,    u'o', Shift,      {"BtnOk"},     nullptr,     u""},
    KeyCase{"letter_in_memo_is_typed",  "Memo1",     Key::Tab,    u'p', NoModifier, {},            "Memo1",     u"p"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// Modal showing: the result of whatever ended it, every other window disabled meanwhile, and
// the window that was active before active again afterwards.
enum class Ending {
    OkClick,
    Close,
    CloseBox,
    EnterOnDefault,
    EscAnywhere,
    AltLetter,
    ApplyThenEsc
};

struct EndingCase {
    const char *name;
    Ending ending;
    int result;
    std::vector<std::string> clicked;
};

class ModalShowing : public Dialog, public testing::WithParamInterface<EndingCase> {};

TEST_P(ModalShowing, EndsWithTheResult)
{
    const EndingCase &row = GetParam();
    DescribedForm other(dialogDescription);
    ASSERT_TRUE(driver::Show(other));

    bool wasShown = false;
    bool otherEnabled = true;
    const auto end = suite::WhenActive(form, [&] {
        wasShown = true;
        otherEnabled = driver::Enabled(other);
        switch (row.ending) {
        case Ending::OkClick:
            ok->Click();
            break;
        case Ending::Close:
            form.Close();
            break;
        case Ending::CloseBox:
            driver::PressCloseBox(form);
            break;
        case Ending::EnterOnDefault:
            driver::Press(Key::Enter); // the window opens with its first tab stop focused
            break;
        case Ending::EscAnywhere:
            memo->SetFocus();
            driver::Type(u"typed");
            apply->SetFocus();
            driver::Press(Key::Escape);
            break;
        case Ending::AltLetter:
            memo->SetFocus();
            driver::Press(u'c', Alt);
            break;
        case Ending::ApplyThenEsc:
            driver::Press(u'p', Alt); // no result: the window stays
            EXPECT_TRUE(driver::Visible(form));
            driver::Press(Key::Escape);
            break;
        }
    });
    // Should the ending not take, the showing still ends, with a result no ending gives.
    const auto fallback = driver::Later([&] { form.SetModalResult(-1); }, driver::Deadline);
    EXPECT_EQ(form.ShowModal(), row.result);
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(otherEnabled);
    EXPECT_EQ(clicks, row.clicked);
    EXPECT_FALSE(driver::Visible(form));
    EXPECT_TRUE(driver::Enabled(other));
    EXPECT_TRUE(driver::RunUntil([&] { return driver::Active(other); }));
    driver::Hide(other);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Endings, ModalShowing, testing::Values(
    EndingCase{"ok_button_click",  Ending::OkClick,        mrOk,     {"BtnOk"}},
    EndingCase{"close",            Ending::Close,          mrCancel, {}},
    EndingCase{"close_box",        Ending::CloseBox,       mrCancel, {}},
    EndingCase{"enter_on_default", Ending::EnterOnDefault, mrOk,     {"BtnOk"}},
    EndingCase{"esc",              Ending::EscAnywhere,    mrCancel, {"BtnCancel"}},
    EndingCase{"alt_letter",       Ending::AltLetter,      mrCancel, {"BtnCancel"}},
    EndingCase{"apply_then_esc",   Ending::ApplyThenEsc,   mrCancel, {"BtnApply", "BtnCancel"}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// The button's result reaches the window before OnClick runs: the handler can see the showing
// about to end and set another result, and a handler that fails does not keep the window open.
TEST_F(Dialog, ModalResultIsHandedToTheWindowBeforeOnClick)
{
    DescribedForm other(dialogDescription);
    ASSERT_TRUE(driver::Show(other));
    ok->OnClick = [this](TObject *) { form.SetModalResult(7); };
    auto end = suite::WhenActive(form, [this] { ok->Click(); });
    auto fallback = driver::Later([this] { form.SetModalResult(-1); }, driver::Deadline);
    EXPECT_EQ(form.ShowModal(), 7);

    driver::ErrorBoxes boxes;
    cancel->OnClick = [](TObject *) { throw Exception(u"Cannot cancel"); };
    end = suite::WhenActive(form, [] { driver::Press(Key::Escape); });
    fallback = driver::Later([this] { form.SetModalResult(-1); }, driver::Deadline);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown().front().Text, u"Cannot cancel.");
    driver::Hide(other);
}

// A window shown modally a second time starts again without a result.
TEST_F(Dialog, EachShowingStartsWithoutAResult)
{
    DescribedForm other(dialogDescription);
    ASSERT_TRUE(driver::Show(other));
    auto end = suite::WhenActive(form, [this] { ok->Click(); });
    auto fallback = driver::Later([this] { form.SetModalResult(-1); }, driver::Deadline);
    ASSERT_EQ(form.ShowModal(), mrOk);
    bool stillShowing = false;
    end = suite::WhenActive(form, [&] {
        stillShowing = driver::Visible(form);
        form.Close();
    });
    fallback = driver::Later([this] { form.SetModalResult(-1); }, driver::Deadline);
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_TRUE(stillShowing);
    driver::Hide(other);
}

} // namespace
