// Opening a URL: xdg-open gets it as one untouched argument, no shell in between, none of
// the caller's descriptors, and the caller neither waits for the launcher nor keeps a
// thread, a child or a zombie for it.
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Whether this process has a child, running or finished but not yet reaped. Looks
// without reaping (WNOWAIT), so it cannot stand in for the reaping under test.
bool HasChildren()
{
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void urlArrivesAsOneUnchangedArgument_data();
    void urlArrivesAsOneUnchangedArgument();
    void callerDoesNotWaitForTheLauncher();
    void hangingLaunchersCostTheCallerNothing();
    void launcherGetsNoneOfTheCallersDescriptors();
    void missingLauncher();
    void noUrlLaunchesNothing_data();
    void noUrlLaunchesNothing();

private:
    QString Path(const QString &name) const { return workDir.filePath(name); }
    int Lines(const QString &name) const;
    // The arguments the stand-in launcher received, or an empty list when it never ran.
    QStringList RecordedArguments() const;
    bool WaitForNoChildren();

    QTemporaryDir workDir;  // files the launcher writes, and the marker files
    QTemporaryDir binDir;   // the stand-in xdg-open
    QTemporaryDir emptyDir; // a PATH without any xdg-open
    QByteArray originalPath;
};

void TestShell::initTestCase()
{
    QVERIFY(workDir.isValid() && binDir.isValid() && emptyDir.isValid());
    QVERIFY(!HasChildren());
    originalPath = qgetenv("PATH");

    // Writes its argument count and arguments, each NUL-terminated, then stays running for
    // as long as the file "hold" exists (10 s at most), and leaves the file "ended". Each
    // one adds a line to "started" and, as it ends, to "finished".
    QFile launcher(binDir.filePath(QStringLiteral("xdg-open")));
    QVERIFY(launcher.open(QIODevice::WriteOnly));
    QByteArray script = R"(#!/bin/sh
echo $$ >> '@DIR@/started'
out='@DIR@/argv'
{ printf '%s\0' "$#"; for a in "$@"; do printf '%s\0' "$a"; done; } > "$out.tmp"
mv "$out.tmp" "$out"
if [ -n "$STAMPWELL_TEST_FD" ] && [ -e "/proc/$$/fd/$STAMPWELL_TEST_FD" ]; then
    : > '@DIR@/inherited'
fi
i=0
while [ -e '@DIR@/hold' ] && [ $i -lt 500 ]; do
    sleep 0.02; i=$((i + 1))
done
: > '@DIR@/ended'
echo $$ >> '@DIR@/finished'
)";
    launcher.write(script.replace("@DIR@", QFile::encodeName(workDir.path())));
    launcher.close();
    QVERIFY(launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestShell::init()
{
    QDir(workDir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(workDir.path()));
    qputenv("PATH", QFile::encodeName(binDir.path()) + ':' + originalPath);
}

void TestShell::cleanup()
{
    QFile::remove(Path(QStringLiteral("hold")));
    QVERIFY(WaitForNoChildren());
    // Launchers are nobody's children here: wait until every one started has ended, so
    // none writes into the next test's files.
    QTRY_COMPARE_WITH_TIMEOUT(Lines(QStringLiteral("finished")), Lines(QStringLiteral("started")),
                              10000);
    qputenv("PATH", originalPath);
}

QStringList TestShell::RecordedArguments() const
{
    QFile file(Path(QStringLiteral("argv")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> fields = file.readAll().split('\0');
    if (fields.isEmpty() || !fields.takeLast().isEmpty()) // text after the last NUL
        return {QStringLiteral("<malformed record>")};
    const int count = fields.isEmpty() ? -1 : fields.takeFirst().toInt();
    if (count != fields.size())
        return {QStringLiteral("<count %1 for %2 arguments>").arg(count).arg(fields.size())};
    QStringList arguments;
    for (const QByteArray &field : fields)
        arguments << QString::fromUtf8(field);
    return arguments;
}

int TestShell::Lines(const QString &name) const
{
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

bool TestShell::WaitForNoChildren()
{
    return QTest::qWaitFor([] { return !HasChildren(); }, 10000);
}

void TestShell::urlArrivesAsOneUnchangedArgument_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("markers"); // files that exist only if a shell ran the URL

    const QString dir = workDir.path();
    QTest::newRow("mail link") << QStringLiteral("mailto:stampwell@example.org") << QStringList{};
    QTest::newRow("spaces") << QStringLiteral("mailto:a@example.org?subject=Hello  there ")
                            << QStringList{};
    QTest::newRow("command substitution")
        << QStringLiteral("https://example.org/$(touch %1/dollar)").arg(dir)
        << QStringList{QStringLiteral("dollar")};
    QTest::newRow("backticks") << QStringLiteral("https://example.org/`touch %1/backtick`").arg(dir)
                               << QStringList{QStringLiteral("backtick")};
    QTest::newRow("separators")
        << QStringLiteral("x; touch %1/semicolon && touch %1/and | touch %1/pipe & touch %1/bg")
               .arg(dir)
        << QStringList{QStringLiteral("semicolon"), QStringLiteral("and"), QStringLiteral("pipe"),
                       QStringLiteral("bg")};
    QTest::newRow("quotes and escapes")
        << QStringLiteral("'\"; touch %1/quote; echo \"' \\ \\\" $HOME ${PATH} *").arg(dir)
        << QStringList{QStringLiteral("quote")};
    QTest::newRow("redirection and line break")
        << QStringLiteral("a > %1/redirect\ntouch %1/newline").arg(dir)
        << QStringList{QStringLiteral("redirect"), QStringLiteral("newline")};
    QTest::newRow("non-ASCII") << QStringLiteral("mailto:zo\u00eb@example.org") << QStringList{};
}

void TestShell::urlArrivesAsOneUnchangedArgument()
{
    QFETCH(QString, url);
    QFETCH(QStringList, markers);

    QVERIFY(ShellExecuteA(url.toUtf8().constData()));
    QTRY_COMPARE_WITH_TIMEOUT(RecordedArguments(), QStringList{url}, 10000);
    QVERIFY(!HasChildren());
    for (const QString &marker : markers)
        QVERIFY2(!QFile::exists(Path(marker)), qPrintable(marker + " was created"));
}

void TestShell::callerDoesNotWaitForTheLauncher()
{
    QFile hold(Path(QStringLiteral("hold")));
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();

    // Returns while the launcher is still running...
    QVERIFY(ShellExecuteA("mailto:stampwell@example.org"));
    QVERIFY2(!QFile::exists(Path(QStringLiteral("ended"))), "waited for the launcher to end");
    QTRY_COMPARE_WITH_TIMEOUT(RecordedArguments(), QStringList{"mailto:stampwell@example.org"},
                              10000);
    // ...and the launcher runs on, but not as the caller's child.
    QVERIFY(!HasChildren());
    QVERIFY(hold.remove());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path(QStringLiteral("ended"))), 10000);
}

void TestShell::hangingLaunchersCostTheCallerNothing()
{
    QFile hold(Path(QStringLiteral("hold")));
    QVERIFY(hold.open(QIODevice::WriteOnly));
    hold.close();
    const int threads = ThreadCount();
    for (int click = 0; click < 20; ++click)
        QVERIFY(ShellExecuteA("mailto:stampwell@example.org"));
    QTRY_COMPARE_WITH_TIMEOUT(Lines(QStringLiteral("started")), 20, 10000);
    QCOMPARE(Lines(QStringLiteral("finished")), 0); // all still hanging
    QCOMPARE(ThreadCount(), threads);
    QVERIFY(!HasChildren());
}

void TestShell::launcherGetsNoneOfTheCallersDescriptors()
{
    // A descriptor without close-on-exec, as a careless library might leave one.
    const int fd = ::open("/dev/null", O_RDONLY);
    QVERIFY(fd > 2);
    qputenv("STAMPWELL_TEST_FD", QByteArray::number(fd));
    QVERIFY(ShellExecuteA("mailto:stampwell@example.org"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path(QStringLiteral("argv"))), 10000);
    qunsetenv("STAMPWELL_TEST_FD");
    ::close(fd);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Path(QStringLiteral("ended"))), 10000);
    QVERIFY(!QFile::exists(Path(QStringLiteral("inherited"))));
}

void TestShell::missingLauncher()
{
    qputenv("PATH", QFile::encodeName(emptyDir.path()));
    QVERIFY(!ShellExecuteA("mailto:stampwell@example.org"));
    QVERIFY(!HasChildren());
}

void TestShell::noUrlLaunchesNothing_data()
{
    QTest::addColumn<bool>("null");
    QTest::newRow("null") << true;
    QTest::newRow("empty") << false;
}

void TestShell::noUrlLaunchesNothing()
{
    QFETCH(bool, null);
    QVERIFY(!ShellExecuteA(null ? nullptr : ""));
    QVERIFY(!HasChildren());
    QTest::qWait(200);
    QVERIFY(!QFile::exists(Path(QStringLiteral("argv"))));
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
