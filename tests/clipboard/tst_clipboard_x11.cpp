// The X11 clipboard from a program that ends at once: copied through the real code path (a
// program calling CopyToClipboard, as the command line's --copy does) onto a private X server
// (Xvfb), and read back by xclip and by a small reader of our own that sees types, pieces and
// refusals. Also: the background process that keeps the text, its hand-over to a clipboard
// manager, and the message when there is no clipboard at all.
#include "ProcessRun.h"
#include "XcbClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace clipboard_test;

// The program under test: the build's copy driver, or what STAMPWELL_COPY_PROGRAM names.
QString CopyProgram()
{
    return qEnvironmentVariable("STAMPWELL_COPY_PROGRAM", QStringLiteral(STAMPWELL_COPY_DRIVER));
}

// How soon our background process must be gone once another program has the clipboard.
constexpr int replacedDeadlineMs = 1000;
// Longer bound for anything involving the clipboard manager: the manager announcing a line on its
// output, and our background process ending after the manager has saved the text.
constexpr int managerDeadlineMs = 10000;

// A single identifier with no trailing newline, so a copy or paste that adds or drops a line end
// shows up as a mismatch.
const QByteArray oneIdentifier = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
// Three ASCII lines, each ending in a newline, so every text target can carry them, STRING and
// plain text/plain included.
const QByteArray severalIdentifiers = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}\n"
                                      "{0E984725-C51C-4BF4-9960-E1C80E27ABA0}\n"
                                      "{D5A2C1F0-77B4-4B2E-8E8C-22E8F1A9C6B3}\n";
// Letters that Latin-1 can hold, written here in UTF-8. STRING must re-encode them to one byte a
// letter, and text/plain (US-ASCII) has no encoding for them.
const QByteArray latin1Text = "Gr\xC3\xBC\xC3\x9F"
                              "e, \xC3\xA9t\xC3\xA9\n"; // Grüße, été
// Characters outside Latin-1, one of them four UTF-8 bytes long, so neither STRING nor text/plain
// can carry this text.
const QByteArray beyondLatin1 =
    "\xE2\x9C\x93 \xE4\xB8\x96\xE7\x95\x8C \xF0\x9D\x84\x9E"; // ✓ 世界 𝄞

// Passes the program under test to the shared helper, so callers here name only the display.
QList<pid_t> ServersOn(const QString &display)
{
    return clipboard_test::ServersOn(display, CopyProgram());
}

} // namespace

// One private X server serves the whole test case, and one reader connection to it is made in
// initTestCase. After each test, cleanup ends every background process of ours and checks for
// sanitizer reports, so the next test starts with nobody of ours serving.
class ClipboardX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void pastesWhatWasCopied_data();
    void pastesWhatWasCopied();
    void offersTheTextUnderEachName_data();
    void offersTheTextUnderEachName();
    void listsWhatItOffers_data();
    void listsWhatItOffers();
    void answersSeveralTargetsAtOnce();
    void answersWhenItTookTheClipboard();
    void largeTextComesInPieces_data();
    void largeTextComesInPieces();
    void callerIsFreeAtOnce();
    void endsWhenAnotherProgramCopies();
    void secondCopyReplacesTheFirst();
    void clipboardManagerKeepsTheText_data();
    void clipboardManagerKeepsTheText();
    void noClipboardToReach_data();
    void noClipboardToReach();

private:
    // Builds the environment from a short list: PATH (with a fallback when unset), a UTF-8 locale,
    // DISPLAY naming the private server, and the entries PassedOnVariables gives for the reports
    // directory. WAYLAND_DISPLAY is not among them, so X is the only clipboard listed for the
    // program.
    QStringList Environment() const
    {
        return QStringList{"PATH=" + qEnvironmentVariable("PATH", "/usr/bin:/bin"), "LANG=C.UTF-8",
                           "DISPLAY=" + display_} +
               PassedOnVariables(reports_.path());
    }
    // The text goes in as one command-line argument. The tests expect the copy program to write
    // the same text back on standard output.
    Ran Copy(const QByteArray &text)
    {
        return RunProgram({CopyProgram(), QString::fromUtf8(text)}, Environment());
    }
    // With no target, xclip picks its own default. With a target, -t asks for exactly that name,
    // so a refusal by the owner shows up as a nonzero exit.
    Ran Paste(const QString &target = {})
    {
        QStringList args{"xclip", "-o", "-selection", "clipboard"};
        if (!target.isEmpty())
            args << "-t" << target;
        return RunProgram(args, Environment());
    }
    // Copies text and returns the one process of ours now serving it (0 on failure).
    pid_t CopyAndFindServer(const QByteArray &text)
    {
        const Ran copy = Copy(text);
        // A copy counts only if the process ended, its standard output reached its end, and it
        // exited with 0. The same checks appear in the tests that call Copy directly.
        if (!copy.ended || !copy.outputEnded || copy.exitCode != 0) {
            qWarning() << "copy failed:" << Describe(copy);
            return 0;
        }
        const QList<pid_t> servers = ServersOn(display_);
        // Finding no server or more than one both give 0. A process left over from an earlier copy
        // therefore fails the caller's check rather than being picked at random.
        return servers.size() == 1 ? servers.front() : 0;
    }

    // The directory handed to every program through PassedOnVariables; cleanup reads sanitizer
    // reports from it after each test.
    QTemporaryDir reports_;
    QProcess xvfb_;
    QString display_;
    // Our own X client, created once the display number is known and reset before Xvfb is
    // terminated, so it closes its connection while the server is still up.
    std::unique_ptr<XcbClient> reader_;
};

void ClipboardX11Test::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xclip").isEmpty(), "xclip is not installed");
    QVERIFY2(QFileInfo(CopyProgram()).isExecutable(), qPrintable(CopyProgram()));
    // Xvfb picks a free display itself and names it on its standard output once it accepts
    // connections: safe beside other tests' servers.
    xvfb_.setChildProcessModifier(DieWithParent);
    // -displayfd 1 makes Xvfb print the display number it chose on standard output. -noreset keeps
    // the server from resetting when its last client disconnects, which happens between copy
    // processes. -nolisten tcp leaves only local sockets.
    xvfb_.start("Xvfb",
                {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"});
    QVERIFY2(xvfb_.waitForStarted(10000), qPrintable(xvfb_.errorString()));
    QByteArray announced;
    // Polls standard output 50 ms at a time until a whole line has arrived, giving up at once if
    // Xvfb has exited and in any case after 15 seconds.
    QVERIFY(WaitUntil(
        [&] {
            xvfb_.waitForReadyRead(50);
            announced += xvfb_.readAllStandardOutput();
            return announced.contains('\n') || xvfb_.state() == QProcess::NotRunning;
        },
        15000));
    bool isNumber = false;
    // For example, output "3\n" trims to "3" and gives display ":3". Empty output from a server
    // that exited fails the number check instead.
    const int number = announced.trimmed().toInt(&isNumber);
    QVERIFY2(isNumber, announced.constData());
    display_ = QStringLiteral(":%1").arg(number);
    reader_ = std::make_unique<XcbClient>(display_.toLocal8Bit().constData());
}

void ClipboardX11Test::cleanup()
{
    // Each test starts with nobody of ours serving.
    for (const pid_t pid : ServersOn(display_))
        ::kill(pid, SIGTERM);
    // Waits up to 5 seconds for every process sent SIGTERM to be gone; a process still serving
    // would break the next test's count of servers.
    QVERIFY(WaitUntil([&] { return ServersOn(display_).isEmpty(); }, 5000));
    // What a sanitizer found in any program of ours (the background process included).
    const QByteArray report = FirstSanitizerReport(reports_.path());
    QVERIFY2(report.isEmpty(), report.constData());
}

void ClipboardX11Test::cleanupTestCase()
{
    reader_.reset();
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

void ClipboardX11Test::pastesWhatWasCopied_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one identifier, no line end") << oneIdentifier;
    QTest::newRow("several lines") << severalIdentifiers;
    // Both texts joined, so one row holds Latin-1 letters and characters beyond Latin-1 together.
    QTest::newRow("UTF-8") << QByteArray(latin1Text + beyondLatin1);
    // The shortest text that is not empty.
    QTest::newRow("one character") << QByteArray("x");
}

void ClipboardX11Test::pastesWhatWasCopied()
{
    QFETCH(QByteArray, text);
    const Ran copy = Copy(text);
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QCOMPARE(copy.out, text);
    // Exactly one background process must be serving once the copy has returned.
    QCOMPARE(ServersOn(display_).size(), 1);
    const Ran paste = Paste();
    QVERIFY2(paste.exitCode == 0, Describe(paste));
    QCOMPARE(paste.out, text);
}

void ClipboardX11Test::offersTheTextUnderEachName_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type"); // empty: refused
    QTest::addColumn<QByteArray>("bytes");

    // The same letters in Latin-1: each non-ASCII letter, two bytes in UTF-8, becomes one byte
    // here. This is what a STRING answer must hold.
    const QByteArray latin1 = QString::fromUtf8(latin1Text).toLatin1();
    const QByteArray both = latin1Text + beyondLatin1;
    // type is the property type the owner is expected to answer with; a TEXT request is answered
    // as UTF8_STRING. An empty type marks a refusal, and its bytes are empty.
    const struct {
        const char *name;
        QByteArray text;
        const char *target;
        const char *type;
        QByteArray bytes;
    } rows[] = {
        {"ASCII as UTF8_STRING", severalIdentifiers, "UTF8_STRING", "UTF8_STRING",
         severalIdentifiers},
        {"ASCII as STRING", severalIdentifiers, "STRING", "STRING", severalIdentifiers},
        {"ASCII as TEXT", severalIdentifiers, "TEXT", "UTF8_STRING", severalIdentifiers},
        {"ASCII as text/plain", severalIdentifiers, "text/plain", "text/plain", severalIdentifiers},
        {"ASCII as text/plain;charset=utf-8", severalIdentifiers, "text/plain;charset=utf-8",
         "text/plain;charset=utf-8", severalIdentifiers},
        {"Latin-1 as STRING, one byte a letter", latin1Text, "STRING", "STRING", latin1},
        {"Latin-1 as UTF8_STRING", latin1Text, "UTF8_STRING", "UTF8_STRING", latin1Text},
        {"Latin-1 refused as text/plain (US-ASCII)", latin1Text, "text/plain", "", {}},
        {"beyond Latin-1 refused as STRING", both, "STRING", "", {}},
        {"beyond Latin-1 as TEXT", both, "TEXT", "UTF8_STRING", both},
        {"beyond Latin-1 as text/plain;charset=utf-8", both, "text/plain;charset=utf-8",
         "text/plain;charset=utf-8", both},
        {"unknown target refused", oneIdentifier, "image/png", "", {}},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.text << QString::fromLatin1(row.target)
                                << QString::fromLatin1(row.type) << row.bytes;
}

void ClipboardX11Test::offersTheTextUnderEachName()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    const Ran copy = Copy(text);
    QVERIFY2(copy.exitCode == 0, Describe(copy));

    // Asks through xclip first for the bytes and exit code, then through our reader below for the
    // property type and format, which xclip does not show.
    const Ran paste = Paste(target);
    QVERIFY2(paste.ended, Describe(paste));
    if (type.isEmpty()) {
        // A refusal must make xclip fail; the message shows whatever it received anyway.
        QVERIFY2(paste.exitCode != 0, "xclip got: " + paste.out);
    } else {
        QVERIFY2(paste.exitCode == 0, Describe(paste));
        QCOMPARE(paste.out, bytes);
    }

    XcbClient &x = *reader_;
    // Converts into _TEST_PROPERTY on the reader's own window; got.refused is expected exactly
    // when the row names no type.
    const auto got =
        x.Convert(x.Atom("CLIPBOARD"), x.Atom(target.toStdString()), x.Atom("_TEST_PROPERTY"));
    QCOMPARE(got.refused, type.isEmpty());
    if (!got.refused) {
        QCOMPARE(QString::fromStdString(x.AtomName(got.type)), type);
        // Text is always answered in 8-bit format, one byte per item.
        QCOMPARE(got.format, 8);
        QCOMPARE(QByteArray::fromStdString(got.bytes), bytes);
    }
}

void ClipboardX11Test::listsWhatItOffers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QStringList>("notOffered");
    // Names offered for any text: the protocol targets, plus the UTF-8 forms, which can hold every
    // character.
    const QStringList always{"TARGETS",
                             "MULTIPLE",
                             "TIMESTAMP",
                             "SAVE_TARGETS",
                             "UTF8_STRING",
                             "TEXT",
                             "text/plain;charset=utf-8"};
    // STRING is listed only when Latin-1 can hold the text, and text/plain only when the text is
    // ASCII.
    QTest::newRow("ASCII") << oneIdentifier << always + QStringList{"STRING", "text/plain"}
                           << QStringList{};
    QTest::newRow("Latin-1") << latin1Text << always + QStringList{"STRING"}
                             << QStringList{"text/plain"};
    QTest::newRow("beyond Latin-1")
        << beyondLatin1 << always << QStringList{"STRING", "text/plain"};
}

void ClipboardX11Test::listsWhatItOffers()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, notOffered);
    QVERIFY(CopyAndFindServer(text) != 0);
    const Ran paste = Paste("TARGETS");
    QVERIFY2(paste.exitCode == 0, Describe(paste));
    // xclip prints the target names one per line; SkipEmptyParts drops the empty piece after the
    // final newline.
    const QStringList listed = QString::fromUtf8(paste.out).split('\n', Qt::SkipEmptyParts);
    for (const QString &name : offered)
        QVERIFY2(listed.contains(name), qPrintable(name + " missing from " + listed.join(' ')));
    for (const QString &name : notOffered)
        QVERIFY2(!listed.contains(name), qPrintable(name + " listed but not served"));
    // Everything listed is served (or a target of the protocol itself).
    XcbClient &x = *reader_;
    for (const QString &name : listed) {
        // MULTIPLE needs a property of pairs set by the requester, and SAVE_TARGETS is a request
        // meant for a clipboard manager. Neither is a plain conversion, so the loop skips both.
        if (name == "MULTIPLE" || name == "SAVE_TARGETS")
            continue;
        const auto got =
            x.Convert(x.Atom("CLIPBOARD"), x.Atom(name.toStdString()), x.Atom("_TEST_PROPERTY"));
        QVERIFY2(!got.refused, qPrintable(name + " listed but refused"));
    }
}

void ClipboardX11Test::answersSeveralTargetsAtOnce()
{
    QVERIFY(CopyAndFindServer(beyondLatin1) != 0);
    XcbClient &x = *reader_;
    // Properties on the reader's window: three where answers should land, and one holding the list
    // of requests.
    const xcb_atom_t first = x.Atom("_TEST_FIRST"), second = x.Atom("_TEST_SECOND"),
                     third = x.Atom("_TEST_THIRD"), pairs = x.Atom("_TEST_PAIRS");
    // UTF8_STRING is there, STRING cannot hold the text, image/png is not offered.
    const xcb_atom_t asked[] = {x.Atom("UTF8_STRING"), first, XCB_ATOM_STRING, second,
                                x.Atom("image/png"),   third};
    // Three (target, property) pairs as 32-bit atoms, in the ATOM_PAIR form that MULTIPLE reads.
    x.SetProperty(pairs, x.Atom("ATOM_PAIR"), 32, asked, std::size(asked));
    const auto answer = x.Convert(x.Atom("CLIPBOARD"), x.Atom("MULTIPLE"), pairs);
    QVERIFY(!answer.refused);
    QCOMPARE(QString::fromStdString(x.AtomName(answer.type)), QString("ATOM_PAIR"));
    // The owner writes the pair list back at the same size, changed only where a pair could not be
    // answered.
    QCOMPARE(answer.bytes.size(), sizeof asked);
    const auto *answered = reinterpret_cast<const xcb_atom_t *>(answer.bytes.data());
    // A pair that cannot be answered gets None as its property. Here that is the STRING pair (the
    // text is beyond Latin-1) and the image/png pair. Only UTF8_STRING keeps its property.
    const xcb_atom_t expected[] = {asked[0], first, asked[2], XCB_NONE, asked[4], XCB_NONE};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        QCOMPARE(answered[i], expected[i]);
    // The first property holds the text; the second was never written, so reading it is refused.
    QCOMPARE(QByteArray::fromStdString(x.Read(first).bytes), beyondLatin1);
    QVERIFY(x.Read(second).refused);
}

void ClipboardX11Test::answersWhenItTookTheClipboard()
{
    XcbClient &x = *reader_;
    // Server times taken before and after the copy bracket the moment it took ownership.
    const xcb_timestamp_t before = x.ServerTime();
    QVERIFY(CopyAndFindServer(oneIdentifier) != 0);
    const xcb_timestamp_t after = x.ServerTime();
    const xcb_atom_t clipboard = x.Atom("CLIPBOARD"), property = x.Atom("_TEST_PROPERTY");

    // TIMESTAMP: the server time at which it became the owner.
    const auto stamp = x.Convert(clipboard, x.Atom("TIMESTAMP"), property);
    QVERIFY(!stamp.refused);
    QCOMPARE(QString::fromStdString(x.AtomName(stamp.type)), QString("INTEGER"));
    QCOMPARE(stamp.bytes.size(), std::size_t(4));
    // The 4 bytes of the INTEGER answer, read as one 32-bit server time.
    const auto taken = *reinterpret_cast<const uint32_t *>(stamp.bytes.data());
    QVERIFY2(taken >= before && taken <= after,
             qPrintable(QString("%1 not in [%2, %3]").arg(taken).arg(before).arg(after)));

    // A request stamped before that time was meant for an earlier owner: refused.
    QVERIFY(x.Convert(clipboard, x.Atom("UTF8_STRING"), property, before).refused);
    // A request stamped at a time no earlier than the ownership is answered.
    QVERIFY(!x.Convert(clipboard, x.Atom("UTF8_STRING"), property, after).refused);
    // A reader that names no property gets the data in the property named like the target.
    const xcb_atom_t utf8 = x.Atom("UTF8_STRING");
    // Sent without the Convert helper so that the property can be None: the older form of request,
    // which the owner must answer using the target atom as the property.
    xcb_convert_selection(x.connection(), x.window(), clipboard, utf8, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(x.connection());
    // Waits up to 10 seconds for the SelectionNotify; notify is empty on timeout, which the next
    // check catches.
    auto notify =
        x.WaitFor([](const xcb_generic_event_t &e) { return EventType(e) == XCB_SELECTION_NOTIFY; },
                  std::chrono::seconds(10));
    QVERIFY(notify);
    // The notify names the property the owner wrote; it must be the target atom itself.
    QCOMPARE(reinterpret_cast<xcb_selection_notify_event_t *>(notify.get())->property, utf8);
    QCOMPARE(QByteArray::fromStdString(x.Read(utf8).bytes), oneIdentifier);
}

void ClipboardX11Test::largeTextComesInPieces_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("UTF8_STRING") << "UTF8_STRING";
    QTest::newRow("STRING") << "STRING";
}

void ClipboardX11Test::largeTextComesInPieces()
{
    QFETCH(QString, target);
    // 150,000 numbered identifiers' lines: about 5.9 MB, more than one request may carry.
    QByteArray text;
    // For example, i = 255 gives "000000FF" and the line
    // "{000000FF-4F89-11D3-9A0C-0305E82C3301}\n", 39 bytes long. 150,000 such lines make 5,850,000
    // bytes.
    for (int i = 0; i < 150000; ++i)
        text += "{" + QByteArray::number(i, 16).rightJustified(8, '0').toUpper() +
                "-4F89-11D3-9A0C-0305E82C3301}\n";
    QTemporaryDir dir;
    QFile file(dir.filePath("text"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    // The text goes through --file, because a single command-line argument of this size is beyond
    // what Linux allows.
    const Ran copy = RunProgram({CopyProgram(), "--file", file.fileName()}, Environment());
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QVERIFY(copy.out == text);

    const Ran paste = Paste(target);
    QVERIFY2(paste.exitCode == 0, Describe(paste));
    // Sizes are compared first, so a short transfer shows up as two numbers before the byte
    // comparison.
    QCOMPARE(paste.out.size(), text.size());
    QVERIFY(paste.out == text);

    XcbClient &x = *reader_;
    const auto got =
        x.Convert(x.Atom("CLIPBOARD"), x.Atom(target.toStdString()), x.Atom("_TEST_PROPERTY"));
    // Our reader must have received the text in pieces (INCR), and the type it ends with is the
    // requested target.
    QVERIFY(got.incremental);
    QCOMPARE(QString::fromStdString(x.AtomName(got.type)), target);
    QVERIFY(QByteArray::fromStdString(got.bytes) == text);
}

void ClipboardX11Test::callerIsFreeAtOnce()
{
    // Standard output is a pipe the test reads to its end, as $(...) does: the copy returns
    // and the pipe ends while the background process goes on serving.
    const pid_t server = CopyAndFindServer(oneIdentifier);
    QVERIFY(server != 0);

    // Process details of the background server: its session, controlling terminal and parent.
    const auto stat = StatOf(server);
    QVERIFY(stat);
    // Its session id equals its own pid, so it leads a new session.
    QCOMPARE(stat->session, server);     // a session of its own...
    QCOMPARE(stat->terminal, 0);         // ... without a terminal
    QVERIFY(stat->parent != ::getpid()); // nobody's child to reap but init's
    // Its working directory is the root, so it does not keep its caller's directory in use.
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(server)), QString("/"));
    // Its standard streams are /dev/null and nothing else of its caller's is open.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(server));
    // Files | System is what lists the descriptor entries under /proc/<pid>/fd.
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        char link[256] = {};
        const ssize_t n =
            ::readlink(fds.filePath(fd).toLocal8Bit().constData(), link, sizeof link - 1);
        // readlink does not add a terminating NUL; n is used as the length, and a failure (n < 0)
        // gives an empty target.
        const QString target = QString::fromLocal8Bit(link, n > 0 ? n : 0);
        if (fd.toInt() <= 2)
            QCOMPARE(target, QString("/dev/null"));
        else // its connection to the display
            QVERIFY2(target.startsWith("socket:"), qPrintable(fd + " -> " + target));
    }
    // A hang-up (the terminal of its caller closing) does not end it.
    QVERIFY(::kill(server, SIGHUP) == 0);
    const Ran paste = Paste();
    QCOMPARE(paste.out, oneIdentifier);
    QVERIFY(IsAlive(server));
}

void ClipboardX11Test::endsWhenAnotherProgramCopies()
{
    const pid_t server = CopyAndFindServer(oneIdentifier);
    QVERIFY(server != 0);
    // xclip keeps serving in the background until its one paste.
    const Ran other = RunProgram({"xclip", "-i", "-selection", "clipboard", "-loops", "1"},
                                 Environment(), "theirs", false);
    QVERIFY2(other.ended && other.exitCode == 0, Describe(other));
    // Pastes repeatedly until xclip has taken over. The negated string literal is false, so the
    // check fails only when the wait does, and the text appears in the failure output.
    QVERIFY(WaitUntil([&] { return Paste().out == "theirs"; }, 5000) ||
            !"the other program never got the clipboard");
    // Our process must notice it lost the clipboard and exit within replacedDeadlineMs.
    QVERIFY2(WaitUntil([&] { return !IsAlive(server); }, replacedDeadlineMs),
             "our background process outlived the copy of another program by a second");
    // No process of ours may be left on the display.
    QVERIFY(ServersOn(display_).isEmpty());
}

void ClipboardX11Test::secondCopyReplacesTheFirst()
{
    const pid_t first = CopyAndFindServer("first");
    QVERIFY(first != 0);
    const Ran second = Copy("second");
    QVERIFY2(second.exitCode == 0, Describe(second));
    QCOMPARE(Paste().out, QByteArray("second"));
    // The first copy's process must notice the second copy took over and exit within the same
    // deadline.
    QVERIFY2(WaitUntil([&] { return !IsAlive(first); }, replacedDeadlineMs),
             "the first copy's process outlived the second copy by a second");
    const QList<pid_t> servers = ServersOn(display_);
    QCOMPARE(servers.size(), 1);
    // The one server left must be the second copy's.
    QVERIFY(servers.front() != first);
}

void ClipboardX11Test::clipboardManagerKeepsTheText_data()
{
    QTest::addColumn<QStringList>("managerArgs");
    QTest::addColumn<QByteArray>("managerSays");
    QTest::addColumn<bool>("weStay");
    // managerSays is the line the manager prints after handling our save request; weStay says
    // whether our process should still be serving afterwards.
    QTest::newRow("manager saves: we end") << QStringList{} << QByteArray("saved") << false;
    QTest::newRow("manager refuses: we serve on")
        << QStringList{"--refuse"} << QByteArray("refused") << true;
}

void ClipboardX11Test::clipboardManagerKeepsTheText()
{
    QFETCH(QStringList, managerArgs);
    QFETCH(QByteArray, managerSays);
    QFETCH(bool, weStay);
    QProcess manager;
    manager.setChildProcessModifier(DieWithParent);
    QProcessEnvironment env;
    // QProcess takes a QProcessEnvironment, so each "NAME=value" entry is split at its first '='.
    // section('=', 1) keeps any later '=' inside the value.
    for (const QString &entry : Environment())
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    manager.setProcessEnvironment(env);
    // The manager's standard error goes straight to the test output; only its standard output is
    // read here.
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral(STAMPWELL_CLIPBOARD_MANAGER), managerArgs);
    QByteArray said;
    // Polls the manager's output 20 ms at a time until the line appears, the manager exits, or
    // managerDeadlineMs passes. The result checks the line again, since an exit also ends the
    // wait. said accumulates across calls.
    const auto managerSaid = [&](const QByteArray &line) {
        return WaitUntil(
                   [&] {
                       manager.waitForReadyRead(20);
                       said += manager.readAllStandardOutput();
                       return said.split('\n').contains(line) ||
                              manager.state() == QProcess::NotRunning;
                   },
                   managerDeadlineMs) &&
               said.split('\n').contains(line);
    };
    // The copy is started only after the manager has printed "ready".
    QVERIFY2(managerSaid("ready"), said.constData());

    const Ran copy = Copy(severalIdentifiers);
    QVERIFY2(copy.exitCode == 0 && copy.outputEnded, Describe(copy));
    QVERIFY2(managerSaid(managerSays), said.constData());
    if (weStay) {
        QCOMPARE(ServersOn(display_).size(), 1);
    } else {
        // Once the manager has saved the text, our process must end and leave the clipboard to the
        // manager.
        QVERIFY2(WaitUntil([&] { return ServersOn(display_).isEmpty(); }, managerDeadlineMs),
                 "our process stayed after the manager had saved the text");
    }
    const Ran paste = Paste();
    QCOMPARE(paste.out, severalIdentifiers);
    // Served by whoever holds it now, under the names the manager saved.
    const Ran targets = Paste("TARGETS");
    // Whoever holds the clipboard now must still offer UTF8_STRING.
    QVERIFY(targets.out.split('\n').contains("UTF8_STRING"));
    if (weStay)
        QCOMPARE(ServersOn(display_).size(), 1); // the refusal did not end us
    // Killed here, so the manager does not keep the clipboard into the next test.
    manager.kill();
    manager.waitForFinished(5000);
}

void ClipboardX11Test::noClipboardToReach_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("message");
    // The message starts with the copy program's file name.
    const QByteArray nothing = QFileInfo(CopyProgram()).fileName().toUtf8() +
                               ": no clipboard to reach: neither an X display nor a "
                               "Wayland compositor with data-control";
    // Unset and empty variables must give the same message.
    QTest::newRow("neither variable") << QStringList{} << QByteArray(nothing + '\n');
    QTest::newRow("both empty") << QStringList{"DISPLAY=", "WAYLAND_DISPLAY="}
                                << QByteArray(nothing + '\n');
    // Display 4093 is not running (the test makes sure): the reason follows the message.
    QTest::newRow("X display not there")
        << QStringList{"DISPLAY=:4093"}
        << QByteArray(nothing + "; cannot open the X display ':4093'\n");
}

void ClipboardX11Test::noClipboardToReach()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, message);
    // /tmp/.X11-unix/X4093 is where display :4093 would have its socket, so its absence shows that
    // no server answers there.
    QVERIFY(!QFile::exists("/tmp/.X11-unix/X4093"));
    // Built without Environment(), so only the row's variables name a display. PATH has no
    // fallback here.
    const QStringList env = QStringList{"PATH=" + qEnvironmentVariable("PATH"), "LANG=C.UTF-8"} +
                            PassedOnVariables(reports_.path()) + variables;
    const Ran copy = RunProgram({CopyProgram(), oneIdentifier}, env);
    QVERIFY2(copy.ended && copy.outputEnded, Describe(copy));
    // A failure to reach any clipboard exits with 1, writes only the message to standard error,
    // and writes nothing to standard output.
    QCOMPARE(copy.exitCode, 1);
    QCOMPARE(copy.err, message);
    QCOMPARE(copy.out, QByteArray());
    // The failed copy must leave no background process behind.
    QVERIFY(ServersOn(":4093").isEmpty());
}

QTEST_GUILESS_MAIN(ClipboardX11Test)
#include "tst_clipboard_x11.moc"
