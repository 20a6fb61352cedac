// The memo's context menu as a handler of OnContextPopup sees it: the line it was asked for,
// entries and submenus added after the standard ones, separators, disabled entries, and
// choosing an entry after the menu has closed.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Menus.h"
#include "toolkit/StdCtrls.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace toolkit;
using driver::Key;
using namespace std::chrono_literals;
using suite::DescribedForm;

namespace {

// A window 300 by 120 holding one memo and no other control, so the only context menu that can
// open is the memo's.
const TPropertyDescription windowRows[] = {suite::DialogFont(), suite::Geometry(0, 0, 300, 120)};
const TPropertyDescription memoRows[] = {suite::Geometry(8, 8, 280, 100)};
const TControlDescription controls[] = {{"TMemo", "Memo1", -1, memoRows}};
const TFormDescription description{windowRows, controls};

// How the menu is asked for from the keyboard: it opens for the line at the caret.
struct OpeningCase {
    // The case's name in gtest output, and the key and modifiers that ask for the menu.
    const char *name;
    Key key;
    unsigned modifiers;
};

// Each test opens the menu through WhileOpen, and the members below hold what the OnContextPopup
// handler saw and made on the latest opening.
class ContextMenu : public testing::TestWithParam<OpeningCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(memo, nullptr);
        // Three lines, so the line the menu is asked for can be told from its neighbours.
        memo->SetText(u"first\n{0F8FAD5B-D9CB-469F-A165-70867728950E}\nthird");
        // Runs on every opening and adds its entries anew each time, so the member pointers always
        // point at the entries of the latest menu.
        memo->OnContextPopup = [this](TObject *sender, TMenuItem *menu, const String &line) {
            ++popups;
            root = menu;
            this->sender = sender;
            this->line = line;
            // Taken before anything is added, so it holds only the edit control's own entries.
            standard = driver::Entries(*menu);
            copyAs = menu->Add(u"Copy Identifier &As");
            registry = copyAs->Add(u"&Registry Form");
            copyAs->AddSeparator();
            plain = copyAs->Add(u"&Plain");
            plain->SetEnabled(false);
            say = menu->Add(u"&Say");
            // Records whether a menu still showed when OnClick ran; the tests expect it to have
            // closed first.
            say->OnClick = [this](TObject *from) {
                chosen.push_back("Say");
                menuOpenWhenChosen = driver::MenuOpen();
                chosenSender = from;
            };
            off = menu->Add(u"&Off");
            off->SetEnabled(false);
            off->OnClick = [this](TObject *) { chosen.push_back("Off"); };
            // Taken after the additions: the standard entries followed by the three added here.
            entries = driver::Entries(*menu);
        };
        ASSERT_TRUE(driver::Show(form));
        memo->SetFocus();
        driver::Press(Key::Home, driver::Ctrl);
        driver::Press(Key::Down); // the caret on the identifier's line
        ASSERT_EQ(memo->CaretLine(), 1);
    }

    // Asks for the menu from the keyboard and does action while it shows; action closes it.
    // (Where a menu runs a loop of its own, the key returns only once the menu has closed.)
    void WhileOpen(std::function<void()> action)
    {
        // Counting from the current popups makes the condition wait for this opening, not an
        // earlier one.
        const int before = popups;
        bool done = false;
        // Scheduled before the key is pressed, because where the menu runs its own loop Press
        // returns only after the menu has closed, and the timer fires inside that loop; open keeps
        // the schedule alive until this method returns.
        const auto open =
            driver::When([this, before] { return popups == before + 1 && driver::MenuOpen(); },
                         [&] {
                             action();
                             done = true;
                         });
        driver::Press(GetParam().key, GetParam().modifiers);
        // The action must both have run and left no menu showing.
        EXPECT_TRUE(driver::RunUntil([&] { return done && !driver::MenuOpen(); }));
    }
    void TearDown() override
    {
        // Any menu still open is ended first, so hiding the form never leaves a menu behind.
        driver::CloseMenus();
        driver::Hide(form);
    }

    DescribedForm form{description};
    TMemo *memo = form.Find<TMemo>(u"Memo1");
    int popups = 0;
    TObject *sender = nullptr;
    String line;
    std::vector<driver::MenuEntry> standard, entries;
    TMenuItem *root = nullptr, *copyAs = nullptr, *registry = nullptr, *plain = nullptr,
              *say = nullptr, *off = nullptr;
    std::vector<std::string> chosen;
    bool menuOpenWhenChosen = true;
    TObject *chosenSender = nullptr;
};

TEST_P(ContextMenu, OpensForTheLineAtTheCaretWithOurEntriesAfterTheStandardOnes)
{
    WhileOpen(driver::CloseMenus);
    ASSERT_EQ(popups, 1);
    EXPECT_EQ(sender, memo);
    EXPECT_EQ(line, u"{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    ASSERT_FALSE(standard.empty()) << "the edit control's own entries come first";
    // Three added at the top level: the submenu, Say and Off; the Registry Form, separator and
    // Plain entries sit inside the submenu.
    ASSERT_EQ(entries.size(), standard.size() + 3);
    for (std::size_t i = 0; i < standard.size(); ++i)
        EXPECT_EQ(entries[i].Caption, standard[i].Caption) << i;
    const driver::MenuEntry &submenu = entries[standard.size()];
    EXPECT_EQ(submenu.Caption, u"Copy Identifier &As");
    EXPECT_TRUE(submenu.Enabled);
    ASSERT_EQ(submenu.Entries.size(), 3u);
    EXPECT_EQ(submenu.Entries[0].Caption, u"&Registry Form");
    EXPECT_TRUE(submenu.Entries[0].Enabled);
    EXPECT_TRUE(submenu.Entries[1].Separator);
    EXPECT_EQ(submenu.Entries[2].Caption, u"&Plain");
    EXPECT_FALSE(submenu.Entries[2].Enabled);
    EXPECT_EQ(entries[standard.size() + 1].Caption, u"&Say");
    EXPECT_TRUE(entries[standard.size() + 1].Enabled);
    EXPECT_TRUE(entries[standard.size() + 1].Entries.empty());
    EXPECT_EQ(entries.back().Caption, u"&Off");
    EXPECT_FALSE(entries.back().Enabled);
}

TEST_P(ContextMenu, ChoosingAnEntryRaisesItsOnClickOnceTheMenuHasClosed)
{
    // Choose clicks through the open menu; OnClick is checked after the menu has gone.
    WhileOpen([this] { driver::Choose(*say); });
    ASSERT_TRUE(driver::RunUntil([this] { return !chosen.empty(); }));
    EXPECT_EQ(chosen, std::vector<std::string>{"Say"});
    EXPECT_FALSE(menuOpenWhenChosen);
    EXPECT_EQ(chosenSender, say);
    EXPECT_FALSE(driver::MenuOpen());
}

TEST_P(ContextMenu, DisabledEntriesCannotBeChosenAndSubmenusShowDisabled)
{
    // A click on the disabled entry leaves the menu open; the driver ends it after 300 ms, and no
    // OnClick may run within that time.
    WhileOpen([this] { driver::Choose(*off); });
    EXPECT_FALSE(driver::RunUntil([this] { return !chosen.empty(); }, 300ms));

    std::vector<driver::MenuEntry> shown;
    // A second opening, so popups reaches 2 and the handler has rebuilt its entries; disabling the
    // submenu while it shows must show at once in the entries read from root.
    WhileOpen([&] {
        copyAs->SetEnabled(false);
        shown = driver::Entries(*root);
        driver::CloseMenus();
    });
    EXPECT_EQ(popups, 2);
    ASSERT_EQ(shown.size(), standard.size() + 3);
    EXPECT_FALSE(shown[standard.size()].Enabled);
    EXPECT_TRUE(shown[standard.size() + 1].Enabled);
}

TEST_P(ContextMenu, AnErrorFromAnEntryIsShownAndGoesNoFurther)
{
    driver::ErrorBoxes boxes;
    WhileOpen([this] {
        // OnClick is replaced while the menu shows, and only this entry's handler throws.
        say->OnClick = [](TObject *) { throw Exception(u"Not an identifier"); };
        driver::Choose(*say);
    });
    ASSERT_TRUE(driver::RunUntil([&] { return !boxes.Shown().empty(); }));
    EXPECT_EQ(boxes.Shown().front().Text, u"Not an identifier.");
    driver::Type(u"x"); // the memo still takes keys
    EXPECT_NE(memo->Text().find(u'x'), String::npos);
}

// The two keyboard ways of asking for the menu, each run through every test of the fixture.
INSTANTIATE_TEST_SUITE_P(Keyboard, ContextMenu,
                         testing::Values(OpeningCase{"menu_key", Key::Menu, driver::NoModifier},
                                         OpeningCase{"shift_f10", Key::F10, driver::Shift}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
