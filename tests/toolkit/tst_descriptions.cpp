// Windows built from a description: each control of its class with its name, on the control
// the description puts it on, where the description places it; a class the toolkit does not
// know is refused by name.
#include "Driver.h"
#include "Suite.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/StdCtrls.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <typeinfo>

using namespace toolkit;
using namespace suite;

namespace {

// The window's own rows, shared by every test here: font, size and the density the description
// records.
const TPropertyDescription windowRows[] = {DialogFont(), Geometry(0, 0, 320, 200),
                                           Number("PixelsPerInch", 96), Number("TextHeight", 13)};
const TPropertyDescription panelRows[] = {Geometry(10, 20, 200, 100)};
const TPropertyDescription insideRows[] = {Geometry(5, 6, 75, 25), Text("text", u"&Inside")};
const TPropertyDescription deeperRows[] = {Geometry(4, 3, 60, 13),
                                           Text("text", u"Deeper \U0001F511")};
const TPropertyDescription ruleRows[] = {Geometry(8, 130, 300, 2)};
const TPropertyDescription bitBtnRows[] = {Geometry(8, 140, 75, 25), Text("text", u"&Glyph"),
                                           Text("Glyph", u"NEWGLYPH-16")};
const TPropertyDescription imageRows[] = {Geometry(220, 20, 32, 32), Text("Picture", u"ABOUT-32")};
const TPropertyDescription memoRows[] = {Geometry(90, 140, 200, 50)};
// The third field is the index of the parent within this same array, -1 for the window. So
// BtnInside and Panel2 sit on Panel1, and LblDeeper sits on Panel2, three levels down. Panel1 and
// Panel2 share panelRows, so Panel2 lies at 10,20 inside Panel1.
const TControlDescription nested[] = {
    {"TPanel", "Panel1", -1, panelRows}, {"TButton", "BtnInside", 0, insideRows},
    {"TPanel", "Panel2", 0, panelRows},  {"TLabel", "LblDeeper", 2, deeperRows},
    {"TPanel", "Rule", -1, ruleRows},    {"TBitBtn", "BtnGlyph", -1, bitBtnRows},
    {"TImage", "Image1", -1, imageRows}, {"TMemo", "Memo1", -1, memoRows}};

// One row per control, in the order of the description.
struct Expected {
    const char16_t *name;
    const std::type_info &type;
    int parent; // index into the description, -1 for the window
    driver::Rect bounds;
};

TEST(Descriptions, BuildEachControlOfItsClassOnItsParent)
{
    // Row i is checked against form.Controls[i], so Controls must keep the description's order. A
    // width of 0 leaves size unchecked.
    const Expected expected[] = {
        {u"Panel1", typeid(TPanel), -1, {10, 20, 200, 100}},
        {u"BtnInside", typeid(TButton), 0, {5, 6, 75, 25}},
        {u"Panel2", typeid(TPanel), 0, {10, 20, 200, 100}},
        {u"LblDeeper", typeid(TLabel), 2, {4, 3, 0, 0}}, // sized to its text
        {u"Rule", typeid(TPanel), -1, {8, 130, 300, 2}},
        {u"BtnGlyph", typeid(TBitBtn), -1, {8, 140, 75, 25}},
        {u"Image1", typeid(TImage), -1, {220, 20, 32, 32}},
        {u"Memo1", typeid(TMemo), -1, {90, 140, 200, 50}},
    };
    DescribedForm form({windowRows, nested});
    ASSERT_EQ(form.Controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected &want = expected[i];
        TControl *control = form.Controls[i];
        SCOPED_TRACE(ToUtf8(want.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->Name(), want.name);
        // An exact type match: a class derived from the expected one fails here.
        EXPECT_TRUE(typeid(*control) == want.type) << typeid(*control).name();
        // For a control placed on the window, Parent is expected to be null. The window itself is
        // not taken for a control.
        EXPECT_EQ(driver::Parent(*control),
                  want.parent < 0 ? nullptr : form.Controls[std::size_t(want.parent)]);
        const driver::Rect bounds = driver::Bounds(*control);
        EXPECT_EQ(bounds.Left, want.bounds.Left);
        EXPECT_EQ(bounds.Top, want.bounds.Top);
        if (want.bounds.Width > 0) {
            EXPECT_EQ(bounds.Width, want.bounds.Width);
            EXPECT_EQ(bounds.Height, want.bounds.Height);
        }
    }
    // The caption keeps a character beyond the basic plane (a surrogate pair in UTF-16) unchanged.
    auto *label = form.Find<TLabel>(u"LblDeeper");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption(), u"Deeper \U0001F511");
    EXPECT_GT(driver::Bounds(*label).Width, 0);
    // Find<TButton> on a TBitBtn relies on the dynamic_cast succeeding. The accelerator is the
    // letter after '&' in "&Glyph".
    EXPECT_EQ(form.Find<TButton>(u"BtnGlyph")->Accelerator(), u'G');
}

// SetName and SetBounds after building: the name and place the program gives.
TEST(Descriptions, ControlsTakeANewNameAndPlace)
{
    DescribedForm form({windowRows, nested});
    auto *button = form.Find<TButton>(u"BtnInside");
    ASSERT_NE(button, nullptr);
    button->SetName(u"BtnMoved");
    button->SetBounds(12, 14, 90, 30);
    // Find compares against each control's current Name, so the new name finds the button and the
    // old one no longer does.
    EXPECT_EQ(form.Find<TButton>(u"BtnMoved"), button);
    EXPECT_EQ(button->Name(), u"BtnMoved");
    EXPECT_EQ(driver::Bounds(*button), (driver::Rect{12, 14, 90, 30}));
    // SetBounds moves the button within Panel1 without changing its parent. The bounds stay
    // relative to the panel.
    EXPECT_EQ(driver::Parent(*button), form.Find<TPanel>(u"Panel1"));
}

TEST(Descriptions, AnUnknownClassIsRefusedByName)
{
    const TPropertyDescription rows[] = {Geometry(8, 8, 100, 100)};
    // A known class comes before the unknown one, so the refusal comes mid-build and not at the
    // start.
    const TControlDescription controls[] = {{"TButton", "BtnFirst", -1, rows},
                                            {"TTreeView", "Tree1", -1, rows}};
    // Building must throw an exception whose message names the unknown class. Building without one
    // is a failure.
    try {
        DescribedForm form({windowRows, controls});
        ADD_FAILURE() << "a window with an unknown control was built";
    } catch (const std::exception &error) {
        EXPECT_NE(std::string(error.what()).find("TTreeView"), std::string::npos) << error.what();
    }
}

} // namespace
