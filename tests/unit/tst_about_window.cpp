// The About window: its texts and figure, keys, modal lifecycle, hand cursor and mail link.
#include "StampwellAbout.h"
#include "StampwellMain.h"
#include "TestMain.h"
#include "platform/Kernel.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/qt/Application.h"
#include "toolkit/qt/Resources.h"
#include "toolkit/qt/Screen.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

using namespace toolkit;

namespace {

// Total physical memory in whole kilobytes as /proc/meminfo tells it, capped where a
// 32-bit byte count ends.
quint64 MemInfoKilobytes()
{
    // Returns 0 when the file cannot be opened, so the About figure would then read "0 KB".
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // MultilineOption lets ^ match at the start of any line, so the MemTotal line is found
    // wherever it sits in the file.
    const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+) kB"),
                                   QRegularExpression::MultilineOption);
    // A missing match captures an empty string, which converts to 0. The cap of 4194303 is
    // 0xFFFFFFFF divided by 1024 and rounded down; a machine reporting 16777216 kB therefore
    // expects 4194303.
    return std::min<quint64>(
        total.match(QString::fromLatin1(file.readAll())).captured(1).toULongLong(), 4194303);
}

// While it lives, runs action on every About window that shows. A window the action
// leaves open is closed after a few seconds and counted as stuck, so a fault fails the
// test instead of hanging it in the modal loop.
struct WhenAboutShows {
    // The hook lambda captures this, which is one reason the struct stays where it was built;
    // ModalAnswer's deleted copy keeps it from being copied.
    explicit WhenAboutShows(std::function<void(TfrmStampwellAbout *)> action)
        : answer([this, action](QWidget *window) {
              // The cast yields null for any other form, so QVERIFY2 fails the test and returns
              // from the lambda without running the action.
              auto *about = dynamic_cast<TfrmStampwellAbout *>(FormOf(window));
              QVERIFY2(about, "a modal window other than About");
              // The window is recorded before the action runs, so a window whose action fails is
              // still counted and can be checked for being freed.
              windows.append(about->Peer());
              action(about);
              // The timer's context is the window itself, so if the window is destroyed within
              // five seconds the callback is dropped and never touches a freed form.
              QTimer::singleShot(5000, about->Peer(), [this, about] {
                  if (about->Peer()->isVisible()) {
                      ++stuck;
                      about->Close();
                  }
              });
          })
    {
    }
    ModalAnswer answer;
    // Each QPointer turns null when its window is deleted; the test reads that as the window
    // having been freed.
    QList<QPointer<TFormPeer>> windows;
    int stuck = 0;
};

} // namespace

// Each slot builds its own windows, so tests share only the application object and its screen.
class TestAboutWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function. A failed connection by name logs this warning, and the
    // warning now fails the test instead of passing unnoticed.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("No such (slot|signal)")));
    }

    void memoryFigureInWholeKilobytes_data();
    void memoryFigureInWholeKilobytes();
    void showsTheProductFactsAndThisMachinesMemory();
    void labelsTakeTheSizeOfTheirText();
    void contactLineFitsAboveTheRule();
    void pictureIsTheIconOnAClearBackground();
    void contactLineHasTheHandAndTheHint();

    void keysReachOk_data();
    void keysReachOk();

    void eachPressOfAboutShowsAFreshWindowAndFreesIt_data();
    void eachPressOfAboutShowsAFreshWindowAndFreesIt();
    void mailLinkGoesToTheLauncherWithoutAShell();

    void cursorTableRules();
    void missingCursorLeavesTheDefault();
};

// Values under 1024 bytes show 0. For 1024*1024+1023 bytes, 1048575 / 1024 gives 1024 with the
// remainder dropped. From 4 GiB upward the figure stays at the 32-bit ceiling.
void TestAboutWindow::memoryFigureInWholeKilobytes_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing") << quint64(0) << "0 KB";
    QTest::newRow("under a kilobyte") << quint64(1023) << "0 KB";
    QTest::newRow("one kilobyte") << quint64(1024) << "1 KB";
    QTest::newRow("rounded down") << quint64(1024 * 1024 + 1023) << "1024 KB";
    QTest::newRow("all ones") << quint64(0xFFFFFFFF) << "4194303 KB";
    QTest::newRow("exactly 4 GiB") << (quint64(1) << 32) << "4194303 KB";
    QTest::newRow("64 GiB") << (quint64(64) << 30) << "4194303 KB";
}

void TestAboutWindow::memoryFigureInWholeKilobytes()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, shown);
    // Bytes are saturated first and then written as kilobytes, mirroring the order the About
    // window uses.
    QCOMPARE(ToQString(KilobytesText(platform::SaturatedByteCount(bytes))), shown);
}

// The form is built but never shown; geometry and texts are checked as constructed.
void TestAboutWindow::showsTheProductFactsAndThisMachinesMemory()
{
    TfrmStampwellAbout about(nullptr);
    QCOMPARE(about.Peer()->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about.Peer()->size(), QSize(330, 302));
    QCOMPARE(about.Label1->Peer()->text(), QStringLiteral("Nuvelt"));
    QCOMPARE(about.Label2->Peer()->text(), QStringLiteral("Stampwell"));
    QCOMPARE(about.Label3->Peer()->text(), QStringLiteral("Version 1.1"));
    QCOMPARE(about.Label5->Peer()->text(), QStringLiteral("Nuvelt(stampwell@example.org)"));
    QCOMPARE(about.Label6->Peer()->text(), QStringLiteral("Memory available to Windows:"));
    // Expects the figure of the machine running the test, so the window must read real memory
    // rather than a fixed number.
    QCOMPARE(about.Label7->Peer()->text(), QStringLiteral("%1 KB").arg(MemInfoKilobytes()));
    // 319 is the right edge the memory figure is anchored to; labelsTakeTheSizeOfTheirText relies
    // on the same edge.
    QCOMPARE(about.Label7->Peer()->x() + about.Label7->Peer()->width(), 319);
    QCOMPARE(ToQString(MailLink()),
             QStringLiteral("mailto: stampwell@example.org?subject=NuveltStampwell"));
    QVERIFY(about.Label8->Peer()->wordWrap());
    QCOMPARE(about.Label8->Peer()->parentWidget(), about.Panel2->Peer());
    // "Stampwell" is drawn after, so over, the lower part of "Nuvelt".
    const QWidgetList stack = about.Label1->Peer()->parentWidget()->findChildren<QWidget *>(
        QString(), Qt::FindDirectChildrenOnly);
    // Direct children are listed in creation order, and a later sibling paints over an earlier
    // one.
    QVERIFY(stack.indexOf(about.Label2->Peer()) > stack.indexOf(about.Label1->Peer()));
    QVERIFY(about.Label2->Peer()->geometry().intersects(about.Label1->Peer()->geometry()));
    QCOMPARE(about.Label1->Peer()->font().family(),
             StandInFamily(QStringLiteral("Times New Roman")));
    QCOMPARE(about.Label1->Peer()->font().pixelSize(), 21);
    QVERIFY(about.Label1->Peer()->font().bold());
    QCOMPARE(about.Label2->Peer()->font().pixelSize(), 32);
    QCOMPARE(about.Label3->Peer()->font().pixelSize(), 11);
}

// Each label's size must equal its text's advance and line height, so no label is clipped or
// padded.
void TestAboutWindow::labelsTakeTheSizeOfTheirText()
{
    TfrmStampwellAbout about(nullptr);
    for (TLabel *control : {about.Label3, about.Label4, about.Label5, about.Label6}) {
        const TLabelPeer *label = control->Peer();
        const QFontMetrics metrics(label->font());
        QCOMPARE(label->size(), QSize(metrics.horizontalAdvance(label->text()), metrics.height()));
    }
    // A wider figure grows to the left: the right edge stays.
    about.Label7->SetCaption(u"123456789 KB");
    // After a longer caption the x position moves left while x + width stays 319.
    QCOMPARE(about.Label7->Peer()->x() + about.Label7->Peer()->width(), 319);
    QCOMPARE(
        about.Label7->Peer()->width(),
        QFontMetrics(about.Label7->Peer()->font()).horizontalAdvance(about.Label7->Peer()->text()));
}

void TestAboutWindow::contactLineFitsAboveTheRule()
{
    // The developer's name and the address are build constants: whatever they are, the line
    // shows whole, ends no further right than the rule beneath it and keeps clear of the lines
    // around it.
    TfrmStampwellAbout about(nullptr);
    // Positions are in the parent's coordinates, the same frame as Panel1 and Label4, so the
    // rectangles compare directly.
    const QRect contact = about.Label5->Peer()->geometry();
    QCOMPARE(
        contact.width(),
        QFontMetrics(about.Label5->Peer()->font()).horizontalAdvance(ToQString(ContactLine())));
    QVERIFY2(contact.right() <= about.Panel1->Peer()->geometry().right(),
             qPrintable(QStringLiteral("the contact line ends at %1, the rule at %2")
                            .arg(contact.right())
                            .arg(about.Panel1->Peer()->geometry().right())));
    QVERIFY(!contact.intersects(about.Label4->Peer()->geometry()));
    QVERIFY(!contact.intersects(about.Panel1->Peer()->geometry()));
}

void TestAboutWindow::pictureIsTheIconOnAClearBackground()
{
    TfrmStampwellAbout about(nullptr);
    QCOMPARE(about.Image1->Peer()->size(), QSize(32, 32));
    const QImage shown =
        about.Image1->Peer()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage icon = toolkit::LoadPicture(QStringLiteral("MAINICON-32"))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), icon.size());
    // Wherever the icon is fully transparent, the shown pixel must be exactly 0, so the colour
    // under zero alpha is ignored. Every other pixel must match the icon's exactly.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            QCOMPARE(shown.pixel(x, y), qAlpha(icon.pixel(x, y)) == 0 ? QRgb(0) : icon.pixel(x, y));
}

// The hint is "MailTo:" on its own line followed by the contact line; it stays for 2500 ms and
// appears after the style's 500 ms delay.
void TestAboutWindow::contactLineHasTheHandAndTheHint()
{
    TfrmStampwellAbout about(nullptr);
    QCOMPARE(about.Label5->Peer()->toolTip(),
             QStringLiteral("MailTo:\n") + ToQString(ContactLine()));
    QCOMPARE(about.Label5->Peer()->toolTipDuration(), 2500);
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 500);
    // A bitmap cursor with hot spot 13,8 is the CURSOR_1 resource that cursorTableRules loads, not
    // the system hand.
    QCOMPARE(about.Label5->Peer()->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(about.Label5->Peer()->cursor().hotSpot(), QPoint(13, 8));
    QCOMPARE(about.Label5->Peer()->cursor().pixmap().size(), QSize(32, 32));
    QVERIFY(!about.Label5->Peer()->font().underline());
    // Only the contact line carries the hand; the label next to it keeps the arrow.
    QCOMPARE(about.Label4->Peer()->cursor().shape(), Qt::ArrowCursor);
}

// Every row expects mrCancel, because OK's result is replaced when the window closes.
// focusBeforeLast names the widget holding focus when the final key is sent.
void TestAboutWindow::keysReachOk_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("focusBeforeLast");
    QTest::newRow("Enter") << QList<int>{Qt::Key_Return} << int(mrCancel) << "BtnClose";
    QTest::newRow("Esc") << QList<int>{Qt::Key_Escape} << int(mrCancel) << "BtnClose";
    QTest::newRow("Tab stays on OK, then Enter")
        << QList<int>{Qt::Key_Tab, Qt::Key_Return} << int(mrCancel) << "BtnClose";
    QTest::newRow("Right reaches a panel, Enter still OK")
        << QList<int>{Qt::Key_Right, Qt::Key_Return} << int(mrCancel) << "Panel1";
    QTest::newRow("Left reaches a panel, Esc still OK")
        << QList<int>{Qt::Key_Left, Qt::Key_Escape} << int(mrCancel) << "Panel2";
}

// A row passes only if focus starts on BtnClose and the last key still ends the dialog.
void TestAboutWindow::keysReachOk()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, result);
    QFETCH(QString, focusBeforeLast);
    TfrmStampwellAbout about(nullptr);
    QString focused;
    QString openedOn;
    // The zero timer fires only once ShowModal's loop is running, so the keys reach the modal
    // window. Capturing locals by reference holds because ShowModal blocks until the window ends.
    QTimer::singleShot(0, about.Peer(), [&] {
        QVERIFY(QTest::qWaitForWindowActive(about.Peer()));
        openedOn =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // The focus is read just before the last key, so a row can show that Right or Left moved
        // focus to a panel while Enter or Esc still closes.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i == keys.size() - 1)
                focused = QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(keys[i]));
        }
    });
    // OK hands its modal result 1 to the window; closing it then leaves 2.
    QCOMPARE(about.ShowModal(), result);
    QCOMPARE(openedOn, QStringLiteral("BtnClose"));
    QCOMPARE(focused, focusBeforeLast);
}

// Each ending runs inside the About window's modal loop, handed in by WhenAboutShows.
void TestAboutWindow::eachPressOfAboutShowsAFreshWindowAndFreesIt_data()
{
    using Ending = std::function<void(TfrmStampwellAbout *)>;
    QTest::addColumn<Ending>("ending");
    QTest::newRow("OK") << Ending(
        [](TfrmStampwellAbout *about) { about->BtnClose->Peer()->click(); });
    QTest::newRow("Esc") << Ending([](TfrmStampwellAbout *about) {
        // Waits until focus is inside About, because keyClick goes to whatever widget holds focus.
        QTRY_VERIFY(QApplication::focusWidget() &&
                    QApplication::focusWidget()->window() == about->Peer());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::newRow("close box") << Ending([](TfrmStampwellAbout *about) { about->Peer()->close(); });
}

// Two presses must give two distinct windows, both deleted, with none left stuck open.
void TestAboutWindow::eachPressOfAboutShowsAFreshWindowAndFreesIt()
{
    QFETCH(std::function<void(TfrmStampwellAbout *)>, ending);
    // The main window has to be shown and active for BtnAbout's click to open About modally over
    // it.
    TfrmStampwellMain main(nullptr);
    main.Peer()->show();
    QVERIFY(QTest::qWaitForWindowActive(main.Peer()));
    WhenAboutShows closer([&](TfrmStampwellAbout *about) {
        QVERIFY(QTest::qWaitForWindowActive(about->Peer()));
        // Modal to the whole application: the main window takes no input meanwhile.
        QCOMPARE(about->Peer()->windowModality(), Qt::ApplicationModal);
        QCOMPARE(QApplication::activeModalWidget(), about->Peer());
        ending(about);
    });
    main.BtnAbout->Peer()->click(); // returns once the window has ended
    main.BtnAbout->Peer()->click();
    // Two entries prove the hook ran once per press.
    QCOMPARE(closer.windows.size(), 2);
    QCOMPARE(closer.stuck, 0);
    QVERIFY(!closer.windows[0]); // freed
    QVERIFY(!closer.windows[1]);
    // The form pointer the main window uses is back to null after each window ends.
    QCOMPARE(frmStampwellAbout, nullptr);
}

// A fake xdg-open early on PATH appends its argument count and first argument to a log.
void TestAboutWindow::mailLinkGoesToTheLauncherWithoutAShell()
{
    QTemporaryDir bin;
    const QString log = bin.filePath(QStringLiteral("launched"));
    QFile launcher(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    launcher.write(
        QStringLiteral("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '%1'\n").arg(log).toUtf8());
    launcher.close();
    // Without the owner's execute bit the script could not be launched.
    launcher.setPermissions(launcher.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Prepending makes this script win over any system xdg-open.
    qputenv("PATH", bin.path().toUtf8() + ':' + path);

    TfrmStampwellAbout about(nullptr);
    about.Peer()->show();
    QVERIFY(QTest::qWaitForWindowExposed(about.Peer()));
    QTest::mouseClick(about.Label5->Peer(), Qt::LeftButton);
    QTest::mouseClick(about.Label5->Peer(), Qt::LeftButton);
    // PATH is restored before the log is read, so each click must already have found the launcher.
    qputenv("PATH", path);

    // MailLink contains a space after "mailto:". "1|" means it arrived as one argument; a shell
    // would split it into two.
    const QString expected = QStringLiteral("1|") + ToQString(MailLink()) + QLatin1Char('\n');
    const auto launches = [&log] {
        QFile launched(log);
        return launched.open(QIODevice::ReadOnly) ? QString::fromUtf8(launched.readAll())
                                                  : QString();
    };
    // The launcher runs as a separate process, so the log is polled until both clicks' lines
    // appear.
    QTRY_COMPARE(launches(), expected + expected);
    QVERIFY(about.Peer()->isVisible());
}

void TestAboutWindow::cursorTableRules()
{
    TScreen screen;
    QWidget control;
    // Until a cursor is stored for crHandPoint, the attached control shows the system pointing
    // hand.
    AttachCursor(screen, &control, crHandPoint);
    QCOMPARE(control.cursor().shape(), Qt::PointingHandCursor); // the system's hand at first

    HCURSOR first = LoadCursorA("CURSOR_1");
    QVERIFY(first);
    // The weak pointer watches the cursor without keeping it alive.
    const std::weak_ptr<const TCursorPeer> firstKept = first;
    screen.SetCursor(crHandPoint, first);
    // Dropping the test's handle leaves the screen as the only owner; the hot spot 13,8 shows the
    // control took the loaded cursor.
    first.reset();
    QCOMPARE(control.cursor().hotSpot(), QPoint(13, 8));

    // Storing the same cursor again must not release it.
    screen.SetCursor(crHandPoint, firstKept.lock()); // the very same cursor: kept
    QVERIFY(!firstKept.expired());

    // A fresh load is a different object, so the screen lets go of the first one and the weak
    // pointer expires.
    screen.SetCursor(crHandPoint, LoadCursorA("CURSOR_1")); // another: the first is released
    QVERIFY(firstKept.expired());
    QCOMPARE(control.cursor().shape(), Qt::BitmapCursor);
}

// Uses the application-wide screen, so its crHandPoint entry is left holding the hand for later
// tests.
void TestAboutWindow::missingCursorLeavesTheDefault()
{
    TScreen &screen = Screen();
    screen.SetCursor(crHandPoint, LoadCursorA("CURSOR_1"));
    TfrmStampwellAbout about(nullptr);
    // A missing resource loads as an empty handle.
    QVERIFY(!LoadCursorA("NO_SUCH_CURSOR"));
    // Storing the empty handle resets the entry, and the already-built window's label falls back
    // to the arrow.
    screen.SetCursor(crHandPoint, LoadCursorA("NO_SUCH_CURSOR"));
    QCOMPARE(about.Label5->Peer()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(CursorOf(screen, crHandPoint).shape(), Qt::ArrowCursor);
    // A later window stores the hand again.
    TfrmStampwellAbout again(nullptr);
    QCOMPARE(again.Label5->Peer()->cursor().hotSpot(), QPoint(13, 8));
    // The earlier window's label picks up the hand as well, since it follows the screen's entry
    // rather than a copy of it.
    QCOMPARE(about.Label5->Peer()->cursor().hotSpot(), QPoint(13, 8));
}

// Runs the tests under the program's own application object on the offscreen platform.
STAMPWELL_TEST_MAIN(TestAboutWindow)
#include "tst_about_window.moc"
