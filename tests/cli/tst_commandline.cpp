// The command line in-process: which arguments belong to the window (every option Qt documents),
// which options each run takes, how a message shows what the user typed, and what a run does
// when the random source refuses, is interrupted or is asked for many identifiers at once.
#include "cli/BulkOutput.h"
#include "cli/CommandLine.h"
#include "cli/Quoting.h"
#include "platform/Com.h"

#include <QSet>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// What a run wrote to its two descriptors.
struct Outcome {
    std::optional<int> status;
    QByteArray out;
    QByteArray err;
};

// Rewinds first because the run's writes left the file position at the end. Reads in 4096-byte
// chunks until fread returns 0, then closes the file, so each temporary file can be read back only
// once.
QByteArray ReadBack(FILE *file)
{
    QByteArray text;
    std::rewind(file);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, qsizetype(got));
    std::fclose(file);
    return text;
}

// Builds argv the way main receives it: the program name first and a terminating null. Each
// element points into the caller's QByteArrays, which stay alive for the whole call. Standard
// output and error go to fresh temporary files, whose descriptors are handed to the run and read
// back once it returns.
Outcome Run(const QList<QByteArray> &args)
{
    std::vector<const char *> argv{"NuveltStampwell"};
    for (const QByteArray &arg : args)
        argv.push_back(arg.constData());
    argv.push_back(nullptr);
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    Outcome outcome;
    // argc leaves out the terminating null, so zero arguments give argc 1.
    outcome.status =
        cli::RunIfCommandLine(int(argv.size() - 1), argv.data(), {fileno(out), fileno(err)});
    outcome.out = ReadBack(out);
    outcome.err = ReadBack(err);
    return outcome;
}

// The random source's answers: errors for the first calls, then bytes; the sizes asked for.
struct EntropyScript {
    // Consumed from the front, one entry per call. A 0 entry lets that call succeed, so {0, 0,
    // ENOSYS} fails only the third request.
    std::vector<int> errors;
    // Every requested size is recorded, including requests that are then refused.
    std::vector<std::size_t> sizes;
} script;

// A refused call returns its scripted error before the buffer is touched. Otherwise the buffer is
// zeroed and a counter is copied into each whole 16-byte slot. For a size of 48, the slots at 0,
// 16 and 32 get the next three serials. The counter is static and init() does not reset it, so
// serials keep rising across runs and tests.
int ScriptedEntropy(void *buffer, std::size_t size)
{
    script.sizes.push_back(size);
    if (!script.errors.empty()) {
        const int error = script.errors.front();
        script.errors.erase(script.errors.begin());
        if (error != 0)
            return error;
    }
    // A serial number in each identifier's first octets: every identifier differs.
    static std::uint64_t serial = 0;
    auto *bytes = static_cast<unsigned char *>(buffer);
    std::memset(bytes, 0, size);
    // The bound at + 16 <= size leaves a tail shorter than 16 bytes zeroed, so nothing is written
    // past the buffer.
    for (std::size_t at = 0; at + 16 <= size; at += 16) {
        ++serial;
        std::memcpy(bytes + at, &serial, sizeof serial);
    }
    return 0;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Qt calls this before each test and each data row, so a row never inherits errors or sizes
    // left by an earlier one.
    void init() { script = {}; }
    // Runs after each test and each data row, so no test leaves the scripted source installed.
    void cleanup() { platform::SetEntropySource(nullptr); }
    void windowOrCommandLine_data();
    void windowOrCommandLine();
    void everyQtOptionStartsTheWindow_data();
    void everyQtOptionStartsTheWindow();
    void optionsGoWithTheirJobs_data();
    void optionsGoWithTheirJobs();
    void quotedValues_data();
    void quotedValues();
    void refusedRandomSourceIsReported_data();
    void refusedRandomSourceIsReported();
    void interruptedRandomSourceIsAskedAgain();
    void randomBytesAreDrawnInBlocks();
    void goneReaderIsAWriteErrorWhenSigpipeIsIgnored();
};

void TestCommandLine::windowOrCommandLine_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    // Status -1 also stands for a run that returned no value.
    QTest::addColumn<int>("status"); // -1: the window starts
    QTest::newRow("nothing") << QList<QByteArray>{} << -1;
    QTest::newRow("-platform value") << QList<QByteArray>{"-platform", "offscreen"} << -1;
    QTest::newRow("-style=value") << QList<QByteArray>{"-style=Windows"} << -1;
    QTest::newRow("several of the window's")
        << QList<QByteArray>{"-display",     ":1",        "-reverse", "-qwindowtitle",  "x",
                             "-widgetcount", "-geometry", "100x100",  "-platformtheme", "gtk3",
                             "-session",     "s"}
        << -1;
    // "--count" is consumed as the window option's value, so it never reaches the command line.
    QTest::newRow("a value that looks like ours")
        << QList<QByteArray>{"-qwindowtitle", "--count"} << -1;
    QTest::newRow("X11's -name, not -n ame") << QList<QByteArray>{"-name", "foo"} << -1;
    QTest::newRow("double-dash window option") << QList<QByteArray>{"--platform", "x"} << -1;
    QTest::newRow("ours") << QList<QByteArray>{"-C", "0"} << 0;
    // Status 2 shows that the command line took the option and refused the run, rather than
    // handing it to the window.
    QTest::newRow("our --name, not Qt's") << QList<QByteArray>{"--name", "x"} << 2;
    // "--names" is taken as an abbreviation, and "-title" after "--name" is that option's value,
    // so the whole line is ours and succeeds.
    QTest::newRow("abbreviations are ours")
        << QList<QByteArray>{"-s", "--names", "@dns", "--name", "-title"} << 0;
    // "-name" follows -N, so it is -N's value and not the X11 option.
    QTest::newRow("our value that looks like the window's")
        << QList<QByteArray>{"-s", "-n", "@dns", "-N", "-name"} << 0;
    QTest::newRow("glued namespace is ours") << QList<QByteArray>{"-n@dns"} << 2;
    QTest::newRow("unknown") << QList<QByteArray>{"-nope"} << 2;
    // "-stylex" is neither "-style" nor "-style=value", so it is refused as unknown instead of
    // starting the window.
    QTest::newRow("window option glued to a word") << QList<QByteArray>{"-stylex"} << 2;
    QTest::newRow("after --, a window option is an argument")
        << QList<QByteArray>{"--convert", "--", "-platform"} << 1;
    // A window option next to one of ours is refused as a mix, not split between the two.
    QTest::newRow("mixed") << QList<QByteArray>{"-reverse", "-C", "0"} << 2;
    QTest::newRow("a file to search is ours") << QList<QByteArray>{"--rew", "/dev/null"} << 0;
    QTest::newRow("after --, a window option is a file to search")
        << QList<QByteArray>{"--extract", "--", "-platform"} << 1;
}

// A run that returns no status maps to -1. Whenever the window is meant to start, the command line
// must have written nothing at all.
void TestCommandLine::windowOrCommandLine()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(int, status);
    const Outcome outcome = Run(args);
    QCOMPARE(outcome.status.value_or(-1), status);
    if (status == -1)
        QCOMPARE(outcome.out + outcome.err, QByteArray());
}

void TestCommandLine::everyQtOptionStartsTheWindow_data()
{
    // Qt 6's documented options (QGuiApplication, QApplication, and the X11 ones with their
    // aliases), each with a value where it takes one; Qt also takes each with two dashes.
    QTest::addColumn<QList<QByteArray>>("args");
    const QList<QList<QByteArray>> documented{{"-platform", "offscreen"},
                                              {"-platformpluginpath", "/tmp"},
                                              {"-platformtheme", "gtk3"},
                                              {"-plugin", "evdevtouch"},
                                              {"-qmljsdebugger=port:1234"},
                                              {"-qwindowgeometry", "1x1+0+0"},
                                              {"-qwindowicon", "stamp"},
                                              {"-qwindowtitle", "Stamp"},
                                              {"-reverse"},
                                              {"-session", "s1"},
                                              {"-style", "Fusion"},
                                              {"-style=Fusion"},
                                              {"-stylesheet", "a.qss"},
                                              {"-stylesheet=a.qss"},
                                              {"-widgetcount"},
                                              {"-display", ":1"},
                                              {"-geometry", "1x1+0+0"},
                                              {"-title", "Stamp"},
                                              {"-icon", "stamp"},
                                              {"-name", "stamp"},
                                              {"-visual", "TrueColor"},
                                              {"-ncols", "16"},
                                              {"-cmap"},
                                              {"-im", "xim"},
                                              {"-inputstyle", "root"},
                                              {"-nograb"},
                                              {"-dograb"},
                                              {"-sync"},
                                              {"-dialogs=none"},
                                              {"-fontengine=freetype"}};
    for (const QList<QByteArray> &args : documented) {
        // The row name is the option as typed, so "-style" and "-style=Fusion" get distinct rows.
        QTest::newRow(args.first().constData()) << args;
        if (args.first() == "-name")
            continue; // --name is the command line's own (the hashed name), as in uuidgen
        // Only the option gets the extra dash; its value stays as it is. For example, {"-style",
        // "Fusion"} becomes {"--style", "Fusion"}.
        QList<QByteArray> doubled = args;
        doubled.first().prepend('-');
        QTest::newRow(doubled.first().constData()) << doubled;
    }
}

// Each option is checked twice: alone it must yield no status and no output; placed after "--nil"
// the same arguments must be refused.
void TestCommandLine::everyQtOptionStartsTheWindow()
{
    QFETCH(QList<QByteArray>, args);
    const Outcome outcome = Run(args);
    QCOMPARE(outcome.status, std::optional<int>());
    QCOMPARE(outcome.out + outcome.err, QByteArray());
    // Next to one of ours, the same option is refused as a mix, with its name.
    const Outcome mixed = Run(QList<QByteArray>{"--nil"} + args);
    QCOMPARE(mixed.status, std::optional<int>(2));
    // The error names the option without any glued value: "--qmljsdebugger=port:1234" is reported
    // as '--qmljsdebugger'.
    QVERIFY2(mixed.err.contains("the window's option '" + args.first().split('=').first() + "'"),
             mixed.err.constData());
}

void TestCommandLine::optionsGoWithTheirJobs_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<bool>("taken");
    // The runs, each with what it needs to run at all.
    const QList<QPair<const char *, QList<QByteArray>>> runs{
        {"making", {}},
        {"by name", {"-s", "-n", "@dns", "-N", "00"}},
        {"--inspect", {"--inspect", "0f8fad5bd9cb469fa16570867728950e"}},
        {"--convert", {"--convert", "0f8fad5bd9cb469fa16570867728950e"}},
    };
    // Each option, and in which of the runs above it is taken ('+') or bad input ('-'). --copy
    // is left to the real program's tests: taken here, it would reach for a clipboard.
    const QList<QPair<QList<QByteArray>, const char *>> options{
        {{"-7"}, "+---"},
        {{"--nil"}, "+---"},
        {{"-n", "@url"}, "-+--"}, // by name: the last namespace given counts
        {{"-x"}, "-+--"},
        {{"-C", "2"}, "+---"},
        {{"-C", "1"}, "++--"},
        {{"--json"}, "--+-"},
        {{"-f", "hex"}, "++-+"},
        {{"--upper"}, "++-+"},
        {{"-f", "c", "--symbol", "IID_Stamp"}, "++-+"},
        {{"-f", "define", "--symbol", "IID_Stamp"}, "++-+"},
        {{"--symbol", "IID_Stamp"}, "----"},
        {{"-f", "urn", "--symbol", "IID_Stamp"}, "----"},
        {{"--notify"}, "----"},
        {{"--copy"}, "//--"},
        {{"0f8fad5bd9cb469fa16570867728950e"}, "--++"},
    };
    // Character run of takenIn belongs to runs[run]. Each row appends the option to that run's own
    // arguments: "-C 1" in "by name" runs "-s -n @dns -N 00 -C 1" and expects it taken.
    for (const auto &[option, takenIn] : options)
        for (qsizetype run = 0; run < runs.size(); ++run) {
            // '/' marks a pairing that gets no row at all.
            if (takenIn[run] == '/')
                continue;
            QTest::addRow("%s in %s", option.join(' ').constData(), runs[run].first)
                << runs[run].second + option << (takenIn[run] == '+');
        }
}

// The options' rules from outside: every option against every run, taken or refused.
void TestCommandLine::optionsGoWithTheirJobs()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(bool, taken);
    const Outcome outcome = Run(args);
    QVERIFY(outcome.status.has_value());
    // Any status other than 2 counts as taken, including 1. On failure the error output is
    // printed.
    QVERIFY2((*outcome.status == 2) != taken, outcome.err.constData());
    // A taken option must leave standard error empty. A refused one leaves exactly two lines.
    QCOMPARE(outcome.err.count('\n'), taken ? 0 : 2); // the fault, then the pointer to --help
}

// Values with no risky byte are shown inside single quotes. Any control byte, quote, byte that is
// not UTF-8, or listed Unicode format character switches the whole value to $'...' with one octal
// escape per byte. Long values are cut and followed by "...".
void TestCommandLine::quotedValues_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain") << QByteArray("hex") << QByteArray("'hex'");
    QTest::newRow("empty") << QByteArray("") << QByteArray("''");
    QTest::newRow("blank and backslash") << QByteArray("a b\\c") << QByteArray("'a b\\c'");
    // ESC becomes \033 and BEL becomes \a inside the $'...' form.
    QTest::newRow("escape sequence")
        << QByteArray("\x1b]0;pwned\x07") << QByteArray("$'\\033]0;pwned\\a'");
    QTest::newRow("line breaks and tab") << QByteArray("a\nb\r\t") << QByteArray("$'a\\nb\\r\\t'");
    QTest::newRow("quote") << QByteArray("it's") << QByteArray("$'it\\'s'");
    QTest::newRow("delete") << QByteArray("\x7f") << QByteArray("$'\\177'");
    QTest::newRow("UTF-8 letters stay") << QByteArray("Grüße 日本") << QByteArray("'Grüße 日本'");
    // U+009B is valid UTF-8, yet both of its bytes are escaped, because it acts as a control
    // character.
    QTest::newRow("C1 CSI") << QByteArray("\xC2\x9B") << QByteArray("$'\\302\\233'");
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xC3") << QByteArray("$'\\377\\303'");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QByteArray("$'\\300\\257'");
    QTest::newRow("right-to-left override")
        << QByteArray("a\u202Eb") << QByteArray("$'a\\342\\200\\256b'");
    QTest::newRow("line separator") << QByteArray("\u2028") << QByteArray("$'\\342\\200\\250'");
    QTest::newRow("long") << QByteArray(100, 'x') << "'" + QByteArray(64, 'x') + "'...";
    // The value is 65 bytes, and its 64th byte is the first half of "é". The cut therefore keeps
    // 63 bytes instead of splitting the character.
    QTest::newRow("long, cut before a whole character") << QByteArray(63, 'x') + "é"
                                                        << "'" + QByteArray(63, 'x') + "'...";
    // Bytes that are no UTF-8 are characters of their own when a long value is cut: shown
    // escaped, not dropped.
    QTest::newRow("long, bytes that are no UTF-8")
        << "abc" + QByteArray(100, '\x80') << "$'abc" + QByteArray("\\200").repeated(61) + "'...";
    // 62 letters, the lone \303 counted as one character, and one y make the 64 kept. The escape's
    // extra characters do not count toward the cut.
    QTest::newRow("long, a broken character then letters")
        << QByteArray(62, 'x') + "\xC3" + QByteArray(10, 'y')
        << "$'" + QByteArray(62, 'x') + "\\303y'...";
}

void TestCommandLine::quotedValues()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, shown);
    QCOMPARE(QByteArray::fromStdString(cli::Quoted(value.toStdString())), shown);
}

void TestCommandLine::refusedRandomSourceIsReported_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<std::vector<int>>("errors");
    QTest::addColumn<int>("linesBefore");
    QTest::newRow("at once") << QByteArray("1") << std::vector<int>{ENOSYS} << 0;
    // The first two draws succeed with idsPerDraw identifiers each, so 2 × idsPerDraw lines are
    // printed before the third draw is refused.
    QTest::newRow("after two blocks")
        << QByteArray("100000") << std::vector<int>{0, 0, ENOSYS} << int(2 * cli::idsPerDraw);
}

void TestCommandLine::refusedRandomSourceIsReported()
{
    QFETCH(QByteArray, count);
    QFETCH(std::vector<int>, errors);
    QFETCH(int, linesBefore);
    platform::SetEntropySource(&ScriptedEntropy);
    // Both the default form and --v7 must report the refusal identically. The script is reloaded
    // each time because the first pass consumed it.
    for (const QByteArray &v7 : {QByteArray(), QByteArray("--v7")}) {
        script.errors = errors;
        QList<QByteArray> args{"-C", count};
        if (!v7.isEmpty())
            args << v7;
        const Outcome outcome = Run(args);
        QCOMPARE(outcome.status, std::optional<int>(1));
        // One line only: the program name, the message, strerror's text for the scripted error,
        // and a newline.
        QCOMPARE(outcome.err, QByteArray("NuveltStampwell: no random bytes from the kernel: ") +
                                  std::strerror(ENOSYS) + "\n");
        QCOMPARE(outcome.out.count('\n'), linesBefore);
        QCOMPARE(outcome.out.size(), linesBefore * 37); // the plain form and its line end
    }
}

void TestCommandLine::interruptedRandomSourceIsAskedAgain()
{
    platform::SetEntropySource(&ScriptedEntropy);
    // Every EINTR is retried rather than reported. The 0 lets one draw succeed between the
    // interruptions, and the run still ends with status 0.
    script.errors = {EINTR, EINTR, 0, EINTR};
    const Outcome outcome = Run({"-C", "300", "-f", "hex"});
    QCOMPARE(outcome.status, std::optional<int>(0));
    QCOMPARE(outcome.err, QByteArray());
    QCOMPARE(outcome.out.count('\n'), 300);
    // 33 bytes per line: 32 hex digits and the newline.
    QCOMPARE(outcome.out.size(), 300 * 33);
}

void TestCommandLine::randomBytesAreDrawnInBlocks()
{
    platform::SetEntropySource(&ScriptedEntropy);
    const Outcome outcome = Run({"--count", "600"});
    QCOMPARE(outcome.status, std::optional<int>(0));
    const std::size_t block = cli::idsPerDraw * 16;
    // With N identifiers per draw, 600 comes as two full blocks of N × 16 bytes, then a last
    // request for the (600 − 2N) remaining identifiers only.
    QCOMPARE(script.sizes,
             (std::vector<std::size_t>{block, block, (600 - 2 * cli::idsPerDraw) * 16}));
    // Each identifier has bytes of its own: none repeats another's.
    const QList<QByteArray> lines = outcome.out.split('\n');
    // Splitting on '\n' gives 601 pieces: 600 lines plus the empty piece after the final newline.
    // 601 distinct pieces therefore means no two lines are equal.
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()).size(), 601);
}

void TestCommandLine::goneReaderIsAWriteErrorWhenSigpipeIsIgnored()
{
    // A parent may start us with SIGPIPE ignored; the write then fails with EPIPE instead, and
    // the run ends as on any failed write (as GNU tools do then), within the statuses the
    // manual names.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    QCOMPARE(pipe(pipeEnds), 0);
    // The read end is closed before the run, so the first write already meets a pipe with no
    // reader.
    close(pipeEnds[0]);
    FILE *err = std::tmpfile();
    // A million identifiers ensures the run actually writes, whatever it buffers.
    const char *argv[] = {"NuveltStampwell", "--count", "1000000", nullptr};
    const std::optional<int> status = cli::RunIfCommandLine(3, argv, {pipeEnds[1], fileno(err)});
    // The pipe and SIGPIPE are restored before any check, because a failing QCOMPARE returns at
    // once and would leave SIGPIPE ignored for the rest of the tests.
    close(pipeEnds[1]);
    std::signal(SIGPIPE, previous);
    QCOMPARE(status, std::optional<int>(1));
    // ReadBack also closes the temporary file.
    QCOMPARE(ReadBack(err), QByteArray("NuveltStampwell: write error: Broken pipe\n"));
}

QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
