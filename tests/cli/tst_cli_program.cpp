// The real executable's command line as a script meets it: every option and every kind of bad
// input in one table (exit status, standard output, standard error), a full disk, a reader
// that goes away, and version 7 order and timestamps. No display is offered to any run.
#include "IdentifierPattern.h"

#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString program = QStringLiteral(STAMPWELL_PROGRAM);
const QByteArray tryHelp = "Try '" EXPECTED_NAME " --help' for more information.\n";

// The plain form, lower case, as a regular expression.
const QString plain4 = PlainIdentifierPattern(u'4', HexCase::Lower);

// A run with no display of any kind: the command line must not need one.
QProcessEnvironment Headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Run {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
};

Run RunProgram(const QStringList &args, const QString &stdoutFile = {})
{
    QProcess process;
    process.setProcessEnvironment(Headless());
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    process.start(program, args);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Lines of count identifiers matching one pattern.
QString Lines(const QString &line, int count)
{
    return QStringLiteral("(%1\n){%2}").arg(line).arg(count);
}

QByteArray BadInput(const char *message)
{
    return QByteArray(EXPECTED_NAME ": ") + message + "\n" + tryHelp;
}

} // namespace

class TestCliProgram : public QObject {
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void badInput_data();
    void badInput();
    void fullDiskIsReported_data();
    void fullDiskIsReported();
    void readerGoingAwayEndsTheRunQuietly();
    void version4IdentifiersAreDistinct();
    void version7IncreaseAndCarryTheTime();
};

void TestCliProgram::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // the whole of standard output, as a pattern

    QTest::newRow("-n 1") << QStringList{"-n", "1"} << Lines(IdentifierPattern, 1);
    QTest::newRow("--count 3") << QStringList{"--count", "3"} << Lines(IdentifierPattern, 3);
    QTest::newRow("--count=2") << QStringList{"--count=2"} << Lines(IdentifierPattern, 2);
    QTest::newRow("-n0 writes nothing") << QStringList{"-n0"} << QString();
    QTest::newRow("--format alone writes one")
        << QStringList{"--format", "plain"} << Lines(plain4, 1);
    QTest::newRow("-fplain -n 2") << QStringList{"-fplain", "-n", "2"} << Lines(plain4, 2);
    QTest::newRow("--format=hex --upper") << QStringList{"--format=hex", "--upper"}
                                          << Lines("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}", 1);
    QTest::newRow("-f urn") << QStringList{"-f", "urn"} << Lines("urn:uuid:" + plain4, 1);
    QTest::newRow("-f c -n 2")
        << QStringList{"-f", "c", "-n", "2"}
        << Lines(R"(\{ 0x[0-9a-f]{8}, 0x[0-9a-f]{4}, 0x4[0-9a-f]{3}, \{ 0x[89ab][0-9a-f])"
                 R"((, 0x[0-9a-f]{2}){7} \} \})",
                 2);
    QTest::newRow("-f define")
        << QStringList{"-f", "define"}
        << Lines(R"(DEFINE_GUID\(<<name>>, 0x[0-9a-f]{8}, 0x[0-9a-f]{4}, 0x4[0-9a-f]{3}, )"
                 R"(0x[89ab][0-9a-f](, 0x[0-9a-f]{2}){7}\);)",
                 1);
    QTest::newRow("-f define --name --upper")
        << QStringList{"-f", "define", "--name", "CLSID_Stamp", "--upper"}
        << Lines(R"(DEFINE_GUID\(CLSID_Stamp, 0x[0-9A-F]{8}, 0x[0-9A-F]{4}, 0x4[0-9A-F]{3}, )"
                 R"(0x[89AB][0-9A-F](, 0x[0-9A-F]{2}){7}\);)",
                 1);
    QTest::newRow("--name alone writes one registry form")
        << QStringList{"--name", "x"} << Lines(IdentifierPattern, 1);
    QTest::newRow("--lower") << QStringList{"--lower"} << Lines("\\{" + plain4 + "\\}", 1);
    QTest::newRow("--v7") << QStringList{"--v7"}
                          << Lines("\\{" + PlainIdentifierPattern(u'7', HexCase::Upper) + "\\}", 1);
    QTest::newRow("last --format wins")
        << QStringList{"-f", "c", "-f", "plain"} << Lines(plain4, 1);
    QTest::newRow("--version") << QStringList{"--version"}
                               << QRegularExpression::escape(EXPECTED_NAME " " EXPECTED_VERSION
                                                                           "\n" EXPECTED_COPYRIGHT
                                                                           "\n");
    QTest::newRow("-V") << QStringList{"-V"}
                        << QRegularExpression::escape(EXPECTED_NAME " " EXPECTED_VERSION
                                                                    "\n" EXPECTED_COPYRIGHT "\n");
    // The usage names every option and every form.
    QString usage = "Usage: " EXPECTED_NAME " \\[OPTION\\]";
    for (const char *mention :
         {"-n, --count N", "-f, --format NAME", "registry ", "plain ", "hex ", "urn ", "c ",
          "define ", "--upper", "--lower", "--name NAME", "--v7", "-h, --help", "-V, --version"})
        usage += "[\\s\\S]*" + QRegularExpression::escape(mention);
    QTest::newRow("--help") << QStringList{"--help"} << usage + "[\\s\\S]*";
    QTest::newRow("-h") << QStringList{"-h"} << usage + "[\\s\\S]*";
}

void TestCliProgram::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const Run run = RunProgram(args);
    QVERIFY(!run.crashed);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(out));
    QVERIFY(pattern.isValid());
    QVERIFY2(pattern.match(QString::fromUtf8(run.out)).hasMatch(), run.out.constData());
}

void TestCliProgram::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("err");

    QTest::newRow("unknown long option")
        << QStringList{"--bogus"} << BadInput("unrecognized option '--bogus'");
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << BadInput("unrecognized option '-x'");
    QTest::newRow("short flag with more letters")
        << QStringList{"-hV"} << BadInput("unrecognized option '-hV'");
    QTest::newRow("argument that is no option")
        << QStringList{"ids.txt"} << BadInput("unexpected argument 'ids.txt'");
    QTest::newRow("--count without value")
        << QStringList{"--count"} << BadInput("option '--count' requires a value");
    QTest::newRow("-n without value")
        << QStringList{"-n"} << BadInput("option '--count' requires a value");
    QTest::newRow("negative count")
        << QStringList{"--count", "-5"} << BadInput("invalid count '-5': must not be negative");
    QTest::newRow("count not a number")
        << QStringList{"-n", "ten"} << BadInput("invalid count 'ten': not a number");
    QTest::newRow("count with a tail")
        << QStringList{"-n", "10k"} << BadInput("invalid count '10k': not a number");
    QTest::newRow("count with a sign")
        << QStringList{"-n", "+5"} << BadInput("invalid count '+5': not a number");
    QTest::newRow("empty count") << QStringList{"--count="}
                                 << BadInput("invalid count '': not a number");
    QTest::newRow("count too large")
        << QStringList{"-n", "18446744073709551616"}
        << BadInput("invalid count '18446744073709551616': too large (at most "
                    "18446744073709551615)");
    QTest::newRow("unknown form")
        << QStringList{"--format", "xml"}
        << BadInput("unknown form 'xml' (one of: registry, plain, hex, urn, c, define)");
    QTest::newRow("form in capitals")
        << QStringList{"-f", "C"}
        << BadInput("unknown form 'C' (one of: registry, plain, hex, urn, c, define)");
    QTest::newRow("--format without value")
        << QStringList{"--format"} << BadInput("option '--format' requires a value");
    QTest::newRow("name not a C identifier")
        << QStringList{"-f", "define", "--name", "9lives"}
        << BadInput("invalid name '9lives': not a C identifier");
    QTest::newRow("empty name") << QStringList{"--name="}
                                << BadInput("invalid name '': not a C identifier");
    QTest::newRow("--upper with --lower")
        << QStringList{"--upper", "--lower"}
        << BadInput("--upper and --lower cannot be used together");
    QTest::newRow("value for a flag")
        << QStringList{"--v7=yes"} << BadInput("option '--v7' doesn't allow a value");
    QTest::newRow("window option after ours")
        << QStringList{"--count", "2", "-platform", "offscreen"}
        << BadInput("the window's option '-platform' cannot be combined with the command "
                    "line's options");
    QTest::newRow("window option before ours")
        << QStringList{"-style=Windows", "--help"}
        << BadInput("the window's option '-style' cannot be combined with the command line's "
                    "options");
    QTest::newRow("window option and a stray argument")
        << QStringList{"-platform", "offscreen", "extra"}
        << BadInput("unexpected argument 'extra'");
}

void TestCliProgram::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, err);
    const Run run = RunProgram(args);
    QVERIFY(!run.crashed);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.exitCode, 2);
}

void TestCliProgram::fullDiskIsReported_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("identifiers") << QStringList{"--count", "100000"};
    QTest::newRow("one identifier") << QStringList{"--v7"};
    QTest::newRow("help") << QStringList{"--help"};
}

void TestCliProgram::fullDiskIsReported()
{
    QFETCH(QStringList, args);
    const Run run = RunProgram(args, "/dev/full");
    QVERIFY(!run.crashed);
    QCOMPARE(run.err, QByteArray(EXPECTED_NAME ": write error: No space left on device\n"));
    QCOMPARE(run.exitCode, 1);
}

void TestCliProgram::readerGoingAwayEndsTheRunQuietly()
{
    // As in `NuveltStampwell --count 9223372036854775807 | head -n 1`: the reader takes a line
    // and goes; the run must end at once, with nothing said.
    int out[2], err[2];
    QCOMPARE(pipe2(out, O_CLOEXEC), 0);
    QCOMPARE(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE); // as a shell leaves it, whatever this test process does
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const QByteArray path = program.toLocal8Bit();
    char *const argv[] = {const_cast<char *>(path.constData()), const_cast<char *>("--count"),
                          const_cast<char *>("9223372036854775807"), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    close(err[1]);
    QCOMPARE(spawned, 0);

    char line[39];
    QCOMPARE(read(out[0], line, sizeof line), ssize_t(sizeof line));
    close(out[0]);

    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < 10000)
        QTest::qSleep(10);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the run went on after its reader had gone");
    }
    char said[256];
    const ssize_t saidLength = read(err[0], said, sizeof said);
    close(err[0]);
    QCOMPARE(saidLength, ssize_t(0));
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE,
             qPrintable(QString("status %1").arg(status)));
}

void TestCliProgram::version4IdentifiersAreDistinct()
{
    const int count = 200000; // several blocks of output and of random bytes
    const Run run = RunProgram({"--count", QString::number(count), "--format", "hex"});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), count + 1);
    QVERIFY(lines.last().isEmpty());
    QSet<QByteArray> distinct(lines.begin(), lines.end() - 1);
    QCOMPARE(distinct.size(), count);
    for (const QByteArray &line : lines.first(count))
        QVERIFY2(line.size() == 32 && line[12] == '4' && QByteArray("89ab").contains(line[16]),
                 line.constData());
}

void TestCliProgram::version7IncreaseAndCarryTheTime()
{
    const int count = 300000; // many to a millisecond
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Run run = RunProgram({"--v7", "-n", QString::number(count), "-f", "plain"});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(run.exitCode, 0);
    QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), count + 1);
    lines.removeLast();
    qint64 previousStamp = before;
    int sameMillisecond = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray &line = lines[i];
        QVERIFY2(line.size() == 36 && line[14] == '7' && QByteArray("89ab").contains(line[19]),
                 line.constData());
        if (i > 0)
            QVERIFY2(lines[i - 1] < line, qPrintable(QString("line %1 does not increase").arg(i)));
        const qint64 stamp = (line.left(8) + line.mid(9, 4)).toLongLong(nullptr, 16);
        QVERIFY2(stamp >= previousStamp && stamp <= after, line.constData());
        sameMillisecond += stamp == previousStamp;
        previousStamp = stamp;
    }
    QVERIFY(sameMillisecond > 0); // the order held where the clock alone could not give it
}

QTEST_APPLESS_MAIN(TestCliProgram)
#include "tst_cli_program.moc"
