// What the toolkit shares with the rest of the desktop: the clipboard's text, and the screen's
// table of cursors that controls show.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Resources.h"
#include "toolkit/Screen.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>
#include <string>

using namespace toolkit;

namespace {

struct ClipboardCase {
    const char *name;
    String text;
};

class ClipboardText : public testing::TestWithParam<ClipboardCase> {};

// Text goes onto the clipboard in place of what it held and comes back as it went, every
// UTF-16 unit of it.
TEST_P(ClipboardText, ComesBackAsItWent)
{
    Clipboard()->SetAsText(u"something else first");
    Clipboard()->SetAsText(GetParam().text);
    EXPECT_EQ(Clipboard()->AsText(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ClipboardText,
    testing::Values(ClipboardCase{"identifier", u"{0F8FAD5B-D9CB-469F-A165-70867728950E}"},
                    ClipboardCase{"latin_and_cjk", u"\u00c9t\u00e9 \u65e5\u672c"},
                    ClipboardCase{"beyond_16_bits", u"\U0001F511\U0001D11E key"},
                    ClipboardCase{"combining_marks", u"e\u0301\u200d\u2764\ufe0f"},
                    ClipboardCase{"blanks_round_it", u"  \u00a0tabs\tand spaces\u3000 "}),
    [](const auto &info) { return std::string(info.param.name); });

// The table's numbers this file uses; the program's own (crHandPoint) are left alone.
constexpr int first = 1001;
constexpr int second = 1002;

class CursorTable : public testing::Test {
protected:
    void TearDown() override
    {
        Screen().SetCursor(first, nullptr);
        Screen().SetCursor(second, nullptr);
    }
};

TEST_F(CursorTable, StoresReplacesAndRemovesEntries)
{
    EXPECT_EQ(Screen().Cursor(first), nullptr);
    std::weak_ptr<const TCursorPeer> loaded;
    {
        HCURSOR hand = LoadCursorA("CURSOR_1");
        ASSERT_NE(hand, nullptr);
        loaded = hand;
        Screen().SetCursor(first, hand);
        Screen().SetCursor(second, hand);
    }
    EXPECT_EQ(Screen().Cursor(first), loaded.lock()) << "the table keeps what it stores alive";
    EXPECT_EQ(Screen().Cursor(second), loaded.lock());

    Screen().SetCursor(first, Screen().Cursor(first)); // the very cursor: nothing released
    EXPECT_FALSE(loaded.expired());
    EXPECT_EQ(Screen().Cursor(first), loaded.lock());

    HCURSOR other = LoadCursorA("CURSOR_1");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, loaded.lock()) << "each load is a cursor of its own";
    Screen().SetCursor(first, other);
    EXPECT_EQ(Screen().Cursor(first), other);
    EXPECT_FALSE(loaded.expired()) << "still stored under the second number";
    Screen().SetCursor(second, nullptr);
    EXPECT_EQ(Screen().Cursor(second), nullptr);
    EXPECT_TRUE(loaded.expired()) << "released once no entry holds it";
    EXPECT_EQ(Screen().Cursor(first), other);
}

TEST_F(CursorTable, UnknownCursorsAreNotLoaded)
{
    EXPECT_EQ(LoadCursorA("NO_SUCH_CURSOR"), nullptr);
    EXPECT_EQ(LoadCursorA(""), nullptr);
}

// A control that names a cursor number shows the arrow while the number is empty, and follows
// every change of the entry from then on.
TEST_F(CursorTable, ControlsFollowTheirEntry)
{
    using namespace suite;
    const TPropertyDescription windowRows[] = {DialogFont(), Geometry(0, 0, 200, 80)};
    const TPropertyDescription labelRows[] = {Geometry(8, 8, 120, 20), Text("text", u"Write to us"),
                                              Number("Cursor", first)};
    const TPropertyDescription plainRows[] = {Geometry(8, 40, 120, 20), Text("text", u"Plain")};
    const TControlDescription controls[] = {{"TLabel", "Link", -1, labelRows},
                                            {"TLabel", "Plain", -1, plainRows}};
    DescribedForm form({windowRows, controls});
    auto *link = form.Find<TLabel>(u"Link");
    auto *plain = form.Find<TLabel>(u"Plain");
    ASSERT_TRUE(link && plain);
    EXPECT_TRUE(driver::ShowsCursor(*link, nullptr));

    const HCURSOR hand = LoadCursorA("CURSOR_1");
    Screen().SetCursor(first, hand);
    EXPECT_TRUE(driver::ShowsCursor(*link, hand));
    EXPECT_TRUE(driver::ShowsCursor(*plain, nullptr));
    Screen().SetCursor(second, LoadCursorA("CURSOR_1"));
    EXPECT_TRUE(driver::ShowsCursor(*link, hand)) << "another number changes nothing here";
    Screen().SetCursor(first, nullptr);
    EXPECT_TRUE(driver::ShowsCursor(*link, nullptr));
}

} // namespace
