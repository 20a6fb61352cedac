// `stampwell --copy` as a user meets it, on a private X server (Xvfb): what it prints is what
// a paste gets, in every form; `id=$(stampwell --copy)` is free at once; the background
// process ends when another program copies, or leaves the text with a clipboard manager;
// without a clipboard it fails and leaves the clipboard be; --notify reaches a notification
// service on a private session bus.
#include "ProcessRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace clipboard_test;

const QString stampwell = QStringLiteral(STAMPWELL_PROGRAM);
const QString clipboardModule = QStringLiteral(STAMPWELL_CLIPBOARD_MODULE);

// How soon our background process must be gone once another program has the clipboard.
constexpr int replacedDeadlineMs = 1000;
constexpr int managerDeadlineMs = 10000;

} // namespace

class CopyProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void pasteIsWhatWasPrinted_data();
    void pasteIsWhatWasPrinted();
    void callerIsFreeAtOnce();
    void endsWhenAnotherProgramCopies();
    void clipboardManagerKeepsTheText();
    void noClipboardLeavesItBe_data();
    void noClipboardLeavesItBe();
    void missingModuleIsSaid();
    void closedStandardStreams_data();
    void closedStandardStreams();
    void largeCopyIsHeldOnce();
    void notifyReachesTheService_data();
    void notifyReachesTheService();

private:
    QStringList Environment(const QStringList &more = {}) const
    {
        return QStringList{"PATH=" + qEnvironmentVariable("PATH", "/usr/bin:/bin"), "LANG=C.UTF-8",
                           "DISPLAY=" + display_} +
               PassedOnVariables(reports_.path()) + more;
    }
    Ran Copy(const QStringList &args, const QStringList &env)
    {
        return RunProgram(QStringList{stampwell, "--copy"} + args, env);
    }
    Ran Paste() { return RunProgram({"xclip", "-o", "-selection", "clipboard"}, Environment()); }
    // Our background processes are forks of stampwell, each the leader of its own session.
    QList<pid_t> Servers() const { return ServersOn(display_, stampwell); }

    QTemporaryDir reports_;
    QProcess xvfb_;
    QString display_;
};

void CopyProgramTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("xclip").isEmpty(), "xclip is not installed");
    QVERIFY2(QFileInfo::exists(clipboardModule), qPrintable(clipboardModule));
    xvfb_.setChildProcessModifier(DieWithParent);
    xvfb_.start("Xvfb",
                {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"});
    QVERIFY2(xvfb_.waitForStarted(10000), qPrintable(xvfb_.errorString()));
    bool isNumber = false;
    const QByteArray announced = FirstLineOf(xvfb_);
    const int number = announced.toInt(&isNumber);
    QVERIFY2(isNumber, announced.constData());
    display_ = QStringLiteral(":%1").arg(number);
}

void CopyProgramTest::cleanup()
{
    for (const pid_t pid : Servers())
        ::kill(pid, SIGTERM);
    QVERIFY(WaitUntil([&] { return Servers().isEmpty(); }, 5000));
    // What a sanitizer found in any program of ours (the background process included).
    const QByteArray report = FirstSanitizerReport(reports_.path());
    QVERIFY2(report.isEmpty(), report.constData());
}

void CopyProgramTest::cleanupTestCase()
{
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

void CopyProgramTest::pasteIsWhatWasPrinted_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("lines");
    QTest::newRow("one identifier") << QStringList{} << 1;
    QTest::newRow("several") << QStringList{"-C", "3"} << 3;
    for (const char *form : {"registry", "plain", "hex", "urn", "c", "define"})
        QTest::addRow("-f %s", form) << QStringList{"-f", form} << 1;
    QTest::newRow("-f define --symbol, two")
        << QStringList{"-f", "define", "--symbol", "IID_X", "--count", "2"} << 2;
    QTest::newRow("--upper -f plain") << QStringList{"--upper", "-f", "plain"} << 1;
    QTest::newRow("-f registry --lower") << QStringList{"-f", "registry", "--lower"} << 1;
    QTest::newRow("-7 -C 2") << QStringList{"-7", "-C", "2"} << 2;
    QTest::newRow("-s name-based -f urn")
        << QStringList{"-s", "-n", "@dns", "-N", "example.org", "-f", "urn"} << 1;
}

void CopyProgramTest::pasteIsWhatWasPrinted()
{
    QFETCH(QStringList, args);
    QFETCH(int, lines);
    const Ran copy = Copy(args, Environment());
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QCOMPARE(copy.err, QByteArray());
    QCOMPARE(copy.out.count('\n'), lines);
    // One identifier is pasted without its line end; several as the lines were written.
    const QByteArray expected = lines == 1 ? copy.out.chopped(1) : copy.out;
    QCOMPARE(Paste().out, expected);
    QCOMPARE(Servers().size(), 1);
}

void CopyProgramTest::callerIsFreeAtOnce()
{
    // As `id=$(stampwell --copy)`: standard output is a pipe read to its end, which comes as
    // soon as the clipboard is ours, while the background process goes on serving.
    const Ran copy = Copy({}, Environment());
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    const QList<pid_t> servers = Servers();
    QCOMPARE(servers.size(), 1);
    const auto stat = StatOf(servers.front());
    QVERIFY(stat);
    QCOMPARE(stat->session, servers.front());
    QCOMPARE(stat->terminal, 0);
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(servers.front())),
             QString("/"));
    QCOMPARE(Paste().out, copy.out.chopped(1));
    QVERIFY(IsAlive(servers.front()));
}

void CopyProgramTest::endsWhenAnotherProgramCopies()
{
    const Ran first = Copy({}, Environment());
    QVERIFY2(first.exitCode == 0, Describe(first));
    const QList<pid_t> servers = Servers();
    QCOMPARE(servers.size(), 1);
    // A second copy of ours takes over: still one of ours serving, the new one.
    const Ran second = Copy({"-f", "hex"}, Environment());
    QVERIFY2(second.exitCode == 0, Describe(second));
    QVERIFY2(WaitUntil([&] { return !IsAlive(servers.front()); }, replacedDeadlineMs),
             "the first copy's process outlived the second copy by a second");
    QCOMPARE(Servers().size(), 1);
    QCOMPARE(Paste().out, second.out.chopped(1));
    // Another program's copy ends ours.
    const pid_t server = Servers().front();
    const Ran other = RunProgram({"xclip", "-i", "-selection", "clipboard", "-loops", "1"},
                                 Environment(), "theirs", false);
    QVERIFY2(other.ended && other.exitCode == 0, Describe(other));
    QVERIFY2(WaitUntil([&] { return Paste().out == "theirs"; }, 5000),
             "the other program never got the clipboard");
    QVERIFY2(WaitUntil([&] { return !IsAlive(server); }, replacedDeadlineMs),
             "our background process outlived the copy of another program by a second");
    QVERIFY(Servers().isEmpty());
}

void CopyProgramTest::clipboardManagerKeepsTheText()
{
    QProcess manager;
    manager.setChildProcessModifier(DieWithParent);
    QProcessEnvironment env;
    for (const QString &entry : Environment())
        env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    manager.setProcessEnvironment(env);
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral(STAMPWELL_CLIPBOARD_MANAGER), {});
    QCOMPARE(FirstLineOf(manager), QByteArray("ready"));

    const Ran copy = Copy({"-C", "2", "-f", "plain"}, Environment());
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QVERIFY2(WaitUntil([&] { return Servers().isEmpty(); }, managerDeadlineMs),
             "our process stayed after the manager had taken the text");
    QCOMPARE(Paste().out, copy.out);
    manager.kill();
    manager.waitForFinished(5000);
}

void CopyProgramTest::noClipboardLeavesItBe_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QByteArray>("message");
    const QByteArray nothing =
        "stampwell: no clipboard to reach: neither an X display nor a Wayland compositor with "
        "data-control";
    QTest::newRow("no display, no compositor") << QStringList{} << QByteArray(nothing + '\n');
    // Display 4093 is not running (the test makes sure).
    QTest::newRow("X display not there")
        << QStringList{"DISPLAY=:4093"}
        << QByteArray(nothing + "; cannot open the X display ':4093'\n");
    // What the environment holds is quoted as what the user typed is.
    QTest::newRow("X display with an escape sequence")
        << QStringList{"DISPLAY=:4093\x1b]0;x\x07"}
        << QByteArray(nothing + "; cannot open the X display $':4093\\033]0;x\\a'\n");
}

void CopyProgramTest::noClipboardLeavesItBe()
{
    QFETCH(QStringList, variables);
    QFETCH(QByteArray, message);
    QVERIFY(!QFile::exists("/tmp/.X11-unix/X4093"));
    const Ran before = Copy({"--nil"}, Environment());
    QVERIFY2(before.exitCode == 0, Describe(before));

    const QStringList env = QStringList{"PATH=" + qEnvironmentVariable("PATH"), "LANG=C.UTF-8"} +
                            PassedOnVariables(reports_.path()) + variables;
    const Ran copy = Copy({"-C", "2"}, env);
    QVERIFY2(copy.ended && copy.outputEnded, Describe(copy));
    QCOMPARE(copy.exitCode, 1);
    QCOMPARE(copy.err, message);
    QCOMPARE(copy.out.count('\n'), 2); // what was made is still written
    QVERIFY(ServersOn(":4093", stampwell).isEmpty());
    QCOMPARE(Paste().out, before.out.chopped(1));
}

// A stampwell without its module beside it (copied elsewhere, or a broken install) names the
// file it looked for, still writes what it made, and leaves the clipboard as it was.
void CopyProgramTest::missingModuleIsSaid()
{
    const Ran before = Copy({"--nil"}, Environment());
    QVERIFY2(before.exitCode == 0, Describe(before));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString alone = dir.filePath("bin/stampwell");
    QVERIFY(QDir(dir.path()).mkpath("bin"));
    QVERIFY(QFile::copy(stampwell, alone));

    const Ran copy = RunProgram({alone, "--copy", "-C", "2"}, Environment());
    QVERIFY2(copy.ended && copy.outputEnded, Describe(copy));
    QCOMPARE(copy.exitCode, 1);
    QVERIFY2(copy.err.startsWith("stampwell: cannot load the clipboard module '" +
                                 dir.path().toUtf8() + "/bin/"),
             copy.err);
    QVERIFY2(copy.err.contains(QFileInfo(clipboardModule).fileName().toUtf8()), copy.err);
    QCOMPARE(copy.err.count('\n'), 1);
    QCOMPARE(copy.out.count('\n'), 2);
    QCOMPARE(Paste().out, before.out.chopped(1));
}

void CopyProgramTest::closedStandardStreams_data()
{
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QByteArray>("err"); // when standard error is open
    // The output cannot be written: a write error, as without --copy, and the clipboard is
    // left as it was (the text's memory file must not take the closed descriptor's number).
    QTest::newRow("output closed")
        << QList<int>{1} << false << QByteArray("stampwell: write error: Bad file descriptor\n");
    QTest::newRow("all three closed") << QList<int>{0, 1, 2} << false << QByteArray();
    // Nothing that was closed is needed: the copy is made and says so by its status (the
    // background process's report must not land on a closed descriptor's number).
    QTest::newRow("input and error closed") << QList<int>{0, 2} << true << QByteArray();
    QTest::newRow("input closed") << QList<int>{0} << true << QByteArray();
    QTest::newRow("error closed") << QList<int>{2} << true << QByteArray();
}

// Started as `stampwell --copy >&-` or `stampwell --copy 0<&- 2>&-` are, without a shell: the
// run ends in time, and its status says whether the clipboard holds the text.
void CopyProgramTest::closedStandardStreams()
{
    QFETCH(QList<int>, closed);
    QFETCH(bool, copied);
    QFETCH(QByteArray, err);
    const Ran before = Copy({"--nil"}, Environment());
    QVERIFY2(before.exitCode == 0, Describe(before));
    const QList<pid_t> servers = Servers();
    QCOMPARE(servers.size(), 1);

    const Ran copy = RunProgram({stampwell, "--copy", "-f", "plain"}, Environment(), {}, true,
                                runDeadlineMs, closed);
    QVERIFY2(copy.ended && copy.outputEnded, Describe(copy));
    QCOMPARE(copy.exitCode, copied ? 0 : 1);
    if (!closed.contains(2))
        QCOMPARE(copy.err, err);
    if (!copied) {
        QCOMPARE(Paste().out, before.out.chopped(1));
        QCOMPARE(Servers(), servers);
        return;
    }
    const QByteArray pasted = Paste().out;
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                    "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                    "[0-9a-f]{12}"))
                 .match(QString::fromLatin1(pasted))
                 .hasMatch(),
             pasted.constData());
    if (!closed.contains(1))
        QCOMPARE(pasted + '\n', copy.out);
    QVERIFY(WaitUntil([&] { return !IsAlive(servers.front()); }, replacedDeadlineMs));
}

// The background process serving a large copy holds its text once: not a copy for each
// target, nor one of what the caller had already written into memory.
void CopyProgramTest::largeCopyIsHeldOnce()
{
    const Ran copy = Copy({"-C", "1000000", "-f", "registry"}, Environment());
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QCOMPARE(copy.out.size(), 39'000'000);
    const QList<pid_t> servers = Servers();
    QCOMPARE(servers.size(), 1);
    // A paste reads all of it: every page of the text has been touched by then.
    QVERIFY(Paste().out == copy.out);
    const qint64 peakKiB = PeakMemoryKiB(servers.front());
    QVERIFY(peakKiB > 0);
#ifdef SANITIZED_PROGRAM
    QSKIP("the sanitizers' own memory hides what the text takes");
#else
    // The text is 38,086 KiB; the process was 154 MB at its peak when it held it three times.
    const qint64 textKiB = copy.out.size() / 1024;
    QVERIFY2(
        peakKiB < textKiB + textKiB / 4 + 8 * 1024,
        qPrintable(QStringLiteral("peak %1 KiB for %2 KiB of text").arg(peakKiB).arg(textKiB)));
#endif
}

void CopyProgramTest::notifyReachesTheService_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("more"); // after the first line, in the body
    QTest::newRow("one identifier, define")
        << QStringList{"-f", "define"} << "New identifier copied" << QString();
    QTest::newRow("two") << QStringList{"-C", "2", "-f", "plain"} << "New identifiers copied"
                         << " and 1 more";
    // Not 37 MB of body: the first identifier and how many more.
    QTest::newRow("a million") << QStringList{"-C", "1000000", "-f", "plain"}
                               << "New identifiers copied"
                               << " and 999,999 more";
}

void CopyProgramTest::notifyReachesTheService()
{
    QFETCH(QStringList, args);
    QFETCH(QString, summary);
    QFETCH(QString, more);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess bus;
    bus.setChildProcessModifier(DieWithParent);
    bus.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                              "--address=unix:dir=" + dir.path()});
    const QByteArray address = FirstLineOf(bus);
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not announce its address");
    QProcess service;
    service.setChildProcessModifier(DieWithParent);
    QProcessEnvironment serviceEnv = QProcessEnvironment::systemEnvironment();
    serviceEnv.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address));
    service.setProcessEnvironment(serviceEnv);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString log = dir.filePath("received.jsonl");
    service.start(STAMPWELL_PYTHON, {STAMPWELL_NOTIFICATION_SERVICE, log, "body-markup"});
    QCOMPARE(FirstLineOf(service), QByteArray("ready"));

    const Ran copy = Copy(QStringList{"--notify"} + args,
                          Environment({"DBUS_SESSION_BUS_ADDRESS=" + QString::fromUtf8(address)}));
    QVERIFY2(copy.ended && copy.outputEnded && copy.exitCode == 0, Describe(copy));
    QFile received(log);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QList<QByteArray> calls = received.readAll().split('\n');
    calls.removeAll(QByteArray());
    QCOMPARE(calls.size(), 1);
    const QJsonObject call = QJsonDocument::fromJson(calls.front()).object();
    QCOMPARE(call["summary"].toString(), summary);
    // The first line copied, its "<<name>>" escaped for a service that reads markup.
    QString shown = QString::fromUtf8(copy.out.left(copy.out.indexOf('\n')));
    shown.replace("<", "&lt;").replace(">", "&gt;");
    QCOMPARE(call["body"].toString(), shown + more);
    QCOMPARE(call["icon"].toString(), QString(STAMPWELL_APP_ID));
    QCOMPARE(call["hints"].toObject()["desktop-entry"].toString(), QString(STAMPWELL_APP_ID));
    QVERIFY(Paste().out == (more.isEmpty() ? copy.out.chopped(1) : copy.out));
    service.kill();
    service.waitForFinished(3000);
    bus.kill();
    bus.waitForFinished(3000);
}

QTEST_GUILESS_MAIN(CopyProgramTest)
#include "tst_copy_program.moc"
