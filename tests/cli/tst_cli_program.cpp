// The real `stampwell` as a script meets it: every option and every kind of bad input in one
// table (exit status, standard output, standard error), the same bytes from NuveltStampwell,
// each version's bits and timestamp, identifiers read back in every form, hostile values in
// messages, a full disk, a reader that goes away, input far larger than memory wants, and no
// Qt in the executable. No display is offered to any run.
#include "IdentifierPattern.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program under test: the stampwell built with this test, or the one the environment names
// (STAMPWELL_TEST_PROGRAM, started through STAMPWELL_TEST_EMULATOR when that is set): so the
// same table checks stampwell.exe under Wine. What Windows does not have is skipped there.
const QString program = qEnvironmentVariable("STAMPWELL_TEST_PROGRAM", STAMPWELL_PROGRAM);
// Empty when the variable is unset; when set, StartProgram, ProgramArguments and readerGoingAway
// put it in front of the program's path, so the emulator is what is executed and the program is
// its first argument.
const QString emulator = qEnvironmentVariable("STAMPWELL_TEST_EMULATOR");
// Decided by the path's suffix alone; it turns on the SKIP_ON_WINDOWS skips, the CRLF handling in
// RunProgram and the message checks that accept Windows' own wording.
const bool windowsProgram = program.endsWith(".exe");
// The second name of the command line, built with the test; StartProgram never runs it through the
// emulator, because the emulator is used only when the path equals program.
const QString windowProgram = QStringLiteral(WINDOW_PROGRAM);
// Expands to a bare if with no braces, so it must stand as a statement of its own; QSKIP returns
// from the test function, so nothing after it runs on Windows.
#define SKIP_ON_WINDOWS(why)                                                                       \
    if (windowsProgram)                                                                            \
    QSKIP(why)
// The window is not built for Windows.
QList<QString> Programs()
{
    // Tests that loop over this run each row against both names on Linux, and against the one
    // executable when the program ends in .exe.
    return windowsProgram ? QList<QString>{program} : QList<QString>{program, windowProgram};
}
// The prefix of every message stampwell writes; BadInput builds its expected errors from it, and
// AsWindowProgram swaps it for windowName.
const QByteArray programName = "stampwell";
// EXPECTED_NAME comes from the build; it is what NuveltStampwell puts where stampwell puts
// programName, in messages and in usage.
const QByteArray windowName = EXPECTED_NAME;

// The identifier's digits in the registry and plain forms, as regular expressions.
const QString reg4 = IdentifierPattern;
// Used wherever a version 4 identifier in the default plain form is expected; for example,
// Lines(plain4, 3) matches exactly three such lines.
const QString plain4 = PlainIdentifierPattern(u'4', HexCase::Lower);

// A run with no display of any kind: the command line must not need one.
QProcessEnvironment Headless()
{
    // Starts from the whole environment so PATH and the emulator's settings still reach the child;
    // only the display variables are taken out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes too, so Qt cannot be pointed at an offscreen or other platform: a run
    // that needs any display at all fails instead.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Starts path (the program under test, through its emulator when there is one).
void StartProgram(QProcess &process, const QStringList &args, const QString &path = program)
{
    // Comparing with program rather than testing windowsProgram means the window program and the
    // symlinks of hostileProgramNameIsQuoted are always started directly, never through the
    // emulator.
    if (path == program && !emulator.isEmpty())
        process.start(emulator, QStringList{path} + args);
    else
        process.start(path, args);
}

// Defaults stand for a run that never finished: on a timeout RunProgram returns crashed true with
// exitCode still -1 and no output.
struct Run {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    QByteArray rawOut; // standard output as written, before the line ends are compared as LF
};

// Text as Windows writes it: every line end CRLF (one that already is stays one).
QByteArray WindowsText(QByteArray text)
{
    // Collapsing CRLF first keeps existing CRLFs from doubling: for example, "a\r\nb\n" becomes
    // "a\nb\n" and then "a\r\nb\r\n", not "a\r\r\nb\r\n".
    return text.replace("\r\n", "\n").replace("\n", "\r\n");
}

// The program started directly (no shell), with the standard streams named in closed closed
// in the child before exec, as `stampwell >&-` starts it.
Run RunProgram(const QStringList &args, const QByteArray &input = {},
               const QString &stdoutFile = {}, const QString &path = program,
               const QList<int> &closed = {})
{
    QProcess process;
    // Every run is headless, so a command-line path that tried to open a display would fail here.
    process.setProcessEnvironment(Headless());
    // When a file is named, standard output goes there (e.g. /dev/full), and readAllStandardOutput
    // then yields nothing.
    if (!stdoutFile.isEmpty())
        process.setStandardOutputFile(stdoutFile);
    // The modifier runs in the child after fork and before exec, so the listed descriptors are
    // already closed when the program starts, as with a shell's >&-; closed is captured by value
    // for that child.
    if (!closed.isEmpty())
        process.setChildProcessModifier([closed] {
            for (const int fd : closed)
                ::close(fd);
        });
    StartProgram(process, args, path);
    // The input is written and the write channel closed at once, so a reader of standard input
    // sees end of file; without the close, --convert or --inspect would wait until the timeout.
    process.write(input);
    process.closeWriteChannel();
    Run run;
    // Two minutes at most; on a timeout the child is killed and reaped, and the run is reported as
    // crashed without reading its output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
        return run;
    }
    // A crash or signal shows as a non-normal exit; exitCode is meaningful only when this is
    // false.
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    // rawOut keeps the bytes before the CRLF handling below, for tests that compare exact bytes on
    // Windows.
    run.rawOut = run.out;
    if (windowsProgram) {
        // Windows text ends its lines in CRLF: compared as LF where every line end is CRLF,
        // left as it is (and so unlike what is expected) where any is not.
        for (QByteArray *text : {&run.out, &run.err})
            if (text->count('\n') == text->count("\r\n"))
                text->replace("\r\n", "\n");
    }
    return run;
}

// What NuveltStampwell says where stampwell says text: the same but for the program's name.
QByteArray AsWindowProgram(QByteArray text)
{
    // Only these four contexts are replaced, so "stampwell" elsewhere in a message, such as
    // "stampwell has no window", stays as it is; each replace changes text in place and returns
    // it, so the calls chain.
    return text.replace(programName + ":", windowName + ":")
        .replace("Usage: " + programName, "Usage: " + windowName)
        .replace("or:  " + programName, "or:  " + windowName)
        .replace("'" + programName + " --help'", "'" + windowName + " --help'");
}

// Lines of count identifiers matching one pattern.
QString Lines(const QString &line, int count)
{
    // For example, Lines("x", 3) gives "(x\n){3}", and once anchored it matches exactly three
    // lines; a count of 0 matches only empty output.
    return QStringLiteral("(%1\n){%2}").arg(line).arg(count);
}

// A usage error as stampwell reports it: one line naming it, then the pointer to --help.
QByteArray BadInput(const QByteArray &message)
{
    // For example, BadInput("invalid option -- 'q'") gives "stampwell: invalid option -- 'q'\nTry
    // 'stampwell --help' for more information.\n".
    return programName + ": " + message + "\nTry '" + programName +
           " --help' for more information.\n";
}

// A message may hold nothing a terminal obeys: no control character but its line ends.
bool IsTerminalSafe(const QByteArray &text)
{
    // Every byte below 0x20 except LF fails, tabs and CR included, and so does DEL.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
            return false;
    // The C1 CSI is checked as its two UTF-8 bytes, because a single-byte test cannot see it in
    // UTF-8 text.
    return !text.contains("\xC2\x9B"); // C1 CSI
}

// One identifier, 0f8fad5b-d9cb-469f-a165-70867728950e, in every form and case, as a person
// would write it by hand (not by the program's own writer).
struct Written {
    // The form's name as -f takes it; Example and convertEveryFormAndCase_data pass it to the
    // program or look it up by it.
    const char *form;
    QByteArray lower;
    QByteArray upper;
};
// Other tests index this list: everyForm[1] is the plain form, everyForm[4] the c form, and last()
// the define form; reordering it changes what they expect.
const QList<Written> everyForm{
    {"registry", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
     "{0F8FAD5B-D9CB-469F-A165-70867728950E}"},
    {"plain", "0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
    {"hex", "0f8fad5bd9cb469fa16570867728950e", "0F8FAD5BD9CB469FA16570867728950E"},
    {"urn", "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
     "urn:uuid:0F8FAD5B-D9CB-469F-A165-70867728950E"},
    {"c", "{ 0x0f8fad5b, 0xd9cb, 0x469f, { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } }",
     "{ 0x0F8FAD5B, 0xD9CB, 0x469F, { 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E } }"},
    {"define",
     "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, "
     "0x95, 0x0e);",
     "DEFINE_GUID(<<name>>, 0x0F8FAD5B, 0xD9CB, 0x469F, 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, "
     "0x95, 0x0E);"},
};

// A list with every form in both cases, one to a line, and entries that are no identifier
// between them: returns the list and the numbers of its bad lines.
QByteArray MixedList(QList<int> *badLines)
{
    // Lines are numbered from 1, and line counts lines written so far, so a bad entry's number is
    // line after the increment.
    QByteArray list;
    int line = 0;
    for (const Written &written : everyForm) {
        list += written.lower + "\n";
        list += written.upper + "\n";
        line += 2;
        if (line == 4 || line == 8) {
            list += line == 4 ? "0f8fad5b-d9cb-469f-a165-70867728950\n"    // a digit short
                              : "{0F8FAD5B-D9CB-469F-A165-70867728950E\n"; // brace missing
            badLines->append(++line);
        }
    }
    return list;
}

// stampwell's path and args as exec takes them.
class ProgramArguments {
public:
    // Through the emulator when there is one (its full path).
    explicit ProgramArguments(const QStringList &args)
    {
        // The emulator goes first so that Path() is the emulator's and the program becomes its
        // first argument, as exec expects.
        if (!emulator.isEmpty())
            storage_ << emulator.toLocal8Bit();
        storage_ << program.toLocal8Bit();
        for (const QString &arg : args)
            storage_ << arg.toLocal8Bit();
        // The pointers point into storage_'s byte arrays, so this object must outlive the spawn or
        // exec that uses them; the trailing null ends the argument vector, as exec requires.
        for (QByteArray &arg : storage_)
            pointers_.push_back(arg.data());
        pointers_.push_back(nullptr);
    }
    // execv and posix_spawn do not search PATH, so this is the full path of the emulator when
    // there is one, else of the program.
    const char *Path() const { return storage_.front().constData(); }
    char *const *Data() { return pointers_.data(); }

private:
    QList<QByteArray> storage_;
    std::vector<char *> pointers_;
};

// The process's peak resident memory, in KiB, of a run fed from one file into another.
struct Measured {
    // Stays -1 when the spawn fails or the child does not exit normally.
    int status = -1;
    // Taken from ru_maxrss, which Linux reports in kilobytes; it stays 0 when the spawn fails.
    long peakKiB = 0;
};
Measured RunMeasured(const QStringList &args, const QString &input, const QString &output)
{
    Measured measured;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard input is the input file, and its standard output the output file,
    // created or truncated; the actions run in the child, so the test's own streams are untouched.
    posix_spawn_file_actions_addopen(&actions, 0, input.toLocal8Bit().constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProgramArguments argv(args);
    pid_t child = 0;
    // The child gets the test's full environment, not Headless(), and is started by path with no
    // PATH search.
    if (posix_spawn(&child, argv.Path(), &actions, nullptr, argv.Data(), environ) != 0)
        return measured;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    // wait4 gives the child's resource usage along with its status; the status is kept only for a
    // normal exit.
    if (wait4(child, &status, 0, &usage) == child && WIFEXITED(status))
        measured.status = WEXITSTATUS(status);
    measured.peakKiB = usage.ru_maxrss;
    return measured;
}

// Three bytes, so a block boundary can fall inside it; blankCutBetweenReadsAfterALongWord places
// one so.
const QByteArray ideographicSpace = "\xe3\x80\x80";

// Writes text into a new file at path.
bool WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes than text's size are written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// What the example identifier 0f8fad5b-d9cb-469f-a165-70867728950e is written as in a form.
QByteArray Example(const char *form, bool upper = false)
{
    // A linear search by form name; an unknown name gives an empty array, and upper selects the
    // uppercase spelling.
    for (const Written &written : everyForm)
        if (QByteArray(written.form) == form)
            return upper ? written.upper : written.lower;
    return {};
}

// The plain form of the identifier whose 128 bits are the number n, as Python's
// str(uuid.UUID(int=n)) writes it.
QByteArray NumberedId(int n)
{
    // For example, n = 255 gives hex "ff", padded to 32 digits, and the result is
    // 00000000-0000-0000-0000-0000000000ff; an int fills at most the last eight digits.
    const QByteArray hex = QByteArray::number(n, 16).rightJustified(32, '0');
    return hex.left(8) + "-" + hex.mid(8, 4) + "-" + hex.mid(12, 4) + "-" + hex.mid(16, 4) + "-" +
           hex.mid(20);
}

// n's identifier written in one of the forms of longLinesAreReadWhole.
QByteArray WrittenAs(const QByteArray &form, int n)
{
    const QByteArray plain = NumberedId(n);
    const QByteArray hex = QByteArray(plain).replace("-", "");
    // Builds the C numbers from the 32 hex digits: the three fields with comma after each, then
    // open before the eight bytes, which are also separated by comma.
    const auto numbers = [&hex](const QByteArray &comma, const QByteArray &open) {
        QByteArray text = "0x" + hex.left(8) + comma + "0x" + hex.mid(8, 4) + comma + "0x" +
                          hex.mid(12, 4) + comma + open;
        for (int i = 0; i < 8; ++i)
            text += (i == 0 ? "0x" : comma + "0x") + hex.mid(16 + 2 * i, 2);
        return text;
    };
    if (form == "registry")
        return "{" + plain.toUpper() + "}";
    // With " , " and "{ " this gives "{ 0x00000000 , 0x0000 , 0x0000 , { 0x00 , ... , 0x01 } }"
    // for n = 1: blanks round every comma.
    if (form == "spaced c")
        return "{ " + numbers(" , ", "{ ") + " } }";
    // The symbol is x, and no-break spaces stand where the define's ordinary spaces would be, so a
    // blank that is not ASCII must be read inside the initializer.
    if (form == "define")
        return "DEFINE_GUID(\xc2\xa0x,\xc2\xa0" + numbers(",\xc2\xa0", "") + ");";
    // Any other form name, plain included, gives the plain form.
    return plain;
}

// The exit status of a run fed from one file into another with its data (heap and private
// memory) limited to limitBytes, or -1 when it did not exit (a failed allocation aborts it).
// A limit, not a measure: a spawned child's peak memory counts its parent's until it execs.
int RunWithDataLimit(const QStringList &args, const QString &input, const QString &output,
                     rlim_t limitBytes)
{
    // The arguments and paths are prepared before fork, so the child only makes system calls
    // between fork and exec.
    ProgramArguments argv(args);
    const QByteArray in = input.toLocal8Bit(), out = output.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        // Soft and hard limits alike, so the program cannot raise its own limit.
        const rlimit limit{limitBytes, limitBytes};
        const int inFd = open(in.constData(), O_RDONLY);
        const int outFd = open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Each step must succeed before exec: the limit, both opens, and both dup2 calls, each of
        // which returns the target descriptor on success.
        if (setrlimit(RLIMIT_DATA, &limit) == 0 && inFd >= 0 && outFd >= 0 && dup2(inFd, 0) == 0 &&
            dup2(outFd, 1) == 1)
            execv(argv.Path(), argv.Data());
        // _exit leaves the test's atexit handlers and buffered streams alone in the child; a
        // failed setup or exec shows as status 127.
        _exit(127);
    }
    int status = 0;
    // -1 covers a failed fork as well as a child ended by a signal, such as an abort on a failed
    // allocation.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// QTest runs each private slot as a test; a slot whose name ends in _data fills the rows that the
// slot of the same name without it reads through QFETCH.
class TestCliProgram : public QObject {
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void badInput_data();
    void badInput();
    void sameBytesFromBothNames_data();
    void sameBytesFromBothNames();
    void windowHelpAlsoTellsTheWindow();
    void symbolsAreNeverDeclaredTwice_data();
    void symbolsAreNeverDeclaredTwice();
    void versionBitsVariantAndTime_data();
    void versionBitsVariantAndTime();
    void nameBasedMatchesPython_data();
    void nameBasedMatchesPython();
    void convertEveryFormAndCase_data();
    void convertEveryFormAndCase();
    void convertArgumentsReportTheirPlace();
    void inspectEveryFormAndCase();
    void inspectAsJson();
    void readersTakeLfAndCrlf_data();
    void readersTakeLfAndCrlf();
    void largeInputStreams();
    void convertKeepsTheSymbolOfADefine_data();
    void convertKeepsTheSymbolOfADefine();
    void fileGivenAsIdentifierGetsAHint();
    void longLinesAreReadWhole_data();
    void longLinesAreReadWhole();
    void longLinesWithoutIdentifiers_data();
    void longLinesWithoutIdentifiers();
    void blankCutBetweenReadsAfterALongWord();
    void searchesText_data();
    void searchesText();
    void extractReadsFilesAsGrepDoes();
    void rewriteStreamsLongLinesWhole();
    void clockNoIdentifierCanHold_data();
    void clockNoIdentifierCanHold();
    void fullDiskIsReported_data();
    void fullDiskIsReported();
    void closedStandardStreams_data();
    void closedStandardStreams();
    void readerGoingAway_data();
    void readerGoingAway();
    void hostileProgramNameIsQuoted();
    void version4IdentifiersAreDistinct();
    void version7IncreaseAndCarryTheTime();
    void linksNoQt();
    void copyWithNoClipboardToReach_data();
    void copyWithNoClipboardToReach();
};

void TestCliProgram::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // the whole of standard output, as a pattern

    // The version 7 pattern, used by the -7, --time-v7 and --v7 rows.
    const QString plain7 = PlainIdentifierPattern(u'7', HexCase::Lower);
    QTest::newRow("nothing: one plain form") << QStringList{} << Lines(plain4, 1);
    QTest::newRow("-C 1") << QStringList{"-C", "1"} << Lines(plain4, 1);
    QTest::newRow("--count 3") << QStringList{"--count", "3"} << Lines(plain4, 3);
    QTest::newRow("--count=2") << QStringList{"--count=2"} << Lines(plain4, 2);
    QTest::newRow("--cou 2 (abbreviated)") << QStringList{"--cou", "2"} << Lines(plain4, 2);
    // An empty pattern, once anchored, matches only empty output, so -C0 must write no bytes at
    // all.
    QTest::newRow("-C0 writes nothing") << QStringList{"-C0"} << QString();
    QTest::newRow("-r") << QStringList{"-r", "-C", "2"} << Lines(plain4, 2);
    QTest::newRow("--random") << QStringList{"--random"} << Lines(plain4, 1);
    QTest::newRow("-f registry: the window's form")
        << QStringList{"-f", "registry"} << Lines(reg4, 1);
    QTest::newRow("-f Registry -C 2") << QStringList{"-f", "Registry", "-C", "2"} << Lines(reg4, 2);
    QTest::newRow("--upper") << QStringList{"--upper"}
                             << Lines(PlainIdentifierPattern(u'4', HexCase::Upper), 1);
    QTest::newRow("--format alone writes one")
        << QStringList{"--format", "plain"} << Lines(plain4, 1);
    QTest::newRow("--form plain (abbreviated)")
        << QStringList{"--form", "plain"} << Lines(plain4, 1);
    QTest::newRow("-f PLAIN (any case)") << QStringList{"-f", "PLAIN"} << Lines(plain4, 1);
    QTest::newRow("-fplain -C 2") << QStringList{"-fplain", "-C", "2"} << Lines(plain4, 2);
    QTest::newRow("--format=hex --upper") << QStringList{"--format=hex", "--upper"}
                                          << Lines("[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}", 1);
    QTest::newRow("-f urn") << QStringList{"-f", "urn"} << Lines("urn:uuid:" + plain4, 1);
    QTest::newRow("-f c -C 2")
        << QStringList{"-f", "c", "-C", "2"}
        << Lines(R"(\{ 0x[0-9a-f]{8}, 0x[0-9a-f]{4}, 0x4[0-9a-f]{3}, \{ 0x[89ab][0-9a-f])"
                 R"((, 0x[0-9a-f]{2}){7} \} \})",
                 2);
    QTest::newRow("-f define")
        << QStringList{"-f", "define"}
        << Lines(R"(DEFINE_GUID\(<<name>>, 0x[0-9a-f]{8}, 0x[0-9a-f]{4}, 0x4[0-9a-f]{3}, )"
                 R"(0x[89ab][0-9a-f](, 0x[0-9a-f]{2}){7}\);)",
                 1);
    QTest::newRow("-f define --symbol --upper")
        << QStringList{"-f", "define", "--symbol", "CLSID_Stamp", "--upper"}
        << Lines(R"(DEFINE_GUID\(CLSID_Stamp, 0x[0-9A-F]{8}, 0x[0-9A-F]{4}, 0x4[0-9A-F]{3}, )"
                 R"(0x[89AB][0-9A-F](, 0x[0-9A-F]{2}){7}\);)",
                 1);
    QTest::newRow("-f c --symbol: a declaration")
        << QStringList{"-f", "c", "--symbol", "IID_Stamp"}
        << Lines(
               R"(static const GUID IID_Stamp = \{ 0x[0-9a-f]{8}, 0x[0-9a-f]{4}, 0x4[0-9a-f]{3}, )"
               R"(\{ 0x[89ab][0-9a-f](, 0x[0-9a-f]{2}){7} \} \};)",
               1);
    QTest::newRow("-f registry --lower")
        << QStringList{"-f", "registry", "--lower"} << Lines("\\{" + plain4 + "\\}", 1);
    QTest::newRow("-7") << QStringList{"-7"} << Lines(plain7, 1);
    QTest::newRow("--time-v7 -C 3") << QStringList{"--time-v7", "-C", "3"} << Lines(plain7, 3);
    QTest::newRow("--v7 (the older name)") << QStringList{"--v7"} << Lines(plain7, 1);
    QTest::newRow("-7 and --v7 together") << QStringList{"-7", "--v7"} << Lines(plain7, 1);
    QTest::newRow("-6 -f plain")
        << QStringList{"-6", "-f", "plain"}
        << Lines("[0-9a-f]{8}-[0-9a-f]{4}-6[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", 1);
    QTest::newRow("-t -C 2 -f plain")
        << QStringList{"-t", "-C", "2", "-f", "plain"}
        << Lines("[0-9a-f]{8}-[0-9a-f]{4}-1[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", 2);
    QTest::newRow("--nil") << QStringList{"--nil"}
                           << QRegularExpression::escape("00000000-0000-0000-0000-000000000000\n");
    // The same identifier nameBasedMatchesPython checks against Python's uuid5 of example.org in
    // the DNS namespace; -C 1 is allowed where -C 2 is refused in badInput.
    QTest::newRow("a name, -C 1: the one it makes")
        << QStringList{"-s", "-n", "@dns", "-N", "example.org", "-C", "1"}
        << QRegularExpression::escape("aad03681-8b63-5304-89e0-8ca8f49461b5\n");
    QTest::newRow("--max -f plain -C 2")
        << QStringList{"--max", "-f", "plain", "-C", "2"}
        << QRegularExpression::escape("ffffffff-ffff-ffff-ffff-ffffffffffff\n"
                                      "ffffffff-ffff-ffff-ffff-ffffffffffff\n");
    QTest::newRow("last --format wins")
        << QStringList{"-f", "c", "-f", "plain"} << Lines(plain4, 1);
    // After "--" the remaining argument is an entry to convert, not an option.
    QTest::newRow("-- ends the options")
        << QStringList{"--convert", "-f", "hex", "--", "{0F8FAD5B-D9CB-469F-A165-70867728950E}"}
        << QStringLiteral("0f8fad5bd9cb469fa16570867728950e\n");
    QTest::newRow("--version") << QStringList{"--version"}
                               << QRegularExpression::escape(EXPECTED_NAME " " EXPECTED_VERSION
                                                                           "\n" EXPECTED_COPYRIGHT
                                                                           "\n");
    QTest::newRow("-V") << QStringList{"-V"}
                        << QRegularExpression::escape(EXPECTED_NAME " " EXPECTED_VERSION
                                                                    "\n" EXPECTED_COPYRIGHT "\n");
    // The usage names every option and every form, and fits 80 columns.
    QString usage = "Usage: stampwell \\[OPTION\\]";
    // Each mention is joined with [\s\S]*, so every one must appear, in this order, with anything
    // between them, line ends included.
    for (const char *mention : {"-r, --random",
                                "-7, --time-v7",
                                "--v7",
                                "-6, --time-v6",
                                "-t, --time",
                                "-m, --md5",
                                "-s, --sha1",
                                "--nil",
                                "--max",
                                "-n, --namespace NS",
                                "@dns",
                                "@url",
                                "@oid",
                                "@x500",
                                "-N, --name NAME",
                                "-x, --hex",
                                "-C, --count N",
                                "-f, --format FORM",
                                "registry ",
                                "plain ",
                                "hex ",
                                "urn ",
                                "c ",
                                "define ",
                                "--upper",
                                "--lower",
                                "--symbol NAME",
                                "--inspect",
                                "--json",
                                "--convert",
                                "--copy",
                                "at most 1000000 identifiers",
                                "--notify",
                                "-h, --help",
                                "-V, --version",
                                "Exit status"})
        usage += "[\\s\\S]*" + QRegularExpression::escape(mention);
    usage += "[\\s\\S]*";
    QTest::newRow("--help") << QStringList{"--help"} << usage;
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    // --help ends the reading of options, so the later --bogus is never reported.
    QTest::newRow("--help ends the reading") << QStringList{"--help", "--bogus"} << usage;
}

void TestCliProgram::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    for (const QString &path : Programs()) {
        // With no arguments NuveltStampwell would open its window and not exit.
        if (path == windowProgram && args.isEmpty())
            continue; // without arguments NuveltStampwell is the window
        // NuveltStampwell's usage starts with the window's own line.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            path == program ? out
                            : QString(out).replace("Usage: stampwell",
                                                   "Usage: " EXPECTED_NAME " \\[QT-OPTION\\]"
                                                   "\\.\\.\\.\n  or:  " EXPECTED_NAME)));
        QVERIFY(pattern.isValid());
        const Run run = RunProgram(args, {}, {}, path);
        QVERIFY(!run.crashed);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(pattern.match(QString::fromUtf8(run.out)).hasMatch(), run.out.constData());
        // Each line is checked by byte count, so a line holding non-ASCII characters would be
        // limited more tightly than 80 columns.
        if (args.contains("--help")) {
            for (const QByteArray &line : run.out.split('\n'))
                QVERIFY2(line.size() <= 80, line.constData());
        }
    }
}

void TestCliProgram::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");    // the line before "Try ..."
    QTest::addColumn<bool>("windowProgramToo"); // NuveltStampwell says the same

    // both defaults to true: NuveltStampwell must report the same message under its own name;
    // false marks messages only stampwell gives.
    const auto row = [](const char *name, const QStringList &args, const QByteArray &message,
                        bool both = true) { QTest::newRow(name) << args << message << both; };
    // What getopt_long refuses, said as GNU tools say it.
    row("unknown long option", {"--bogus"}, "unrecognized option '--bogus'");
    row("unknown short option", {"-q"}, "invalid option -- 'q'");
    row("unknown letter in a bundle", {"-7q"}, "invalid option -- 'q'");
    row("unknown letter after a long option", {"--upper", "-qr"}, "invalid option -- 'q'");
    row("ambiguous abbreviation", {"--v"},
        "option '--v' is ambiguous; possibilities: '--v7' '--version'");
    row("ambiguous among three", {"--ti"},
        "option '--ti' is ambiguous; possibilities: '--time-v7' '--time-v6' '--time'");
    row("--count without value", {"--count"}, "option '--count' requires an argument");
    row("-C without value", {"-C"}, "option requires an argument -- 'C'");
    row("value for a flag", {"--v7=yes"}, "option '--v7' doesn't allow an argument");
    row("value for an abbreviated flag", {"--upp=1"}, "option '--upp' doesn't allow an argument");
    row("argument that is no option", {"ids.txt"}, "unexpected argument 'ids.txt'");
    // Values.
    row("negative count", {"--count", "-5"}, "invalid count '-5': must not be negative");
    row("count not a number", {"-C", "ten"}, "invalid count 'ten': not a number");
    row("count with a tail", {"-C", "10k"}, "invalid count '10k': not a number");
    row("count with a sign", {"-C", "+5"}, "invalid count '+5': not a number");
    row("empty count", {"--count="}, "invalid count '': not a number");
    // 18446744073709551616 is one more than the largest unsigned 64-bit value, which the message
    // names.
    row("count too large", {"-C", "18446744073709551616"},
        "invalid count '18446744073709551616': too large (at most 18446744073709551615)");
    row("unknown form", {"--format", "xml"},
        "unknown form 'xml' (one of: registry, plain, hex, urn, c, define)");
    row("symbol not a C identifier", {"-f", "define", "--symbol", "9lives"},
        "invalid symbol '9lives': not a C identifier");
    row("empty symbol", {"--symbol="}, "invalid symbol '': not a C identifier");
    // Choices that do not go together, or are not complete.
    row("--upper with --lower", {"--upper", "--lower"},
        "--upper and --lower cannot be used together");
    row("two versions", {"-r", "-7"}, "--random and --time-v7 cannot be used together");
    row("two versions, long", {"--time", "--time-v6"},
        "--time and --time-v6 cannot be used together");
    row("nil and max", {"--nil", "--max"}, "--nil and --max cannot be used together");
    row("md5 and sha1", {"-m", "-s", "-n", "@dns", "-N", "x"},
        "--md5 and --sha1 cannot be used together");
    row("name without namespace", {"-s", "-N", "example.org"},
        "--sha1 needs --namespace (@dns, @url, @oid, @x500 or an identifier) and --name");
    row("namespace without name", {"-m", "-n", "@url"},
        "--md5 needs --name as well as --namespace");
    row("name-based version without either", {"--sha1"},
        "--sha1 needs --namespace (@dns, @url, @oid, @x500 or an identifier) and --name");
    row("name without a name-based version", {"-n", "@dns", "-N", "example.org"},
        "--namespace makes a name-based identifier: add --sha1 (version 5) or --md5 (version 3)");
    // In stampwell, Qt's -name is refused with a message naming the window, not as an unknown
    // option.
    row("Qt's -name is not ours, in stampwell", {"-name", "foo"},
        "'-name' is an option of the window (" EXPECTED_NAME "); stampwell has no window", false);
    row("unknown alias", {"-s", "-n", "@dns2", "-N", "x"},
        "unknown namespace '@dns2' (one of: @dns, @url, @oid, @x500)");
    row("namespace that is no identifier", {"-s", "-n", "example", "-N", "x"},
        "invalid namespace 'example': neither an identifier nor one of @dns, @url, @oid, @x500");
    row("odd hex name", {"-s", "-n", "@dns", "-x", "-N", "abc"},
        "invalid hex name 'abc': an odd number of hex digits");
    row("hex name with a non-digit", {"-s", "-n", "@dns", "-x", "-N", "abzz"},
        "invalid hex name 'abzz': not hex digits");
    row("--hex alone: maybe hex output was meant", {"-x"},
        "--hex makes a name-based identifier from hex digits: add --sha1 (version 5) or --md5 "
        "(version 3); for identifiers written in hex digits, -f hex");
    row("count with a name", {"-s", "-n", "@dns", "-N", "example.org", "-C", "2"},
        "--count cannot be used with --sha1: a name gives one identifier");
    row("--inspect with --convert", {"--inspect", "--convert"},
        "--inspect and --convert cannot be used together");
    row("--inspect with a version", {"--inspect", "-7"}, "--time-v7 cannot be used with --inspect");
    row("--inspect with --format", {"--inspect", "-f", "hex"},
        "--format cannot be used with --inspect");
    row("--convert with --count", {"--convert", "-C", "3"},
        "--count cannot be used with --convert");
    row("--convert with --json", {"--convert", "--json"}, "--json goes with --inspect");
    row("--inspect with --symbol", {"--inspect", "--symbol", "x"},
        "--symbol cannot be used with --inspect");
    // A symbol names a declaration; only define and c declare one.
    row("--symbol with the default form", {"--symbol", "IID_Stamp"},
        "--symbol names what -f define or -f c declares; the other forms declare nothing");
    row("--symbol with -f registry", {"-f", "registry", "--symbol", "IID_Stamp", "-C", "2"},
        "--symbol names what -f define or -f c declares; the other forms declare nothing");
    row("--convert, --symbol with -f urn", {"--convert", "-f", "urn", "--symbol", "IID_Stamp"},
        "--symbol names what -f define or -f c declares; the other forms declare nothing");
    row("--extract with --convert", {"--extract", "--convert"},
        "--extract and --convert cannot be used together");
    row("--rewrite with --extract", {"--rewrite", "--extract"},
        "--rewrite and --extract cannot be used together");
    row("--extract with --json", {"--extract", "--json"}, "--json goes with --inspect");
    row("--rewrite with a version", {"--rewrite", "-6"}, "--time-v6 cannot be used with --rewrite");
    row("--extract with --count", {"--ex", "-C", "2"}, "--count cannot be used with --extract");
    row("--copy with --rewrite", {"--rewrite", "--copy"}, "--copy cannot be used with --rewrite");
    // --rewrite keeps each DEFINE_GUID's own symbol.
    row("--rewrite with --symbol", {"--rewrite", "-f", "define", "--symbol", "IID_Stamp"},
        "--symbol cannot be used with --rewrite");
    row("--json without --inspect", {"--json"}, "--json goes with --inspect");
    row("--notify without --copy", {"--notify"}, "--notify goes with --copy");
    row("--notify with a version but no --copy", {"-7", "--notify", "-C", "2"},
        "--notify goes with --copy");
    row("--copy with --inspect", {"--copy", "--inspect"}, "--copy cannot be used with --inspect");
    row("--copy with --convert", {"--convert", "--copy", "-f", "hex"},
        "--copy cannot be used with --convert");
    // 1000001 is one over the limit the usage names.
    row("--copy of more than a clipboard is for", {"--copy", "-C", "1000001"},
        "--copy takes at most 1000000 identifiers");
    // ~100 GB of text if it were made: refused before anything is.
    row("--copy of more text than a clipboard is for",
        {"--copy", "-C", "1000000", "-f", "define", "--symbol", QString(100000, 'A')},
        "--copy takes at most 128 MiB of text, and 1000000 lines of 100099 bytes are more");
    row("--no is --notify, abbreviated", {"--no"}, "--notify goes with --copy");
    row("--co is ambiguous", {"--co"},
        "option '--co' is ambiguous; possibilities: '--count' '--convert' '--copy'");
    // Hostile values are quoted so that the message stays one line and leaves the terminal be.
    row("terminal title escape", {"--format", "\x1b]0;pwned\x07"},
        "unknown form $'\\033]0;pwned\\a' (one of: registry, plain, hex, urn, c, define)");
    row("line break", {"-f", "hex\n"},
        "unknown form $'hex\\n' (one of: registry, plain, hex, urn, c, define)");
    // The two bytes of the C1 control appear as \302\233, with the following "2J" kept as text.
    row("C1 control (CSI)",
        {"-f", "x\xC2\x9B"
               "2J"},
        "unknown form $'x\\302\\2332J' (one of: registry, plain, hex, urn, c, define)");
    row("quote and backslash", {"-f", "it's\\"},
        "unknown form $'it\\'s\\\\' (one of: registry, plain, hex, urn, c, define)");
    row("printable UTF-8 stays", {"-f", "régistry"},
        "unknown form 'régistry' (one of: registry, plain, hex, urn, c, define)");
    // A long value is cut to 64 characters, and the cut is shown by "..." after the closing quote.
    row("very long value", {"-f", QString(200, 'x')},
        "unknown form '" + QByteArray(64, 'x') +
            "'... (one of: registry, plain, hex, urn, c, define)");
    row("hostile option name", {"--\x1b[2J"}, "unrecognized option $'--\\033[2J'");
    // The window's options in NuveltStampwell: only with none of ours.
    row("window option after ours", {"--count", "2", "-platform", "offscreen"},
        "'-platform' is an option of the window (" EXPECTED_NAME "); stampwell has no window",
        false);
}

void TestCliProgram::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    QFETCH(bool, windowProgramToo);
    // The row with a 100000-character symbol exceeds a Windows command line.
    if (windowsProgram && args.join(' ').size() > 32000)
        QSKIP("a Windows command line holds at most 32767 characters");
    const Run run = RunProgram(args);
    QVERIFY(!run.crashed);
    QCOMPARE(run.err, BadInput(message));
    QCOMPARE(run.out, QByteArray());
    // Usage errors exit with 2, while runs that find bad entries or fail to write exit with 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(IsTerminalSafe(run.err), run.err.constData());
    // NuveltStampwell is run only where it is built, and its error must equal stampwell's with the
    // name swapped.
    if (windowProgramToo && !windowsProgram) {
        const Run window = RunProgram(args, {}, {}, windowProgram);
        QCOMPARE(window.err, AsWindowProgram(run.err));
        QCOMPARE(window.out, QByteArray());
        QCOMPARE(window.exitCode, 2);
    }
}

void TestCliProgram::sameBytesFromBothNames_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");

    QTest::newRow("--version") << QStringList{"-V"} << QByteArray() << 0;
    QTest::newRow("--nil -f c") << QStringList{"--nil", "-f", "c"} << QByteArray() << 0;
    QTest::newRow("--max --lower") << QStringList{"--max", "--lower"} << QByteArray() << 0;
    QTest::newRow("-s @dns") << QStringList{"-s", "-n", "@dns", "-N", "example.org"} << QByteArray()
                             << 0;
    QTest::newRow("-m @url -f define")
        << QStringList{"-m", "-n", "@url", "-N", "https://example.org/", "-f", "define"}
        << QByteArray() << 0;
    // Rows reading this list exit with 1, since the list holds an entry that is no identifier.
    QList<int> bad;
    const QByteArray list = MixedList(&bad);
    QTest::newRow("--convert from input") << QStringList{"--convert", "-f", "urn"} << list << 1;
    QTest::newRow("--inspect from input") << QStringList{"--inspect"} << list << 1;
    QTest::newRow("--inspect --json") << QStringList{"--inspect", "--json"} << list << 1;
    // Status 2 rows start with the window option, which the test reads as args.first().
    QTest::newRow("window option mixed with ours")
        << QStringList{"-reverse", "-C", "2"} << QByteArray() << 2;
    QTest::newRow("Qt's X11 -name mixed with ours")
        << QStringList{"-name", "x", "--nil"} << QByteArray() << 2;
}

void TestCliProgram::sameBytesFromBothNames()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    SKIP_ON_WINDOWS("the window is not built for Windows");
    const Run window = RunProgram(args, input, {}, windowProgram);
    QVERIFY(!window.crashed);
    QCOMPARE(window.exitCode, status);
    // stampwell is not run for status 2, since it reports such arguments in its own words.
    if (status == 2) {
        // stampwell has no window to combine the option with; NuveltStampwell refuses the mix.
        QCOMPARE(window.err, windowName + ": the window's option '" + args.first().toUtf8() +
                                 "' cannot be combined with the command line's options\nTry '" +
                                 windowName + " --help' for more information.\n");
        return;
    }
    const Run run = RunProgram(args, input);
    QCOMPARE(run.exitCode, status);
    QCOMPARE(window.out, AsWindowProgram(run.out));
    QCOMPARE(window.err, AsWindowProgram(run.err));
    // The output must not be empty, so two runs that both wrote nothing cannot pass as the same
    // bytes.
    QVERIFY(!run.out.isEmpty());
}

void TestCliProgram::windowHelpAlsoTellsTheWindow()
{
    const Run run = RunProgram({"--help"});
    const Run window = RunProgram({"--help"}, {}, {}, windowProgram);
    QCOMPARE(window.exitCode, 0);
    // The window's part: its usage line, its keys (Ctrl+C among them) and Qt's options.
    for (const char *mention : {"Usage: " EXPECTED_NAME " [QT-OPTION]...", "Alt+N", "Ctrl+C",
                                "Shift+F10", "-platform", "-style", "Copy Identifier As"}) {
        QVERIFY2(window.out.contains(mention), mention);
        // Each window-only mention must be missing from stampwell's help.
        QVERIFY2(!run.out.contains(mention), mention); // stampwell's is about the command
    }
    // Then the command's, word for word.
    const qsizetype commandPart = run.out.indexOf("Write new identifiers");
    QVERIFY(commandPart > 0);
    // The window's help must end with stampwell's command part word for word, with only the name
    // changed.
    QVERIFY2(window.out.endsWith(AsWindowProgram(run.out.mid(commandPart))),
             window.out.constData());
}

void TestCliProgram::symbolsAreNeverDeclaredTwice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArrayList>("symbols"); // declared, in order
    QTest::addColumn<int>("status");

    const QByteArray one = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const QByteArray two = "{A0B1C2D3-E4F5-0617-8293-A4B5C6D7E8F9}";
    // More than one declaration gets the given symbol numbered from 1; a single one gets the
    // symbol as given.
    const QByteArrayList numbered{"IID_Stamp_1", "IID_Stamp_2", "IID_Stamp_3"};
    QTest::newRow("define, -C 3") << QStringList{"-C", "3", "-f", "define", "--symbol", "IID_Stamp"}
                                  << QByteArray() << numbered << 0;
    QTest::newRow("c, -C 2 --upper")
        << QStringList{"-C", "2", "-f", "c", "--symbol", "IID_Stamp", "--upper"} << QByteArray()
        << numbered.first(2) << 0;
    QTest::newRow("define, one: as named") << QStringList{"-f", "define", "--symbol", "IID_Stamp"}
                                           << QByteArray() << QByteArrayList{"IID_Stamp"} << 0;
    QTest::newRow("c, a name's one identifier")
        << QStringList{"-s", "-n", "@dns", "-N", "example.org", "-f", "c", "--symbol", "IID_Stamp"}
        << QByteArray() << QByteArrayList{"IID_Stamp"} << 0;
    // The first line holds two identifiers, so the two lines hold three, and they get _1 to _3.
    QTest::newRow("converted, three on two lines")
        << QStringList{"--convert", "-f", "define", "--symbol", "IID_Stamp"}
        << one + " " + two + "\n" + one + "\n"
        << numbered << 0;
    QTest::newRow("converted, one: as named")
        << QStringList{"--convert", "-f", "c", "--symbol", "IID_Stamp"} << one + "\n"
        << QByteArrayList{"IID_Stamp"} << 0;
    // Only one identifier is valid, so it keeps the plain symbol even though the run fails with
    // status 1.
    QTest::newRow("converted, one and an entry that is none")
        << QStringList{"--convert", "-f", "define", "--symbol", "IID_Stamp"} << one + " nonsense\n"
        << QByteArrayList{"IID_Stamp"} << 1;
    // The bad entry between them does not use a number: the two valid ones are _1 and _2.
    QTest::newRow("converted, two around an entry that is none")
        << QStringList{"--convert", "-f", "c", "--symbol", "IID_Stamp"}
        << one + "\nnonsense\n" + two + "\n"
        << numbered.first(2) << 1;
    // Found in text: a header's own DEFINE_GUID among them declares the name given too.
    QTest::newRow("extracted, three from a header")
        << QStringList{"--extract", "-f", "define", "--symbol", "IID_Stamp"}
        << "// " + one +
               "\nDEFINE_GUID(IID_Old, 0xa0b1c2d3, 0xe4f5, 0x0617, 0x82, 0x93, 0xa4, 0xb5, "
               "0xc6, 0xd7, 0xe8, 0xf9);\nx = \"" +
               one + "\";\n"
        << numbered << 0;
    QTest::newRow("extracted, one: as named")
        << QStringList{"--extract", "-f", "c", "--symbol", "IID_Stamp"} << "id: " + two + "\n"
        << QByteArrayList{"IID_Stamp"} << 0;
    // Without --symbol, --extract keeps the header's own DEFINE_GUID symbol.
    QTest::newRow("extracted without a symbol: each keeps its own")
        << QStringList{"--extract", "-f", "define"}
        << QByteArray("DEFINE_GUID(IID_Old, 0xa0b1c2d3, 0xe4f5, 0x0617, 0x82, 0x93, 0xa4, 0xb5, "
                      "0xc6, 0xd7, "
                      "0xe8, 0xf9);\n")
        << QByteArrayList{"IID_Old"} << 0;
}

// What is written with a symbol is a header that a compiler takes: each declaration its own.
void TestCliProgram::symbolsAreNeverDeclaredTwice()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArrayList, symbols);
    QFETCH(int, status);
    const Run run = RunProgram(args, input);
    QCOMPARE(run.exitCode, status);
    QByteArrayList declared;
    // The capture is the symbol after either DEFINE_GUID( or "static const GUID", at the start of
    // a line.
    const QRegularExpression symbol(R"(^(?:DEFINE_GUID\(|static const GUID )(\w+))",
                                    QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : symbol.globalMatch(QString::fromUtf8(run.out)))
        declared << match.captured(1).toUtf8();
    QCOMPARE(declared, symbols);
    // One line per declaration: nothing else is written.
    QCOMPARE(run.out.count('\n'), symbols.size());

    // CXX_COMPILER reads the output as C++ from standard input; the prelude defines GUID and a
    // DEFINE_GUID macro that declares a static const, so a symbol declared twice is a redefinition
    // the compiler rejects.
    QProcess compiler;
    compiler.start(CXX_COMPILER, {"-fsyntax-only", "-x", "c++", "-"});
    compiler.write("struct GUID { unsigned long a; unsigned short b, c; unsigned char d[8]; };\n"
                   "#define DEFINE_GUID(n, a, b, c, d0, d1, d2, d3, d4, d5, d6, d7) \\\n"
                   "    static const GUID n = { a, b, c, { d0, d1, d2, d3, d4, d5, d6, d7 } }\n" +
                   run.out);
    compiler.closeWriteChannel();
    QVERIFY(compiler.waitForFinished(60000));
    QVERIFY2(compiler.exitCode() == 0, compiler.readAllStandardError().constData());
}

void TestCliProgram::versionBitsVariantAndTime_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("clock"); // how the timestamp is kept: "", "unix-ms", "gregorian"

    QTest::newRow("random") << QStringList{"-r"} << 4 << "";
    QTest::newRow("time-v7") << QStringList{"-7"} << 7 << "unix-ms";
    QTest::newRow("time-v6") << QStringList{"-6"} << 6 << "gregorian";
    QTest::newRow("time (v1)") << QStringList{"-t"} << 1 << "gregorian";
    QTest::newRow("md5") << QStringList{"-m", "-n", "@dns", "-N", "a"} << 3 << "";
    QTest::newRow("sha1") << QStringList{"-s", "-n", "@oid", "-N", "a"} << 5 << "";
}

void TestCliProgram::versionBitsVariantAndTime()
{
    QFETCH(QStringList, args);
    QFETCH(int, version);
    QFETCH(QString, clock);
    // Name-based versions give one identifier per name, so --count is not passed for them.
    const bool single = version == 3 || version == 5;
    const int count = single ? 1 : 1000;
    // The time before and after the run brackets every timestamp the program could have read.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const Run run =
        RunProgram(args + (single ? QStringList{"-f", "hex"}
                                  : QStringList{"-f", "hex", "-C", QString::number(count)}));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), count);
    // 100-ns intervals from the Gregorian reform to 1970.
    constexpr qint64 gregorianToUnix = 122192928000000000;
    QSet<QByteArray> distinct;
    for (const QByteArray &line : lines) {
        QCOMPARE(line.size(), 32);
        // Hex digit 12 holds the version, digit 16 the variant, whose top two bits must be 10.
        QCOMPARE(line.mid(12, 1).toInt(nullptr, 16), version);
        QVERIFY2((line.mid(16, 1).toInt(nullptr, 16) & 0xC) == 0x8, line.constData()); // 10xx
        distinct.insert(line);
        qint64 ms = -1;
        if (clock == "unix-ms") {
            // Version 7 holds 48 bits of milliseconds since 1970 in its first 12 hex digits.
            ms = line.left(12).toLongLong(nullptr, 16);
        } else if (clock == "gregorian") {
            // Version 6 holds its 60-bit count most significant first, in digits 0-11 and 13-15;
            // version 1 splits it as time_low (0-7), time_mid (8-11) and time_hi (13-15), so the
            // parts are joined in reverse.
            const QByteArray ticks = version == 6 ? line.left(12) + line.mid(13, 3)
                                                  : line.mid(13, 3) + line.mid(8, 4) + line.left(8);
            // Subtracting the offset gives 100-ns intervals since 1970, and 10000 of them make one
            // millisecond.
            ms = (ticks.toLongLong(nullptr, 16) - gregorianToUnix) / 10000;
            // The node id is random, with the multicast bit set: never a network card's.
            QVERIFY2(line.mid(20, 2).toInt(nullptr, 16) & 0x01, line.constData());
        }
        // The 1 ms slack allows for the timestamp being truncated to whole milliseconds.
        if (ms >= 0)
            QVERIFY2(ms >= before - 1 && ms <= after + 1, line.constData());
    }
    // Every identifier of the run must be distinct.
    QCOMPARE(distinct.size(), count);
}

void TestCliProgram::nameBasedMatchesPython_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("python"); // the same identifier by Python's uuid module

    QTest::newRow("sha1 @dns") << QStringList{"-s", "-n", "@dns", "-N", "example.org"}
                               << "uuid.uuid5(uuid.NAMESPACE_DNS, 'example.org')";
    QTest::newRow("md5 @url") << QStringList{"--md5", "--namespace=@url",
                                             "--name=https://example.org/"}
                              << "uuid.uuid3(uuid.NAMESPACE_URL, 'https://example.org/')";
    QTest::newRow("sha1 @oid, glued")
        << QStringList{"-s", "-n@oid", "-N1.3.6.1"} << "uuid.uuid5(uuid.NAMESPACE_OID, '1.3.6.1')";
    QTest::newRow("md5 @x500") << QStringList{"-m", "-n", "@x500", "-N", "cn=Stamp"}
                               << "uuid.uuid3(uuid.NAMESPACE_X500, 'cn=Stamp')";
    // The registry-form namespace given is the one Python's NAMESPACE_DNS is, so both sides hash
    // the same bytes.
    QTest::newRow("namespace in registry form, non-ASCII name")
        << QStringList{"-s", "-n", "{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}", "-N", "Grüße"}
        << "uuid.uuid5(uuid.NAMESPACE_DNS, 'Grüße')";
    // The namespace is read as --convert reads an entry: with the same blanks (a byte order
    // mark too) round a C initializer with blanks round every comma.
    QTest::newRow("namespace as a spaced C initializer after a byte order mark")
        << QStringList{"-s", "-n",
                       "\uFEFF{ 0x6ba7b810 , 0x9dad , 0x11d1 , { 0x80 , 0xb4 , 0x00 , 0xc0 , "
                       "0x4f , 0xd4 , 0x30 , 0xc8 } }\u3000",
                       "-N", "example.org"}
        << "uuid.uuid5(uuid.NAMESPACE_DNS, 'example.org')";
    // The quotes and trailing comma are copied from a JSON array with the identifier, and the
    // identifier is Python's NAMESPACE_URL.
    QTest::newRow("namespace quoted, from a JSON array")
        << QStringList{"-m", "-n", "\"6ba7b811-9dad-11d1-80b4-00c04fd430c8\",", "-N", "x"}
        << "uuid.uuid3(uuid.NAMESPACE_URL, 'x')";
    QTest::newRow("empty name") << QStringList{"-s", "-n", "@url", "-N", ""}
                                << "uuid.uuid5(uuid.NAMESPACE_URL, '')";
    // -x reads the name "00FFfe" as hex, the bytes 0, 255, 254, so Python hashes the namespace's
    // bytes followed by those, and sets version 5 on the first 16 bytes of the digest.
    QTest::newRow("hex name") << QStringList{"-s", "-n", "@dns", "-x", "-N", "00FFfe"}
                              << "uuid.UUID(bytes=__import__('hashlib').sha1(uuid.NAMESPACE_DNS"
                                 ".bytes + bytes([0, 255, 254])).digest()[:16], version=5)";
}

void TestCliProgram::nameBasedMatchesPython()
{
    QFETCH(QStringList, args);
    QFETCH(QString, python);
    QProcess reference;
    // python3 must be on PATH; printing a UUID gives its plain lowercase form and a line end.
    reference.start("python3", {"-c", "import uuid; print(" + python + ")"});
    QVERIFY(reference.waitForFinished(30000));
    QCOMPARE(reference.exitCode(), 0);
    const QByteArray expected = reference.readAllStandardOutput();
    // 36 characters and the line end; anything else means the Python expression failed or printed
    // something else.
    QCOMPARE(expected.size(), 37);
    const Run run = RunProgram(args + QStringList{"-f", "plain"});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, expected);
}

void TestCliProgram::convertEveryFormAndCase_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("line"); // what each identifier becomes
    for (const Written &written : everyForm) {
        // Converted to registry form the default case is upper; every other form defaults to
        // lower.
        const bool registry = QByteArray(written.form) == "registry";
        QTest::addRow("to %s", written.form)
            << QStringList{"-f", written.form} << (registry ? written.upper : written.lower);
        QTest::addRow("to %s --upper", written.form)
            << QStringList{"-f", written.form, "--upper"} << written.upper;
        QTest::addRow("to %s --lower", written.form)
            << QStringList{"-f", written.form, "--lower"} << written.lower;
    }
    // Several declare the symbol numbered: "#" stands for each one's number.
    QTest::newRow("to define with a symbol")
        << QStringList{"-f", "define", "--symbol", "IID_Stamp"}
        << QByteArray(everyForm.last().lower).replace("<<name>>", "IID_Stamp_#");
    QTest::newRow("to c with a symbol")
        << QStringList{"-f", "c", "--symbol", "IID_Stamp"}
        << "static const GUID IID_Stamp_# = " + everyForm[4].lower + ";";
}

void TestCliProgram::convertEveryFormAndCase()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, line);
    QList<int> bad;
    const QByteArray list = MixedList(&bad);
    // The list holds a bad entry, so the run fails with 1 and still writes every valid one.
    const Run run = RunProgram(QStringList{"--convert"} + options, list);
    QCOMPARE(run.exitCode, 1);
    QByteArray out;
    // One output line for each valid identifier of the list: both cases of every form.
    for (int number = 1; number <= 2 * everyForm.size(); ++number)
        out += QByteArray(line).replace('#', QByteArray::number(number)) + "\n";
    QCOMPARE(run.out, out);
    QByteArray err;
    const QList<QByteArray> lines = list.split('\n');
    // Each bad line is reported with its number and its text as it was in the input.
    for (const int number : bad)
        err += "stampwell: line " + QByteArray::number(number) + ": '" + lines[number - 1] +
               "' is not an identifier\n";
    QCOMPARE(run.err, err);
}

void TestCliProgram::convertArgumentsReportTheirPlace()
{
    // Several to an argument, blanks of any kind between them, and what people copy out of
    // code: quotes, a C initializer with its ';'.
    const Run run = RunProgram(
        {"--convert", "-f", "plain", "urn:uuid:0F8FAD5B-D9CB-469F-A165-70867728950E",
         "nonsense \"{0F8FAD5B-D9CB-469F-A165-70867728950E}\"",
         "{ 0x0F8FAD5B, 0xD9CB, 0x469F, { 0xA1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0E } };"
         "\u00A0'0f8fad5bd9cb469fa16570867728950e'",
         "\x1b[31m"});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray("0f8fad5b-d9cb-469f-a165-70867728950e\n").repeated(4));
    // A line end inside an argument separates entries as a blank does.
    const Run lines = RunProgram(
        {"--convert", "-f", "hex", Example("plain") + "\n" + Example("registry") + "\r\n"});
    QCOMPARE(lines.exitCode, 0);
    QCOMPARE(lines.out, (Example("hex") + "\n").repeated(2));
    // Arguments are numbered from 1 after the options, and the hostile one is quoted as $'...'.
    QCOMPARE(run.err, QByteArray("stampwell: argument 2: 'nonsense' is not an identifier\n"
                                 "stampwell: argument 4: $'\\033[31m' is not an identifier\n"));
}

void TestCliProgram::inspectEveryFormAndCase()
{
    QList<int> bad;
    const QByteArray list = MixedList(&bad);
    const Run run = RunProgram({"--inspect"}, list);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QByteArray());
    // The list ends in a line end, so trimming it keeps split from yielding an empty last element.
    const QList<QByteArray> given = list.trimmed().split('\n');
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), given.size());
    for (int i = 0; i < lines.size(); ++i) {
        // Each line starts with the input as given, then its variant, version and kind, separated
        // by tabs.
        const QList<QByteArray> fields = lines[i].split('\t');
        QCOMPARE(fields.first(), given[i]);
        if (bad.contains(i + 1))
            QCOMPARE(fields.mid(1), QList<QByteArray>{"invalid"});
        else
            QCOMPARE(fields.mid(1), (QList<QByteArray>{"DCE", "4", "random"}));
    }
    // Each kind is named, and the time of the time-based ones given.
    const Run kinds =
        RunProgram({"--inspect", "00000000-0000-0000-0000-000000000000",
                    "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "017f22e2-79b0-7cc3-98c4-dc0c0c07398f",
                    "1ec9414c-232a-6b00-b3c8-9f6bdeced846", "c232ab00-9414-11ec-b3c8-9f6bdeced846",
                    "6ba7b811-9dad-11d1-80b4-00c04fd430c8", "aad03681-8b63-5304-89e0-8ca8f49461b5",
                    "0f8fad5b-d9cb-c69f-0165-70867728950e"});
    QCOMPARE(kinds.exitCode, 0);
    const QList<QByteArray> kindLines = kinds.out.trimmed().split('\n');
    QCOMPARE(kindLines.size(), 8);
    const QStringList expected{
        "NCS\t0\tnil",
        "future\t0\tmax",
        "DCE\t7\ttime-v7\t2022-02-22T19:22:22.000Z",
        "DCE\t6\ttime-v6\t2022-02-22T19:22:22.0000000Z",
        "DCE\t1\ttime-based\t2022-02-22T19:22:22.0000000Z",
        "DCE\t1\ttime-based\t1998-02-04T22:13:53.1511825Z",
        "DCE\t5\tname-based-sha1",
        "NCS\t0\tunknown",
    };
    // section('\t', 1) drops the echoed input, leaving what the program made of it.
    for (int i = 0; i < kindLines.size(); ++i)
        QCOMPARE(QString::fromUtf8(kindLines[i]).section('\t', 1), expected[i]);
}

void TestCliProgram::inspectAsJson()
{
    QList<int> bad;
    // This last line holds four entries separated by blanks: a leading quote, a backslash, a
    // control byte, and a byte that is no UTF-8 followed by the closing quote.
    const QByteArray list = MixedList(&bad) + "\"quoted \\ \x01 \xFF\"\n";
    const Run run = RunProgram({"--inspect", "--json"}, list);
    QCOMPARE(run.exitCode, 1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonArray entries = document.array();
    const QList<QByteArray> given = list.trimmed().split('\n');
    QCOMPARE(entries.size(), given.size() + 3); // the last line holds four entries
    // Every object has the same members: null where an entry has no such value.
    const QStringList members{"input", "kind", "time", "uuid", "valid", "variant", "version"};
    for (const QJsonValue &entry : entries)
        QCOMPARE(entry.toObject().keys(), members);
    // Every line but the last holds one entry, so entry i matches given line i.
    for (int i = 0; i < given.size() - 1; ++i) {
        const QJsonObject entry = entries[i].toObject();
        QCOMPARE(entry["input"].toString().toUtf8(), given[i]);
        QCOMPARE(entry["valid"].toBool(), !bad.contains(i + 1));
        QVERIFY(entry["time"].isNull()); // version 4 holds no time
        if (!bad.contains(i + 1)) {
            QCOMPARE(entry["uuid"].toString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
            QCOMPARE(entry["version"].toInt(), 4);
            QCOMPARE(entry["kind"].toString(), "random");
            QCOMPARE(entry["variant"].toString(), "DCE");
        } else {
            for (const char *member : {"uuid", "variant", "version", "kind"})
                QVERIFY2(entry[member].isNull(), member);
        }
    }
    // A time-based identifier's time is a string.
    const Run timed = RunProgram({"--inspect", "--json", "017f22e2-79b0-7cc3-98c4-dc0c0c07398f"});
    QCOMPARE(QJsonDocument::fromJson(timed.out).array().first().toObject()["time"].toString(),
             "2022-02-22T19:22:22.000Z");
    // The bytes that JSON cannot carry as they are come through escaped, never raw.
    const qsizetype last = given.size() - 1;
    QCOMPARE(entries[last].toObject()["input"].toString(), QString("\"quoted"));
    QCOMPARE(entries[last + 1].toObject()["input"].toString(), QString("\\"));
    QCOMPARE(entries[last + 2].toObject()["input"].toString(), QString("\x01"));
    // The invalid byte arrives as U+FFFD, so the JSON holds valid UTF-8; the closing quote stays
    // attached to it.
    QCOMPARE(entries[last + 3].toObject()["input"].toString(), QString(QChar(0xFFFD)) + '"');
}

void TestCliProgram::readersTakeLfAndCrlf_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CRLF (Windows)") << QByteArray("\r\n");
}

// Lists written on Linux and on Windows read alike, every form, the bad line counted right.
void TestCliProgram::readersTakeLfAndCrlf()
{
    QFETCH(QByteArray, lineEnd);
    QByteArray list;
    for (const Written &written : everyForm)
        list += written.upper + lineEnd;
    list += "nonsense" + lineEnd;
    const QByteArray plain = everyForm[1].lower;
    const Run converted = RunProgram({"--convert", "-f", "plain"}, list);
    QCOMPARE(converted.out, QByteArray(plain + "\n").repeated(everyForm.size()));
    QCOMPARE(converted.err, QByteArray("stampwell: line 7: 'nonsense' is not an identifier\n"));
    QCOMPARE(converted.exitCode, 1);
    const Run inspected = RunProgram({"--inspect"}, list);
    const QList<QByteArray> lines = inspected.out.split('\n');
    // Six identifiers, the nonsense line, and the empty element after the last line end.
    QCOMPARE(lines.size(), everyForm.size() + 2);
    for (qsizetype i = 0; i < everyForm.size(); ++i)
        QCOMPARE(lines[i], everyForm[i].upper + "\tDCE\t4\trandom");
    QCOMPARE(lines[everyForm.size()], QByteArray("nonsense\tinvalid"));
    QCOMPARE(inspected.exitCode, 1);
}

void TestCliProgram::largeInputStreams()
{
    // Far more identifiers than memory would want at once, streamed through --convert.
    SKIP_ON_WINDOWS("a process's peak memory under Wine is mostly Wine's");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString input = folder.filePath("in"), output = folder.filePath("out");
    // 1500000 identifiers of 39 bytes each in registry form, 38 characters and LF, is 58.5 MB.
    const int count = 1500000; // 58 MB of registry forms
    QCOMPARE(
        RunMeasured({"-C", QString::number(count), "-f", "registry"}, "/dev/null", input).status,
        0);
    QCOMPARE(QFileInfo(input).size(), qint64(count) * 39);
    const Measured measured = RunMeasured({"--convert", "-f", "hex"}, input, output);
    QCOMPARE(measured.status, 0);
    // Each hex line is 33 bytes, 32 digits and LF.
    QCOMPARE(QFileInfo(output).size(), qint64(count) * 33);
#ifndef SANITIZED_PROGRAM
    // 16 MiB is far below the input's size, so the run cannot have held its input at once; under
    // sanitizers their runtime's memory would dominate.
    QVERIFY2(measured.peakKiB < 16 * 1024, qPrintable(QString("%1 KiB").arg(measured.peakKiB)));
#endif
}

void TestCliProgram::convertKeepsTheSymbolOfADefine_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");
    const QByteArray define = Example("define");
    QTest::newRow("define keeps it")
        << QStringList{"-f", "define"} << QByteArray(define).replace("<<name>>", "IID_Foo");
    QTest::newRow("--symbol names another") << QStringList{"-f", "define", "--symbol", "IID_Bar"}
                                            << QByteArray(define).replace("<<name>>", "IID_Bar");
    QTest::newRow("another form has none") << QStringList{"-f", "c"} << Example("c");
}

void TestCliProgram::convertKeepsTheSymbolOfADefine()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);
    // The define is given in uppercase with IID_Foo as its symbol.
    const QByteArray define = Example("define", true).replace("<<name>>", "IID_Foo");
    // As an argument, and as a line of standard input without its ';'.
    const Run fromArgument = RunProgram(QStringList{"--convert"} + options + QStringList{define});
    QCOMPARE(fromArgument.err, QByteArray());
    QCOMPARE(fromArgument.exitCode, 0);
    QCOMPARE(fromArgument.out, output + "\n");
    // chopped(1) takes off the final ';', so the line read is a DEFINE_GUID without one.
    const Run fromInput = RunProgram(QStringList{"--convert"} + options, define.chopped(1) + "\n");
    QCOMPARE(fromInput.exitCode, 0);
    QCOMPARE(fromInput.out, output + "\n");
}

void TestCliProgram::fileGivenAsIdentifierGetsAHint()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath("ids.txt");
    QVERIFY(WriteFile(file, Example("plain") + "\n"));
    const QByteArray quoted = "'" + file.toLocal8Bit() + "'";
    for (const char *job : {"--convert", "--inspect"}) {
        // Argument 1 is an identifier, argument 2 the file's path and argument 3 nonsense.
        const Run run = RunProgram({job, Example("hex"), file, "nonsense"});
        QCOMPARE(run.exitCode, 1);
        // The hint names both ways of reading the file; only --convert reports the third argument
        // on standard error.
        QCOMPARE(run.err, "stampwell: argument 2: " + quoted +
                              " is not an identifier; to read the file: stampwell " + job + " < " +
                              quoted + ", or stampwell --extract " + quoted +
                              (QByteArray(job) == "--convert"
                                   ? "\nstampwell: argument 3: 'nonsense' is not an identifier\n"
                                   : "\n"));
        if (QByteArray(job) == "--inspect")
            QCOMPARE(run.out.split('\n').value(1), file.toLocal8Bit() + "\tinvalid");
    }
    // What the hint says works.
    const Run extracted = RunProgram({"--extract", "-f", "hex", file});
    QCOMPARE(extracted.exitCode, 0);
    QCOMPARE(extracted.out, Example("hex") + "\n");
}

void TestCliProgram::longLinesAreReadWhole_data()
{
    // One line of far more than is held at once: whatever is cut between pieces must be cut
    // between entries, never inside a character, a blank or an initializer.
    QTest::addColumn<QByteArray>("separator");
    QTest::addColumn<QByteArray>("form"); // how each identifier is written on the line
    QTest::newRow("no-break spaces") << QByteArray("\xc2\xa0") << QByteArray("plain");
    QTest::newRow("ideographic spaces") << QByteArray("\xe3\x80\x80") << QByteArray("plain");
    QTest::newRow("byte order marks") << QByteArray("\xef\xbb\xbf") << QByteArray("registry");
    QTest::newRow("c initializers, blanks round every comma")
        << QByteArray(" , ") << QByteArray("spaced c");
    QTest::newRow("define lines, no-break spaces inside")
        << QByteArray(" ") << QByteArray("define");
}

void TestCliProgram::longLinesAreReadWhole()
{
    QFETCH(QByteArray, separator);
    QFETCH(QByteArray, form);
    // 40000 identifiers make one line over 1 MiB in every form, as the check below requires.
    const int count = 40000;
    QByteArray line, expected;
    for (int n = 1; n <= count; ++n) {
        line += (n > 1 ? separator : QByteArray()) + WrittenAs(form, n);
        expected += NumberedId(n) + "\n";
    }
    // 1 << 20 is 1 MiB, so the line cannot be held whole.
    QVERIFY(line.size() > (1 << 20));
    const Run run = RunProgram({"--convert", "-f", "plain"}, line + "\n");
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.count('\n'), count);
    QCOMPARE(run.out, expected);
    // --extract gets the line without its line end, so the last identifier ends at end of input.
    const Run extracted = RunProgram({"--extract", "-f", "plain"}, line);
    QCOMPARE(extracted.err, QByteArray());
    QCOMPARE(extracted.out, expected);
}

// --extract finds every identifier in a text, --rewrite writes the text with each rewritten
// and every other byte as it was.
void TestCliProgram::longLinesWithoutIdentifiers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("invalid"); // entries that are no identifier
    // 1.2 MB of blanks and nothing else: no entry, so no error.
    QTest::newRow("400000 ideographic spaces") << QByteArray("\xe3\x80\x80").repeated(400000) << 0;
    QTest::newRow("no-break spaces and byte order marks")
        << QByteArray("\xc2\xa0\xef\xbb\xbf").repeated(300000) << 0;
    // Longer than is held at once: one entry, its start shown, whatever the rest.
    QTest::newRow("one word of 3 MiB") << QByteArray("x\xc3\xa9").repeated(1 << 20) << 1;
    QTest::newRow("a word of 2 MiB between blanks")
        << "a " + QByteArray("y").repeated(2 << 20) + " b" << 3;
}

void TestCliProgram::longLinesWithoutIdentifiers()
{
    QFETCH(QByteArray, line);
    QFETCH(int, invalid);
    const Run run =
        RunProgram({"--convert", "-f", "registry"}, line + "\n" + Example("plain") + "\n");
    QCOMPARE(run.exitCode, invalid == 0 ? 0 : 1);
    QCOMPARE(run.out, Example("registry", true) + "\n");
    QCOMPARE(run.err.count('\n'), invalid);
    QCOMPARE(run.err.count("stampwell: line 1: '"), invalid);
}

void TestCliProgram::blankCutBetweenReadsAfterALongWord()
{
    // Read from a file, the input comes in blocks of 64 KiB: a word longer than the 1 MiB held
    // of a line ends, here, in the middle of the ideographic space after it, the 17th block
    // ending after its first byte. The identifier after the space is still read.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString input = folder.filePath("in");
    // 17 × 65536 − 1 bytes of "y" put the space's first byte at position 17 × 65536, the last byte
    // of the 17th block.
    const QByteArray word = QByteArray("y").repeated(17 * 65536 - 1);
    QVERIFY(WriteFile(input, word + ideographicSpace + Example("plain") + "\n"));
    QProcess process;
    process.setProcessEnvironment(Headless());
    // Standard input is the file itself, so the reads come in the block size the comment above
    // describes.
    process.setStandardInputFile(input);
    StartProgram(process, {"--convert", "-f", "hex"});
    QVERIFY(process.waitForFinished(120000));
    // The long word is one bad entry, so the run fails even though the identifier is converted.
    QCOMPARE(process.exitCode(), 1);
    const QByteArray line = Example("hex") + "\n";
    // QProcess is read directly here, so on Windows the expected line end is CRLF.
    QCOMPARE(process.readAllStandardOutput(), windowsProgram ? WindowsText(line) : line);
    QCOMPARE(process.readAllStandardError().count("is not an identifier"), 1);
}

void TestCliProgram::searchesText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("output");
    const QByteArray plain = Example("plain");
    const QByteArray registry = Example("registry", true);
    const QByteArray hex = Example("hex");
    const QByteArray c = Example("c");
    const QByteArray twice = plain + "\n" + plain + "\n";
    // Three identifiers: quoted in C, quoted in JSON in uppercase, and in registry form in SQL.
    QTest::newRow("code, JSON and SQL")
        << "const char *id = \"" + plain + "\";\r\n[\"" + plain.toUpper() +
               "\", 'x']\nINSERT INTO t VALUES ('" + registry + "');\n"
        << QStringList{"--extract", "-f", "plain"} << plain + "\n" + twice;
    // The C initializer spans lines and its variable name is not taken as a symbol, while the
    // DEFINE_GUID's IID_Foo is kept; 0x0f8fad5bL shows an L suffix is read too.
    QTest::newRow("C forms over several lines, DEFINE_GUID keeps its symbol")
        << QByteArray(
               "static const GUID g =\n    { 0x0f8fad5b, 0xd9cb, 0x469f,\n"
               "      { 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e } };\n"
               "DEFINE_GUID(IID_Foo, 0x0f8fad5bL, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, "
               "0x28, 0x95, 0x0e);\n")
        << QStringList{"--extract", "-f", "define"}
        << Example("define") + "\n" + QByteArray(Example("define")).replace("<<name>>", "IID_Foo") +
               "\n";
    // A file name, a URN with braces and 32 braced digits each give the example in hex.
    QTest::newRow("file names, URNs, braces round the 32 digits")
        << "backup-" + plain + ".tar urn:uuid:{" + plain + "}\t{" + hex.toUpper() + "}\n"
        << QStringList{"--extract", "-f", "hex"} << (hex + "\n").repeated(3);
    QTest::newRow("the 32 digits alone on their line count")
        << "  \"" + hex + "\",\n" + hex.toUpper() + "\n"
        << QStringList{"--extract", "-f", "plain"} << twice;
    // 32 hex digits next to a file name or after "md5" are left alone.
    QTest::newRow("the 32 digits amid text are taken for a hash")
        << hex + "  file.txt\nmd5 " + hex + "\n"
        << QStringList{"--extract"} << QByteArray();
    // An identifier glued to other word characters (digits, letters or an underscore) is part of a
    // longer word, so nothing is extracted.
    QTest::newRow("not part of a longer word")
        << "da39a3ee5e6b4b0d3255bfef95601890afd80709 " + hex + "0f 0" + plain + " " + plain +
               "0 x" + plain + " " + plain + "_1 {" + plain + "0}\n"
        << QStringList{"--extract"} << QByteArray();
    QTest::newRow("blanks of every kind round it")
        << "\xef\xbb\xbf" + plain + "\xc2\xa0" + registry + "\xe3\x80\x80" + c + "\n"
        << QStringList{"--extract", "-f", "plain"} << plain + "\n" + twice;
    QTest::newRow("text without any")
        << QByteArray("notes\n\nbuild 42\n") << QStringList{"--extract"} << QByteArray();
    const QByteArray define = Example("define");
    const QByteArray withSymbol = QByteArray(define).replace("<<name>>", "IID_Foo");
    // CR LF line ends, bytes that are no UTF-8, a no-break space, and no last line end.
    const QByteArray text = "a = \"" + plain + "\";\r\n\xff\xfe " + plain.toUpper() +
                            ",\xc2\xa0md5 " + Example("hex") + " x\r\n" + withSymbol +
                            "\r\nDEFINE_GUID(IID_Foo, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, "
                            "0x70, 0x86, 0x77, 0x28, 0x95, 0x0e)\r\nend";
    // The md5 hex amid text stays, and each DEFINE_GUID, with or without its ';', is replaced
    // whole by one registry form.
    QTest::newRow("rewrite: registry, upper")
        << text << QStringList{"--rewrite", "-f", "registry", "--upper"}
        << "a = \"" + registry + "\";\r\n\xff\xfe " + registry + ",\xc2\xa0md5 " + Example("hex") +
               " x\r\n" + registry + "\r\n" + registry + "\r\nend";
    // Each DEFINE_GUID keeps its symbol IID_Foo, and the one without a ';' is still written
    // without it; the others get the <<name>> placeholder.
    QTest::newRow("rewrite: define keeps the symbols and the semicolons as they were")
        << text << QStringList{"--rewrite", "-f", "define", "--upper"}
        << "a = \"" + Example("define", true) + "\";\r\n\xff\xfe " + Example("define", true) +
               ",\xc2\xa0md5 " + Example("hex") + " x\r\n" +
               QByteArray(Example("define", true)).replace("<<name>>", "IID_Foo") + "\r\n" +
               QByteArray(Example("define", true)).replace("<<name>>", "IID_Foo").chopped(1) +
               "\r\nend";
    const QByteArray noneHere = "da39a3ee5e6b4b0d3255bfef95601890afd80709 " + Example("hex") +
                                "  file.txt\r\n0" + plain + " x" + plain + "_1\n";
    // Nothing is an identifier here, so the text comes back unchanged.
    QTest::newRow("rewrite: hashes and longer words stay")
        << noneHere << QStringList{"--rewrite", "-f", "registry"} << noneHere;
    QTest::newRow("rewrite: nothing to rewrite")
        << QByteArray("\xff\r\n\r\nno identifier\n") << QStringList{"--rewrite"}
        << QByteArray("\xff\r\n\r\nno identifier\n");
}

void TestCliProgram::searchesText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, output);
    const Run run = RunProgram(options, text);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // Windows: --rewrite keeps every byte but for a bare LF, written as CRLF.
    if (windowsProgram)
        QCOMPARE(run.rawOut, WindowsText(output));
    else
        QCOMPARE(run.out, output);
}

void TestCliProgram::extractReadsFilesAsGrepDoes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(WriteFile(folder.filePath("a.txt"), "id " + NumberedId(1) + "\n"));
    QVERIFY(WriteFile(folder.filePath("b.txt"),
                      NumberedId(3) + " " + NumberedId(4))); // no last line end
    const QString missing = folder.filePath("missing.txt");
    // Output follows the arguments' order, "-" being standard input; the missing file and the
    // folder are each reported, and the run goes on to b.txt.
    const Run run = RunProgram({"--extract", "-f", "plain", folder.filePath("a.txt"), missing, "-",
                                folder.path(), folder.filePath("b.txt")},
                               "from standard input: " + NumberedId(2).toUpper() + "\n");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, NumberedId(1) + "\n" + NumberedId(2) + "\n" + NumberedId(3) + "\n" +
                          NumberedId(4) + "\n");
    // Windows' message starts with a capital letter and ends with a period; only that shape is
    // checked.
    if (windowsProgram) // in Windows' words, which differ between Wine and Windows
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                        "stampwell: '" + QRegularExpression::escape(missing) +
                                        "': [A-Z][^\\n]*\\.\\nstampwell: '" +
                                        QRegularExpression::escape(folder.path()) +
                                        "': [A-Z][^\\n]*\\.\\n"))
                     .match(QString::fromUtf8(run.err))
                     .hasMatch(),
                 run.err.constData());
    else
        QCOMPARE(run.err, "stampwell: '" + missing.toLocal8Bit() +
                              "': No such file or directory\nstampwell: '" +
                              folder.path().toLocal8Bit() + "': Is a directory\n");
    // Standard input when no file is named.
    const Run fromInput = RunProgram({"--extract", "-f", "registry", "--upper"}, NumberedId(5));
    QCOMPARE(fromInput.exitCode, 0);
    QCOMPARE(fromInput.out, "{" + NumberedId(5).toUpper() + "}\n");
}

void TestCliProgram::rewriteStreamsLongLinesWhole()
{
    // Lines far longer than is held at once, and text far larger: every identifier is
    // rewritten, every other byte kept, in bounded memory.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString input = folder.filePath("in"), output = folder.filePath("out");
    // 60000 entries with a CRLF after every 20000th, the others followed by an ideographic space
    // when odd and a no-break space when even.
    const auto text = [](bool rewritten) {
        QByteArray text;
        // Each entry is 39 bytes plus a 2- or 3-byte blank, about 2.5 MB a copy, 25 MB for the
        // ten.
        for (int n = 1; n <= 60000; ++n) {
            const QByteArray separator = n % 20000 == 0 ? "\r\n"
                                         : n % 2        ? "\xe3\x80\x80"
                                                        : "\xc2\xa0";
            text += rewritten ? "'{" + NumberedId(n).toUpper() + "}'," + separator
                              : "'" + NumberedId(n) + "'," + separator;
        }
        return text;
    };
    const int copies = 10;
    {
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray original = text(false);
        for (int copy = 0; copy < copies; ++copy)
            QCOMPARE(file.write(original), original.size());
    }
#ifdef SANITIZED_PROGRAM
    const rlim_t limit = RLIM_INFINITY; // the sanitizers' own memory is no measure of ours
#else
    // Far less than the text; under Wine, Wine's own memory would count: no limit.
    const rlim_t limit = windowsProgram ? RLIM_INFINITY : 16 << 20;
#endif
    // Under a 16 MiB data limit a run that held the text would fail to allocate; RunWithDataLimit
    // then returns -1 instead of 0.
    QCOMPARE(RunWithDataLimit({"--rewrite", "-f", "registry", "--upper"}, input, output, limit), 0);
    const QByteArray rewritten = text(true);
    QFile result(output);
    QVERIFY(result.open(QIODevice::ReadOnly));
    // Each rewritten copy is larger than its original by two braces per identifier; size and
    // content are checked copy by copy.
    QCOMPARE(result.size(), qint64(rewritten.size()) * copies);
    for (int copy = 0; copy < copies; ++copy)
        QVERIFY2(result.read(rewritten.size()) == rewritten, qPrintable(QString::number(copy)));
}

void TestCliProgram::clockNoIdentifierCanHold_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("clock");  // seconds since 1970
    QTest::addColumn<QByteArray>("err"); // empty: the run succeeds

    // A version 7 identifier cannot hold a time before 1970, nor one past the year the message
    // names.
    const QByteArray v7 = "stampwell: the system clock reads a time before 1970 or past the year "
                          "10889, which a version 7 identifier cannot hold\n";
    const QByteArray gregorian = "stampwell: the system clock reads a time before 1582 or past "
                                 "the year 5236, which a time-based identifier cannot hold\n";
    // Seconds since 1970, in the string the preload reads from STAMPWELL_TEST_CLOCK.
    const QString before1970 = "-1", in1960 = "-315619200", year6000 = "127174492800";
    QTest::newRow("v7, a second before 1970") << QStringList{"-7"} << before1970 << v7;
    QTest::newRow("v7, many") << QStringList{"-7", "-C", "1000"} << before1970 << v7;
    QTest::newRow("v7, the year 6000 fits") << QStringList{"-7"} << year6000 << QByteArray();
    QTest::newRow("v6, 1960 fits") << QStringList{"-6"} << in1960 << QByteArray();
    QTest::newRow("v1, 1960 fits") << QStringList{"-t"} << in1960 << QByteArray();
    QTest::newRow("v6, the year 6000") << QStringList{"-6"} << year6000 << gregorian;
    QTest::newRow("v1, the year 6000") << QStringList{"--time"} << year6000 << gregorian;
    // Version 4 reads no clock, so a clock before 1970 does not matter.
    QTest::newRow("v4 needs no clock") << QStringList{"-r"} << before1970 << QByteArray();
}

void TestCliProgram::clockNoIdentifierCanHold()
{
    SKIP_ON_WINDOWS("no LD_PRELOAD to set a Windows program's clock");
#ifndef CLOCK_SHIFT
    QSKIP("a sanitized program cannot have a library preloaded before the sanitizers' runtime");
#else
    QFETCH(QStringList, args);
    QFETCH(QString, clock);
    QFETCH(QByteArray, err);
    QProcess process;
    QProcessEnvironment env = Headless();
    // The preloaded library from ClockShift.cpp replaces only CLOCK_REALTIME, with the whole
    // seconds given and zero nanoseconds.
    env.insert("LD_PRELOAD", CLOCK_SHIFT);
    env.insert("STAMPWELL_TEST_CLOCK", clock);
    process.setProcessEnvironment(env);
    // Started directly, never through the emulator, since the test is skipped for Windows
    // programs.
    process.start(program, args + QStringList{"-f", "hex"});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.readAllStandardError(), err);
    QCOMPARE(process.exitCode(), err.isEmpty() ? 0 : 1);
    const QByteArray out = process.readAllStandardOutput();
    if (!err.isEmpty()) {
        // A clock out of range must stop the run before anything is written.
        QCOMPARE(out, QByteArray()); // nothing with a wrapped-round time
        return;
    }
    // One identifier in hex, 32 digits and the line end.
    QCOMPARE(out.size(), 33);
    if (args.first() == "-7") {
        // The timestamp is the clock's, not one near the end of the range.
        QCOMPARE(out.left(12).toLongLong(nullptr, 16), clock.toLongLong() * 1000);
    }
#endif
}

void TestCliProgram::fullDiskIsReported_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("identifiers") << QStringList{"--count", "100000"};
    QTest::newRow("one identifier") << QStringList{"--v7"};
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("converted") << QStringList{"--convert", "0f8fad5bd9cb469fa16570867728950e"};
    QTest::newRow("inspected") << QStringList{"--inspect", "0f8fad5bd9cb469fa16570867728950e"};
}

void TestCliProgram::fullDiskIsReported()
{
    QFETCH(QStringList, args);
    // Writing to /dev/full fails with ENOSPC, whatever is written.
    const Run run = RunProgram(args, {}, "/dev/full");
    QVERIFY(!run.crashed);
    // Wine passes the kernel's ENOSPC on as ERROR_DISK_FULL, said in the system's words: its
    // message table's under Wine, Windows' own on Windows.
    const QList<QByteArray> words =
        windowsProgram ? QList<QByteArray>{"Disk full.", "There is not enough space on the disk."}
                       : QList<QByteArray>{"No space left on device"};
    const QByteArray start = "stampwell: write error: ";
    // The part between the prefix and the final line end must be exactly one of the accepted
    // wordings.
    QVERIFY2(run.err.startsWith(start) && run.err.endsWith('\n') &&
                 words.contains(run.err.sliced(start.size(), run.err.size() - start.size() - 1)),
             run.err.constData());
    QCOMPARE(run.exitCode, 1);
}

void TestCliProgram::closedStandardStreams_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("closed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("err"); // when standard error is open
    QTest::addColumn<int>("lines");      // of standard output, when it is open
    // A closed output fails on its first write with EBADF, reported as a write error with status
    // 1.
    const QByteArray badOutput = "stampwell: write error: Bad file descriptor\n";
    QTest::newRow("output closed")
        << QStringList{"-f", "plain"} << QList<int>{1} << 1 << badOutput << 0;
    // The text for the clipboard is held in a file of its own, which must not take the
    // number of the closed output (and be copied into itself, endlessly).
    QTest::newRow("output closed, --copy")
        << QStringList{"--copy", "-C", "3", "-f", "plain"} << QList<int>{1} << 1 << badOutput << 0;
    QTest::newRow("input closed, --convert")
        << QStringList{"--convert", "-f", "plain"} << QList<int>{0} << 1
        << QByteArray("stampwell: read error: Bad file descriptor\n") << 0;
    // Generating reads no input, so a closed standard input and error still let three lines
    // through with status 0.
    QTest::newRow("input and error closed")
        << QStringList{"-C", "3", "-f", "plain"} << QList<int>{0, 2} << 0 << QByteArray() << 3;
}

// As a parent that closed them starts it (`stampwell >&-`): a closed stream stays closed to
// the program, whatever it opens on the way.
void TestCliProgram::closedStandardStreams()
{
    QFETCH(QStringList, args);
    QFETCH(QList<int>, closed);
    QFETCH(int, status);
    QFETCH(QByteArray, err);
    QFETCH(int, lines);
    // The descriptors are closed in the child before exec, as a shell's >&- would leave them.
    const Run run = RunProgram(args, {}, {}, program, closed);
    QVERIFY2(!run.crashed, "the run did not end");
    QCOMPARE(run.exitCode, status);
    if (windowsProgram && !err.isEmpty()) {
        // The same failure, said in Windows' words for it (its message table's, which differ
        // between Wine and Windows).
        const QByteArray failure = err.left(err.indexOf("error: ") + 7);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                        QRegularExpression::escape(failure) + "[A-Z][^\\n]*\\.\\n"))
                     .match(QString::fromUtf8(run.err))
                     .hasMatch(),
                 run.err.constData());
    } else if (!closed.contains(2)) {
        QCOMPARE(run.err, err);
    }
    // Standard output is checked only when it was left open; lines is how many plain identifiers
    // must come out.
    if (!closed.contains(1))
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(Lines(plain4, lines)))
                     .match(QString::fromLatin1(run.out))
                     .hasMatch(),
                 run.out.constData());
}

void TestCliProgram::readerGoingAway_data()
{
    QTest::addColumn<bool>("sigpipeIgnored");
    QTest::addColumn<QByteArray>("err");
    // As a shell leaves it: SIGPIPE ends the run at once, quietly, as it ends `yes`.
    QTest::newRow("SIGPIPE at its default") << false << QByteArray();
    // A parent that ignores SIGPIPE asks to hear of it as a failed write: as GNU tools, a
    // message and status 1, among the statuses the manual names.
    QTest::newRow("SIGPIPE ignored") << true << QByteArray("stampwell: write error: Broken pipe\n");
}

void TestCliProgram::readerGoingAway()
{
    // As in `stampwell --count 9223372036854775807 | head -n 1`: the reader takes a line and
    // goes; the run must end at once.
    QFETCH(bool, sigpipeIgnored);
    QFETCH(QByteArray, err);
    if (windowsProgram && sigpipeIgnored)
        QSKIP("Windows has no SIGPIPE to ignore");
    int out[2], said[2];
    // Created close-on-exec, so the child receives only the ends dup2 copies to 1 and 2, and no
    // stray read end that would keep the pipe open.
    QCOMPARE(pipe2(out, O_CLOEXEC), 0);
    QCOMPARE(pipe2(said, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, said[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // The child's SIGPIPE is reset to its default only in this row; in the other the ignored state
    // set below carries over.
    if (!sigpipeIgnored)
        sigaddset(&defaults, SIGPIPE); // as a shell leaves it, whatever this test process does
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // An ignored signal stays ignored across exec: the parent's setting is the child's.
    const auto previous = std::signal(SIGPIPE, sigpipeIgnored ? SIG_IGN : SIG_DFL);
    // Through the emulator when there is one (wine stampwell.exe).
    const QByteArray launcher = emulator.toLocal8Bit(), path = program.toLocal8Bit();
    std::vector<char *> argv;
    if (!launcher.isEmpty())
        argv.push_back(const_cast<char *>(launcher.constData()));
    // 9223372036854775807 is the largest signed 64-bit value, far more than the run could ever
    // write.
    for (const char *arg : {path.constData(), "--count", "9223372036854775807"})
        argv.push_back(const_cast<char *>(arg));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH, so an emulator given by name, such as wine, is found.
    const int spawned = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    std::signal(SIGPIPE, previous);
    // The parent closes its write ends, so reading said later sees end of file once the child has
    // gone.
    close(out[1]);
    close(said[1]);
    QCOMPARE(spawned, 0);

    char line[39];
    // Reads the start of the output, then closes the only read end, so the child's next write
    // finds no reader.
    QCOMPARE(read(out[0], line, sizeof line), ssize_t(sizeof line));
    close(out[0]);

    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t ended = 0;
    // Polls for up to 10 seconds; a child still running then is killed and the test fails.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < 10000)
        QTest::qSleep(10);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the run went on after its reader had gone");
    }
    // What the child wrote to standard error, up to 256 bytes; empty when it was ended by the
    // signal.
    QByteArray message(256, '\0');
    const ssize_t saidLength = read(said[0], message.data(), message.size());
    close(said[0]);
    QCOMPARE(message.left(std::max<ssize_t>(saidLength, 0)), err);
    // On Windows the failed write ends the run with 128 plus SIGPIPE's number, as a shell would
    // report a death by the signal.
    if (windowsProgram) // no SIGPIPE: the failed write ends the run as the signal would
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGPIPE,
                 qPrintable(QString("status %1").arg(status)));
    else if (sigpipeIgnored)
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 1,
                 qPrintable(QString("status %1").arg(status)));
    else
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE,
                 qPrintable(QString("status %1").arg(status)));
}

// argv[0] starts every message: one with control characters is quoted as a typed value is, so
// the message stays one line and leaves the terminal be; both programs alike.
void TestCliProgram::hostileProgramNameIsQuoted()
{
    SKIP_ON_WINDOWS("Windows' file names cannot hold control characters");
    QTemporaryDir links;
    QVERIFY(links.isValid());
    for (const QString &path : {program, windowProgram}) {
        // A symlink whose name ends in a terminal title escape, so argv[0] carries it.
        const QString link = links.filePath(QFileInfo(path).fileName() + "\x1b]0;x\x07");
        QVERIFY(QFile::link(path, link));
        const Run run = RunProgram({"--bogus"}, {}, {}, link);
        QCOMPARE(run.exitCode, 2);
        // Only the file name part of argv[0] is shown, quoted as a hostile value is.
        const QByteArray shown = "$'" + QFileInfo(path).fileName().toLocal8Bit() + "\\033]0;x\\a'";
        QCOMPARE(run.err, shown + ": unrecognized option '--bogus'\nTry '" + shown +
                              " --help' for more information.\n");
        QVERIFY2(IsTerminalSafe(run.err), run.err.constData());
    }
}

void TestCliProgram::version4IdentifiersAreDistinct()
{
    const int count = 200000; // several blocks of output and of random bytes
    const Run run = RunProgram({"--count", QString::number(count), "--format", "hex"});
    QCOMPARE(run.exitCode, 0);
    const QList<QByteArray> lines = run.out.split('\n');
    // The final line end leaves an empty last element, hence count + 1.
    QCOMPARE(lines.size(), count + 1);
    QVERIFY(lines.last().isEmpty());
    // Built from every line but that empty last one.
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
    const Run run = RunProgram({"--v7", "-C", QString::number(count), "-f", "plain"});
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(run.exitCode, 0);
    QList<QByteArray> lines = run.out.split('\n');
    QCOMPARE(lines.size(), count + 1);
    lines.removeLast();
    // Starting from the time before the run means the first timestamp cannot precede it.
    qint64 previousStamp = before;
    int sameMillisecond = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray &line = lines[i];
        // In the plain form, character 14 is the version and 19 the variant.
        QVERIFY2(line.size() == 36 && line[14] == '7' && QByteArray("89ab").contains(line[19]),
                 line.constData());
        if (i > 0)
            QVERIFY2(lines[i - 1] < line, qPrintable(QString("line %1 does not increase").arg(i)));
        // Digits 0-7 and 9-12, skipping the hyphen at 8, are the 48-bit millisecond timestamp.
        const qint64 stamp = (line.left(8) + line.mid(9, 4)).toLongLong(nullptr, 16);
        QVERIFY2(stamp >= previousStamp && stamp <= after, line.constData());
        sameMillisecond += stamp == previousStamp;
        previousStamp = stamp;
    }
    // At least one pair of neighbours shares a millisecond, so the increasing order was kept by
    // something other than the clock.
    QVERIFY(sameMillisecond > 0); // the order held where the clock alone could not give it
}

void TestCliProgram::linksNoQt()
{
    SKIP_ON_WINDOWS("no ELF: stampwell.exe's imports are checked by tests/windows");
    QProcess readelf;
    readelf.start("readelf", {"--dynamic", program});
    QVERIFY(readelf.waitForFinished(30000));
    QCOMPARE(readelf.exitCode(), 0);
    QStringList needed;
    for (const QString &line : QString::fromUtf8(readelf.readAllStandardOutput()).split('\n'))
        if (line.contains("(NEEDED)"))
            needed << line.section('[', 1).section(']', 0, 0);
    // An empty list would mean the readelf output was not parsed, not that nothing is linked.
    QVERIFY(!needed.isEmpty());
    // Nor any display system's or the session bus's library: --copy loads a module that
    // links them, so a run without it never maps them.
    for (const char *library : {"libQt", "libxcb", "libwayland", "libsystemd", "libX11"})
        QVERIFY2(needed.filter(library).isEmpty(), qPrintable(needed.join(' ')));
#ifdef STATIC_RUNTIME
    // Start-up maps nothing of the C++ runtime: only the C library and its companions.
    QVERIFY2(needed.filter(QRegularExpression("^lib(stdc\\+\\+|gcc_s|m)\\.so")).isEmpty(),
             qPrintable(needed.join(' ')));
#endif
}

void TestCliProgram::copyWithNoClipboardToReach_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out"); // the whole of standard output, as a pattern

    QTest::newRow("--copy") << QStringList{"--copy"} << Lines(plain4, 1);
    QTest::newRow("--copy --notify -C 3 -f registry")
        << QStringList{"--copy", "--notify", "-C", "3", "-f", "registry"} << Lines(reg4, 3);
    QTest::newRow("--nil -f c --copy")
        << QStringList{"--nil", "-f", "c", "--copy"}
        << "\\{ 0x00000000, 0x0000, 0x0000, \\{ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, "
           "0x00 \\} \\}\n";
}

// With neither an X display nor a Wayland compositor, --copy still writes what it made, then
// says in one line that there is no clipboard, and fails; NuveltStampwell the same.
void TestCliProgram::copyWithNoClipboardToReach()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    SKIP_ON_WINDOWS("Windows always has its clipboard: tests/windows copies to it");
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(out));
    // Both programs, since Windows programs are skipped before this loop.
    for (const QString &path : {program, windowProgram}) {
        const Run run = RunProgram(args, {}, {}, path);
        QVERIFY(!run.crashed);
        // The output is written in full, but failing to reach a clipboard makes the run fail with
        // 1.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(pattern.match(QString::fromUtf8(run.out)).hasMatch(), run.out.constData());
        // Each program prefixes the message with its own name.
        const QByteArray name = path == program ? programName : windowName;
        QCOMPARE(run.err, name + ": no clipboard to reach: neither an X display nor a Wayland "
                                 "compositor with data-control\n");
    }
}

// The test needs no Qt application object: every check runs a separate process.
QTEST_APPLESS_MAIN(TestCliProgram)
#include "tst_cli_program.moc"
