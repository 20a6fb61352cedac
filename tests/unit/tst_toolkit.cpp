// The toolkit: error display, error messages, scaling to the screen, glyph transparency
// and modal showing.
#include "StampwellMain.form.h"
#include "TestMain.h"
#include "platform/Com.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/Resources.h"
#include "toolkit/qt/Screen.h"

#include <QAccessible>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <stdexcept>

using namespace toolkit;

namespace {

// A window with an OK button (modal result 1) whose creation may fail.
class ProbeForm : public TForm {
public:
    // Builds the window by hand rather than from a description: bounds, then the OK button, then
    // the creation handler, and Loaded last, after OnCreate is bound, so the handler runs inside
    // this constructor; errorInOnCreateIsShownAndTheWindowStillBuilt sees the error box as soon as
    // the form exists.
    explicit ProbeForm(bool failInCreate) : TForm(nullptr), failInCreate_(failInCreate)
    {
        SetBounds(0, 0, 200, 100);
        // Made with the form as its owner; nothing here deletes it.
        BtnOk = new TButton(this);
        BtnOk->SetName(u"BtnOk");
        BtnOk->SetCaption(u"OK");
        BtnOk->SetBounds(10, 10, 75, 25);
        // Clicking it ends a modal showing with mrOk, which the "OK button" and "Enter clicks the
        // default" rows expect.
        BtnOk->SetModalResult(mrOk);
        OnCreate = Bind(this, &ProbeForm::FormCreate);
        Loaded();
    }
    TButton *BtnOk = nullptr;
    // Stays false when FormCreate throws, since the throw comes before the assignment.
    bool created = false;

    // Runs as the form's OnCreate; with failInCreate_ set it throws the toolkit's Exception, whose
    // text the error box shows with a full stop added: "Creation failed.".
    void FormCreate(TObject *)
    {
        if (failInCreate_)
            throw Exception(u"Creation failed");
        created = true;
    }

private:
    // Fixed at construction and read only by FormCreate.
    bool failInCreate_;
};

// The main window's description alone, built before the toolkit has touched it; it takes the
// description's handlers and does nothing with them.
class DescriptionOnly : public TForm, public TfrmStampwellMainControls {
public:
    // CreateControls builds the main window's controls from its description onto this bare form,
    // and no Loaded call follows, so the controls stay as the description gives them until a test
    // scales them.
    DescriptionOnly() : TForm(nullptr) { CreateControls(this); }
    // Empty handlers with the signatures the description binds its events to; they exist only so
    // CreateControls has something to bind.
    void BtnNewClick(TObject *) {}
    void BtnAboutClick(TObject *) {}
    void BtnCloseClick(TObject *) {}
    void Memo1ContextPopup(TObject *, TMenuItem *, const String &) {}
    void FormCopyNothingSelected(TObject *) {}
};

} // namespace

class TestToolkit : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row, so each one starts with
    // this check armed.
    void init()
    {
        // Turns a Qt warning about a missing slot or signal into a failure, so a connection made
        // by name to something that does not exist fails instead of leaving a control unwired.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)")));
    }

    void textCrossesBetweenUtf8AndTheStringType_data();
    void textCrossesBetweenUtf8AndTheStringType();
    void errorBoxAddsAFullStopAfterLettersAndDigits_data();
    void errorBoxAddsAFullStopAfterLettersAndDigits();
    void sysErrorMessage_data();
    void sysErrorMessage();
    void oleCheckRaisesTheStatus();
    void handlerErrorsAreShownAndGoNoFurther_data();
    void handlerErrorsAreShownAndGoNoFurther();
    void errorInOnCreateIsShownAndTheWindowStillBuilt();

    void mulDivRoundsHalvesAway_data();
    void mulDivRoundsHalvesAway();
    void standInFaces_data();
    void standInFaces();
    void descriptionScalesWithPixelsPerInch_data();
    void descriptionScalesWithPixelsPerInch();
    void glyphBottomLeftColourIsTransparent();
    void artworkIsFoundByName_data();
    void artworkIsFoundByName();
    void iconGroupAndCursorFromTheirPictures();
    void acceleratorIsTheLetterAfterAmpersand_data();
    void acceleratorIsTheLetterAfterAmpersand();
    void addedLineIsSaidByTheWindowsNotice();

    void modalShowingEndsWithTheResult_data();
    void modalShowingEndsWithTheResult();
};

// The toolkit's String is UTF-16; the identifiers and the system's messages are UTF-8. What is
// malformed on either side becomes U+FFFD, one for each piece that cannot be read.
void TestToolkit::textCrossesBetweenUtf8AndTheStringType_data()
{
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("back"); // the UTF-8 of text
    // The UTF-8 encoding of U+FFFD, which each malformed piece becomes on the way back out.
    const QByteArray replacement = "\xef\xbf\xbd";
    QTest::newRow("ASCII") << QByteArray("{0F8FAD5B}") << "{0F8FAD5B}" << QByteArray("{0F8FAD5B}");
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xc2\xa0\xe3\x80\x80\xf0\x9f\x98\x80") << "\u00a0\u3000\U0001F600"
        << QByteArray("\xc2\xa0\xe3\x80\x80\xf0\x9f\x98\x80");
    // Two bytes of a three-byte sequence count as one piece, so they yield one replacement
    // character.
    QTest::newRow("cut short at the end")
        << QByteArray("a\xe3\x80") << "a\ufffd" << QByteArray("a") + replacement;
    QTest::newRow("a stray continuation byte") << QByteArray("a\x80"
                                                             "b")
                                               << "a\ufffdb" << QByteArray("a") + replacement + "b";
    // An overlong form is not one piece: both bytes are rejected on their own, giving two
    // replacement characters.
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << "\ufffd\ufffd"
                              << replacement + replacement;
    QTest::newRow("a surrogate in UTF-8") << QByteArray("\xed\xa0\x80") << "\ufffd" << replacement;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\ufffd" << replacement;
}

void TestToolkit::textCrossesBetweenUtf8AndTheStringType()
{
    QFETCH(QByteArray, utf8);
    QFETCH(QString, text);
    QFETCH(QByteArray, back);
    // The length is passed explicitly, so the view covers exactly the array's bytes.
    const String string = FromUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    QCOMPARE(ToQString(string), text);
    // Converting back gives the UTF-8 of the decoded text, so a replacement character reappears as
    // its three bytes, not as the malformed input.
    QCOMPARE(QByteArray::fromStdString(ToUtf8(string)), back);
}

// The rows set the boundary at the full stop itself: letters, digits and '/' (one code above '.')
// get one added; '-' (one code below), ')', '!' and '.' do not; an empty message stays empty.
void TestToolkit::errorBoxAddsAFullStopAfterLettersAndDigits_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Access denied"
                            << "Access denied.";
    QTest::newRow("digit") << "Error 42"
                           << "Error 42.";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("closing parenthesis") << "Failed (twice)"
                                         << "Failed (twice)";
    QTest::newRow("hyphen is below the full stop") << "Broken -"
                                                   << "Broken -";
    QTest::newRow("slash is above the full stop") << "a/b/"
                                                  << "a/b/.";
    QTest::newRow("exclamation") << "Stop!"
                                 << "Stop!";
    QTest::newRow("empty") << ""
                           << "";
}

void TestToolkit::errorBoxAddsAFullStopAfterLettersAndDigits()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ToQString(ErrorBoxText(FromQString(message))), shown);
}

void TestToolkit::sysErrorMessage_data()
{
    QTest::addColumn<qint64>("status");
    QTest::addColumn<QString>("message");
    // 0x8123ABCD does not fit a positive int32; the cast makes it -2128368691, stored as qint64
    // and narrowed back at the comparison to the same 32 bits, so the fallback prints all eight
    // digits in upper case.
    QTest::newRow("no text: fallback with upper-case digits")
        << qint64(static_cast<std::int32_t>(0x8123ABCD)) << "OLE error 8123ABCD";
    // 0xA is padded to eight hex digits: "0000000A".
    QTest::newRow("no text: leading zeros kept") << qint64(0xA) << "OLE error 0000000A";
    QTest::newRow("system text, trailing full stop removed")
        << qint64(platform::E_OUTOFMEMORY)
        << "Not enough memory is available to complete this operation";
    // A status made from errno EIO reads as the C library's text for that error.
    QTest::newRow("kernel error text")
        << qint64(platform::HResultFromErrno(EIO)) << "Input/output error";
}

void TestToolkit::sysErrorMessage()
{
    QFETCH(qint64, status);
    QFETCH(QString, message);
    // Narrowing back to 32 bits restores the negative statuses the data stored through qint64.
    QCOMPARE(ToQString(SysErrorMessage(static_cast<std::int32_t>(status))), message);
}

// A success status other than S_OK passes through unchanged; a failure throws an EOleSysError,
// caught here as EOleError, which keeps the status, carries SysErrorMessage's text and is also a
// toolkit Exception.
void TestToolkit::oleCheckRaisesTheStatus()
{
    QCOMPARE(OleCheck(platform::S_FALSE), platform::S_FALSE);
    try {
        OleCheck(platform::E_INVALIDARG);
        QFAIL("no exception");
    } catch (const EOleError &error) {
        const auto *sysError = dynamic_cast<const EOleSysError *>(&error);
        QVERIFY(sysError);
        QCOMPARE(sysError->ErrorCode(), platform::E_INVALIDARG);
        QCOMPARE(ToQString(error.Message()), ToQString(SysErrorMessage(platform::E_INVALIDARG)));
        QVERIFY(dynamic_cast<const Exception *>(&error));
    }
}

// Kind 0 throws the toolkit's Exception, 1 a standard library exception, 2 a plain int; each is
// shown, the first two with their text and a full stop added, the last with a fixed text.
void TestToolkit::handlerErrorsAreShownAndGoNoFurther_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("program error") << 0 << "Cannot do that.";
    QTest::newRow("standard library error") << 1 << "vector too long.";
    QTest::newRow("anything else") << 2 << "Unknown error.";
}

void TestToolkit::handlerErrorsAreShownAndGoNoFurther()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    ProbeForm form(false);
    // kind is captured by value, since the handler is stored on the button and outlives this
    // statement.
    form.BtnOk->OnClick = [kind](TObject *) {
        if (kind == 0)
            throw Exception(u"Cannot do that");
        if (kind == 1)
            throw std::length_error("vector too long");
        throw 42;
    };
    // Made before the click, so it is in place when the handler's error is shown; it records
    // whether a box came up and its text.
    AnsweredBox box;
    form.BtnOk->Click(); // would terminate the test if the error escaped
    QVERIFY(box.shown);
    QCOMPARE(box.text, shown);
}

void TestToolkit::errorInOnCreateIsShownAndTheWindowStillBuilt()
{
    // Must exist before the form, because the error is raised while ProbeForm is still being
    // constructed.
    AnsweredBox box;
    ProbeForm form(true);
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Creation failed."));
    QVERIFY(!form.created);
    // The button's bounds, set before Loaded, survive the failed handler.
    QCOMPARE(form.BtnOk->Peer()->geometry(), QRect(10, 10, 75, 25));
}

void TestToolkit::mulDivRoundsHalvesAway_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");
    QTest::newRow("8 pt at 96 dpi") << 8 << 96 << 72 << 11;
    QTest::newRow("16 pt") << 16 << 96 << 72 << 21;
    QTest::newRow("24 pt") << 24 << 96 << 72 << 32;
    QTest::newRow("half rounds up") << 11 << 144 << 96 << 17;
    QTest::newRow("negative half rounds away") << -3 << 1 << 2 << -2;
    QTest::newRow("no overflow") << 2000000000 << 3 << 4 << 1500000000;
}

void TestToolkit::mulDivRoundsHalvesAway()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(MulDiv(a, b, c), result);
}

// Common Windows faces map to installed ones; a face that is already installed maps to itself.
void TestToolkit::standInFaces_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("standIn");
    QTest::newRow("MS Sans Serif") << "MS Sans Serif"
                                   << "Liberation Sans";
    QTest::newRow("Times New Roman") << "Times New Roman"
                                     << "Liberation Serif";
    QTest::newRow("Verdana") << "Verdana"
                             << "DejaVu Sans";
    QTest::newRow("installed face kept") << "Liberation Sans"
                                         << "Liberation Sans";
}

void TestToolkit::standInFaces()
{
    QFETCH(QString, family);
    QFETCH(QString, standIn);
    QCOMPARE(StandInFamily(family), standIn);
}

void TestToolkit::descriptionScalesWithPixelsPerInch_data()
{
    // Liberation Sans: "0" is 12 px high at 11 px, 16 at 14 px, 19 at 17 px, so controls
    // move by 16/12 at 120 dpi and by 19/12 at 144 dpi. A description laid out at another
    // density reads its 8 pt as that density's pixels and scales from there: 13 px (text 15
    // high) at 120 dpi becomes 10 px (11) at 96, controls move by 11/15; 16 px (17) at 144
    // becomes 11 px (12), by 12/17. One that records no density was laid out at 96.
    QTest::addColumn<int>("laidOutAt"); // the description's PixelsPerInch, 0: not recorded
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<QRect>("memo");
    QTest::addColumn<QRect>("close");
    QTest::newRow("96 dpi: as laid out")
        << 96 << 96 << 11 << QRect(88, 8, 257, 90) << QRect(8, 72, 75, 25);
    QTest::newRow("120 dpi") << 96 << 120 << 14 << QRect(117, 11, 343, 120)
                             << QRect(11, 96, 100, 33);
    // The widths come from scaled edges, not scaled widths: the close button's left 8 becomes 13
    // and its right 83 becomes 131, so its width is 118 where 75·19/12 would round to 119.
    QTest::newRow("144 dpi") << 96 << 144 << 17 << QRect(139, 13, 407, 142)
                             << QRect(13, 114, 118, 40);
    QTest::newRow("no density recorded, 120 dpi")
        << 0 << 120 << 14 << QRect(117, 11, 343, 120) << QRect(11, 96, 100, 33);
    QTest::newRow("laid out at 120, 120 dpi: as laid out")
        << 120 << 120 << 13 << QRect(88, 8, 257, 90) << QRect(8, 72, 75, 25);
    // A 120-dpi layout shown at 96 shrinks by 11/15: the memo's left 88 becomes 64.53, rounded to
    // 65.
    QTest::newRow("laid out at 120, 96 dpi")
        << 120 << 96 << 10 << QRect(65, 6, 188, 66) << QRect(6, 53, 55, 18);
    QTest::newRow("laid out at 144, 96 dpi")
        << 144 << 96 << 11 << QRect(62, 6, 182, 63) << QRect(6, 51, 53, 17);
}

void TestToolkit::descriptionScalesWithPixelsPerInch()
{
    QFETCH(int, laidOutAt);
    QFETCH(int, pixelsPerInch);
    QFETCH(int, fontPixels);
    QFETCH(QRect, memo);
    QFETCH(QRect, close);
    DescriptionOnly description;
    QWidget &window = *description.Peer();
    QCOMPARE(window.property("PixelsPerInch").toInt(), 96); // what the description records
    // An invalid QVariant removes the dynamic property, giving the "not recorded" case.
    window.setProperty("PixelsPerInch", laidOutAt != 0 ? QVariant(laidOutAt) : QVariant());
    ScaleToPixelsPerInch(&window, pixelsPerInch);
    QCOMPARE(window.font().pixelSize(), fontPixels);
    QCOMPARE(window.font().family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(description.Memo1->Peer()->font().pixelSize(), fontPixels);
    QCOMPARE(description.Memo1->Peer()->geometry(), memo);
    QCOMPARE(description.BtnClose->Peer()->geometry(), close);
    // Only controls and fonts scale; the window's own size stays 354 by 105.
    QCOMPARE(window.size(), QSize(354, 105)); // the window keeps its stored size
}

void TestToolkit::glyphBottomLeftColourIsTransparent()
{
    // Magenta fills the glyph, so its bottom-left pixel, the one whose colour goes transparent, is
    // magenta.
    QPixmap glyph(4, 4);
    glyph.fill(QColor(255, 0, 255));
    {
        QPainter painter(&glyph);
        // The painter is scoped so it finishes before the pixmap is converted.
        painter.fillRect(1, 1, 2, 2, QColor(0, 128, 0));
    }
    const QImage shown =
        WithTransparentColor(glyph).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(shown.pixel(0, 3)), 0);
    // Every pixel of the bottom-left colour goes transparent, not just that corner: (3, 0) is
    // magenta too.
    QCOMPARE(qAlpha(shown.pixel(3, 0)), 0);
    // Other colours keep full opacity and their values.
    QCOMPARE(shown.pixel(1, 1), QColor(0, 128, 0).rgba());
}

// Pictures are looked up by the name they are stored under; a file extension or an icon group's
// bare name finds nothing and yields a null pixmap.
void TestToolkit::artworkIsFoundByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("About picture") << "ABOUT-32" << QSize(32, 32);
    QTest::newRow("New glyph") << "NEWGLYPH-16" << QSize(16, 16);
    QTest::newRow("small icon") << "MAINICON-16" << QSize(16, 16);
    QTest::newRow("no such picture") << "NO-SUCH-PICTURE" << QSize();
    QTest::newRow("file name is not a picture's name") << "ABOUT-32.xpm" << QSize();
    QTest::newRow("group name alone is no picture") << "MAINICON" << QSize();
}

void TestToolkit::artworkIsFoundByName()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QPixmap picture = LoadPicture(name);
    // An invalid QSize in the row means the name must find nothing.
    QCOMPARE(picture.isNull(), !size.isValid());
    if (size.isValid()) {
        QCOMPARE(picture.deviceIndependentSize().toSize(), size);
        QCOMPARE(picture.devicePixelRatio(), 1.0); // offscreen: one device pixel per pixel
    }
}

void TestToolkit::iconGroupAndCursorFromTheirPictures()
{
    // The MAINICON group gathers its 16- and 32-pixel pictures into one icon; an unknown group
    // gives a null icon.
    QCOMPARE(LoadIcon("MAINICON").availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    QVERIFY(LoadIcon("NO-SUCH-ICON").isNull());
    const HCURSOR hand = LoadCursorA("CURSOR_1");
    QVERIFY(hand);
    QCOMPARE(hand->hotSpot(), QPoint(13, 8)); // the fingertip, from the XPM values line
    QCOMPARE(hand->pixmap().size(), QSize(32, 32));
}

// The accelerator is the letter after a single '&', upper-cased; "&&" is a literal ampersand and
// no accelerator. The accessible name drops the markers, and the Press action is bound to Alt with
// the letter, or to nothing.
void TestToolkit::acceleratorIsTheLetterAfterAmpersand_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("name");        // what a screen reader reads
    QTest::addColumn<QStringList>("binding"); // and is told the Press action's key is
    QTest::newRow("first letter") << "&New"
                                  << "N"
                                  << "New" << QStringList{"Alt+N"};
    QTest::newRow("lower case") << "Cl&ose"
                                << "O"
                                << "Close" << QStringList{"Alt+O"};
    QTest::newRow("none") << "OK"
                          << ""
                          << "OK" << QStringList{};
    QTest::newRow("literal ampersand") << "Save && &Quit"
                                       << "Q"
                                       << "Save & Quit" << QStringList{"Alt+Q"};
}

void TestToolkit::acceleratorIsTheLetterAfterAmpersand()
{
    QFETCH(QString, caption);
    QFETCH(QString, letter);
    QFETCH(QString, name);
    QFETCH(QStringList, binding);
    TForm window(nullptr);
    auto *button = new TButton(&window);
    button->SetCaption(FromQString(caption));
    const char16_t accelerator = button->Accelerator();
    // A zero char16_t means the caption has no accelerator; it is compared as an empty string.
    QCOMPARE(accelerator ? QString(QChar(accelerator)) : QString(), letter);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button->Peer());
    QVERIFY(accessible && accessible->actionInterface());
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->actionInterface()->keyBindingsForAction(
                 QAccessibleActionInterface::pressAction()),
             binding);
}

// A line the memo gets from the program is said by a screen reader: the window has one notice,
// which carries the latest line wherever the focus is, and nothing else changes: not the
// focus, not a control's description, not the window's controls as a reader counts them.
void TestToolkit::addedLineIsSaidByTheWindowsNotice()
{
    TForm window(nullptr);
    auto *button = new TButton(&window);
    auto *memo = new TMemo(&window);
    button->Peer()->setAccessibleDescription(QStringLiteral("its own"));
    window.Peer()->show();
    QVERIFY(QTest::qWaitForWindowActive(window.Peer()));
    // Counted before any line is added, so the last check can show the notice adds no child a
    // reader would count.
    const int controls = QAccessible::queryAccessibleInterface(window.Peer())->childCount();

    button->SetFocus();
    memo->AddLine(u"{one}");
    // One entry each time shows the newer line replaces the older in the window's single notice.
    QCOMPARE(NoticesOf(window.Peer()), QStringList{"{one}"});
    memo->AddLine(u"{two}");
    QCOMPARE(NoticesOf(window.Peer()), QStringList{"{two}"});
    QVERIFY(button->Focused());
    QCOMPARE(button->Peer()->accessibleDescription(), QStringLiteral("its own"));

    memo->SetFocus();
    memo->AddLine(u"{three}");
    QCOMPARE(NoticesOf(window.Peer()), QStringList{"{three}"});
    // The memo gets no description even with focus; the line goes only to the notice.
    QCOMPARE(memo->Peer()->accessibleDescription(), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(window.Peer())->childCount(), controls);
    // Each AddLine appends the line and a newline.
    QCOMPARE(ToQString(memo->Text()), QStringLiteral("{one}\n{two}\n{three}\n"));
}

// Ending 0 clicks OK, 1 calls Close, 2 closes the window as its close box would, 3 presses Enter;
// the OK paths give mrOk, the closes mrCancel.
void TestToolkit::modalShowingEndsWithTheResult_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("result");
    QTest::newRow("OK button") << 0 << mrOk;
    QTest::newRow("Close()") << 1 << mrCancel;
    QTest::newRow("close box") << 2 << mrCancel;
    QTest::newRow("Enter clicks the default") << 3 << mrOk;
}

void TestToolkit::modalShowingEndsWithTheResult()
{
    QFETCH(int, ending);
    QFETCH(int, result);
    // Shown first, so the timer can check that the modal showing blocks it, either by disabling it
    // or by making the form the active modal widget.
    QWidget other;
    other.show();
    ProbeForm form(false);
    // Makes OK the default button, so Enter in ending 3 clicks it.
    form.BtnOk->Peer()->setDefault(true);
    // Fires after 50 ms inside ShowModal's loop, with the form as context so it is dropped if the
    // form goes first.
    QTimer::singleShot(50, form.Peer(), [&] {
        QVERIFY(form.Peer()->isVisible());
        QVERIFY(!other.isEnabled() || QApplication::activeModalWidget() == form.Peer());
        switch (ending) {
        case 0:
            form.BtnOk->Click();
            break;
        case 1:
            form.Close();
            break;
        case 2:
            form.Peer()->close();
            break;
        case 3:
            // Waits until the focus has reached OK before pressing Enter, since the window may not
            // have taken focus yet.
            QTRY_COMPARE(QApplication::focusWidget(), form.BtnOk->Peer());
            QTest::keyClick(form.BtnOk->Peer(), Qt::Key_Return);
            break;
        }
    });
    // Should the ending not take, the showing still ends, with a result no ending gives.
    QTimer::singleShot(5000, form.Peer(), [&] { form.SetModalResult(-1); });
    // ShowModal returns the result the ending set; afterwards the form is hidden and no modal
    // widget is left.
    QCOMPARE(form.ShowModal(), result);
    QVERIFY(form.Peer()->isHidden());
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

STAMPWELL_TEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
