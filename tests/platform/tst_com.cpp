// The identifier services: registry text form, fresh identifiers, the task allocator and
// per-thread start-up.
#include "platform/Com.h"
#include "platform/KernelRandom.h"
#include "platform/Messages.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <array>
#include <cerrno>
#include <cstring>
#include <string.h>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// StringFromCLSID allocates the text through the task allocator, so it is freed with
// CoTaskMemFree; a failure becomes a message holding the status, which the caller's comparison
// then shows.
QString Text(const GUID &guid)
{
    char16_t *text = nullptr;
    const HResult status = StringFromCLSID(guid, &text);
    if (status != S_OK || text == nullptr)
        return QStringLiteral("<StringFromCLSID failed: %1>").arg(status);
    const QString result = QString::fromUtf16(text);
    CoTaskMemFree(text);
    return result;
}

// Independent reference for the text form.
QString QtText(const GUID &g)
{
    // QUuid is built from the same fields and prints lowercase hex, hence toUpper to match the
    // registry form.
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                 g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7])
        .toString(QUuid::WithBraces)
        .toUpper();
}

// --- Replaceable entropy: scripted answers for CoCreateGuid --------------------------

struct EntropyScript {
    // Entry n answers call n; a 0 entry, or a call past the end, succeeds.
    std::vector<int> errors;            // returned by successive calls, then 0
    std::array<std::uint8_t, 16> bytes; // what a successful call writes
    int calls = 0;
} entropyScript;

// Any size other than 16 is refused with EMSGSIZE, so a caller asking for a different amount shows
// up.
int ScriptedEntropy(void *buffer, std::size_t size)
{
    const int call = entropyScript.calls++;
    if (call < static_cast<int>(entropyScript.errors.size()) && entropyScript.errors[call] != 0)
        return entropyScript.errors[call];
    if (size != entropyScript.bytes.size())
        return EMSGSIZE;
    std::memcpy(buffer, entropyScript.bytes.data(), size);
    return 0;
}

// --- Replaceable getrandom(2): scripted reads for the kernel fill loop ---------------

struct ReadStep {
    ssize_t result; // bytes to deliver, or -1
    int error;      // errno when result is -1
};

// Steps are used in order; counter keeps running across reads, so each delivered byte shows which
// read wrote it, and flags.size() is the number of reads made.
struct ReadScript {
    std::vector<ReadStep> steps;
    std::size_t next = 0;
    unsigned char counter = 0; // delivered bytes are 1, 2, 3, ...
    std::vector<unsigned int> flags;
} readScript;

ssize_t ScriptedRead(void *buffer, std::size_t size, unsigned int flags)
{
    readScript.flags.push_back(flags);
    if (readScript.next >= readScript.steps.size()) {
        errno = ENOTRECOVERABLE; // the loop asked for more than the script allows
        return -1;
    }
    const ReadStep step = readScript.steps[readScript.next++];
    if (step.result < 0) {
        errno = step.error;
        return -1;
    }
    // Delivers no more than asked: a step of 16 with 11 bytes still missing writes 11.
    const auto count = std::min(static_cast<std::size_t>(step.result), size);
    auto *out = static_cast<unsigned char *>(buffer);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = ++readScript.counter;
    return static_cast<ssize_t>(count);
}

// The kernel's source as the program builds it, over the scripted reads.
int ScriptedKernelEntropy(void *buffer, std::size_t size)
{
    // Installed as the entropy source, it runs the real fill loop over the script, so
    // CoCreateGuid's retries and the loop's reads are counted together.
    return detail::FillFromKernel(buffer, size, &ScriptedRead);
}

// --- Replaceable task allocator: counts and can refuse --------------------------------

struct AllocatorLog {
    // When set, every allocation returns nullptr, but its size is still logged.
    bool refuse = false;
    std::vector<std::size_t> sizes;
    // Blocks handed out and not yet freed; a free of anything else counts as stray.
    QSet<void *> live;
    int frees = 0;
    int strayFrees = 0; // frees of blocks this allocator did not hand out
} allocatorLog;

void *CountingAlloc(std::size_t size)
{
    allocatorLog.sizes.push_back(size);
    if (allocatorLog.refuse)
        return nullptr;
    void *block = std::malloc(size);
    allocatorLog.live.insert(block);
    return block;
}

void CountingFree(void *block)
{
    ++allocatorLog.frees;
    if (!allocatorLog.live.remove(block))
        ++allocatorLog.strayFrees;
    std::free(block);
}

const TaskAllocator countingAllocator{&CountingAlloc, &CountingFree};

using Bytes = std::array<std::uint8_t, 16>;
using ReadSteps = std::vector<ReadStep>;

} // namespace

// Registers the types the QTest data columns carry.
Q_DECLARE_METATYPE(platform::GUID)
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(ReadSteps)

class TestCom : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textForm_data();
    void textForm();
    void textFormMatchesQUuid_data();
    void textFormMatchesQUuid();

    void freshIdentifiersAreDistinctVersion4();
    void fixedEntropyGivesRecordInWrittenOrder_data();
    void fixedEntropyGivesRecordInWrittenOrder();
    void failingEntropyReportsItsErrno();
    void interruptedEntropyIsAskedAgain();
    void entropyInterruptedForEverIsARefusal();
    void nullRecordIsRefused();

    void kernelFillLoop_data();
    void kernelFillLoop();
    void kernelFillLoopStopsAtFirstFailure_data();
    void kernelFillLoopStopsAtFirstFailure();
    void interruptedKernelReadsHaveOneBound_data();
    void interruptedKernelReadsHaveOneBound();

    void textAllocationFailure();
    void textNullOutPointer();
    void everyTextIsFreedThroughTheAllocator();
    void freeingNullIsIgnored();
    void settersReturnPreviousAndRestore();

    void initializeCountsPerThread();
    void initializeRejectsReserved();
    void uninitializeNeverGoesBelowZero();
    void recordConversionKeepsWrittenOrder();
    void randomBytesForGeneratorsAsksAgainAndReportsErrno();

private:
    // What was in force before init, given back by cleanup.
    EntropySource savedEntropy = nullptr;
    const TaskAllocator *savedAllocator = nullptr;
};

void TestCom::init()
{
    entropyScript = {};
    readScript = {};
    allocatorLog = {};
    // Passing nullptr puts the default source and allocator in force and returns what was set
    // before, so each test starts on the defaults.
    savedEntropy = SetEntropySource(nullptr);
    savedAllocator = SetTaskAllocator(nullptr);
}

void TestCom::cleanup()
{
    SetEntropySource(savedEntropy);
    SetTaskAllocator(savedAllocator);
}

void TestCom::textForm_data()
{
    QTest::addColumn<GUID>("guid");
    QTest::addColumn<QString>("expected");

    QTest::newRow("zero") << GUID{} << "{00000000-0000-0000-0000-000000000000}";
    QTest::newRow("all ones") << GUID{0xFFFFFFFF,
                                      0xFFFF,
                                      0xFFFF,
                                      {255, 255, 255, 255, 255, 255, 255, 255}}
                              << "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}";
    // Each field keeps its leading zeros: Data1 as eight hex digits, Data2 and Data3 as four, each
    // Data4 byte as two, all uppercase.
    QTest::newRow("leading zeros") << GUID{0x1, 0xA, 0x3, {0x0, 0x1, 0x2, 0x3, 0x4, 0x5, 0xE, 0xF}}
                                   << "{00000001-000A-0003-0001-020304050E0F}";
    QTest::newRow("fields in written order")
        << GUID{0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}}
        << "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    QTest::newRow("typical") << GUID{0x6B29FC40,
                                     0xCA47,
                                     0x1067,
                                     {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}}
                             << "{6B29FC40-CA47-1067-B31D-00DD010662DA}";
}

void TestCom::textForm()
{
    QFETCH(GUID, guid);
    QFETCH(QString, expected);
    QCOMPARE(Text(guid), expected);
}

void TestCom::textFormMatchesQUuid_data()
{
    QTest::addColumn<GUID>("guid");

    QTest::newRow("zero") << GUID{};
    QTest::newRow("all ones") << GUID{
        0xFFFFFFFF, 0xFFFF, 0xFFFF, {255, 255, 255, 255, 255, 255, 255, 255}};
    QTest::newRow("small Data1") << GUID{0x1, 0, 0, {}};
    QTest::newRow("small Data2") << GUID{0, 0xA, 0, {}};
    QTest::newRow("small Data3") << GUID{0, 0, 0xB, {}};
    QTest::newRow("small Data4 bytes") << GUID{0, 0, 0, {0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0xF}};
    QTest::newRow("top bits") << GUID{0x80000000, 0x8000, 0x8000, {0x80, 0, 0, 0, 0, 0, 0, 0x80}};

    // A fixed seed makes the 32 random rows the same on every run; fillRange writes four 32-bit
    // words, the 16 bytes of a GUID.
    QRandomGenerator random(20260415);
    for (int row = 0; row < 32; ++row) {
        GUID guid{};
        random.fillRange(reinterpret_cast<quint32 *>(&guid), sizeof(GUID) / sizeof(quint32));
        QTest::addRow("random %d", row) << guid;
    }
}

void TestCom::textFormMatchesQUuid()
{
    QFETCH(GUID, guid);

    // The counting allocator shows the one allocation: 39 char16_t, 78 bytes.
    SetTaskAllocator(&countingAllocator);
    char16_t *text = nullptr;
    QCOMPARE(StringFromCLSID(guid, &text), S_OK);
    QVERIFY(text != nullptr);
    // 38 characters and the terminating NUL, nothing more.
    QCOMPARE(allocatorLog.sizes, std::vector<std::size_t>{39 * sizeof(char16_t)});
    QCOMPARE(text[38], u'\0');
    QCOMPARE(QString::fromUtf16(text), QtText(guid));
    CoTaskMemFree(text);
}

void TestCom::freshIdentifiersAreDistinctVersion4()
{
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        GUID guid{};
        // Uses the default entropy source.
        QCOMPARE(CoCreateGuid(&guid), S_OK);
        QCOMPARE(guid.Data3 >> 12, 4);      // version: top nibble of Data3
        QCOMPARE(guid.Data4[0] >> 6, 0b10); // variant: top two bits of Data4[0]
        const QString text = Text(guid);
        QCOMPARE(text.size(), 38);
        // Index 15 is the first digit of the third group, the version; index 20 is the first digit
        // of the fourth, whose top bits 10 allow only 8, 9, A or B.
        QCOMPARE(text.at(15), QLatin1Char('4'));
        QVERIFY2(QStringLiteral("89AB").contains(text.at(20)), qPrintable(text));
        // Our record read as QUuid agrees on version and variant.
        const QUuid uuid(text);
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.variant(), QUuid::DCE);
        seen.insert(text);
    }
    QCOMPARE(seen.size(), 1000);
}

void TestCom::fixedEntropyGivesRecordInWrittenOrder_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<GUID>("expected");
    QTest::addColumn<QString>("text");

    // Octet 6 keeps its low nibble under the version 4; octet 8 its low six bits under
    // the variant 10. Everything else is the random bytes in the order they came.
    QTest::newRow("ascending") << Bytes{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}
                               << GUID{0x00112233,
                                       0x4455,
                                       0x4677,
                                       {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}}
                               << "{00112233-4455-4677-8899-AABBCCDDEEFF}";
    QTest::newRow("all zero") << Bytes{} << GUID{0, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0}}
                              << "{00000000-0000-4000-8000-000000000000}";
    Bytes ones;
    ones.fill(0xFF);
    // 0xFF becomes 0x4F under the version and 0xBF under the variant.
    QTest::newRow("all ones")
        << ones << GUID{0xFFFFFFFF, 0xFFFF, 0x4FFF, {0xBF, 255, 255, 255, 255, 255, 255, 255}}
        << "{FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF}";
    // 0xC7 in octet 6 becomes 0x47 and 0x49 in octet 8 becomes 0x89: the bits already there are
    // replaced, not combined.
    QTest::newRow("version and variant bits overwritten")
        << Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xC7, 0x08,
                 0x49, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}
        << GUID{0x01020304, 0x0506, 0x4708, {0x89, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}}
        << "{01020304-0506-4708-890A-0B0C0D0E0F10}";
}

void TestCom::fixedEntropyGivesRecordInWrittenOrder()
{
    QFETCH(Bytes, bytes);
    QFETCH(GUID, expected);
    QFETCH(QString, text);

    entropyScript.bytes = bytes;
    SetEntropySource(&ScriptedEntropy);
    GUID guid{};
    QCOMPARE(CoCreateGuid(&guid), S_OK);
    // One call to the source for one identifier.
    QCOMPARE(entropyScript.calls, 1);
    QCOMPARE(guid.Data1, expected.Data1);
    QCOMPARE(guid.Data2, expected.Data2);
    QCOMPARE(guid.Data3, expected.Data3);
    // Data4 is an array, so it is compared as eight bytes.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(guid.Data4), 8),
             QByteArray(reinterpret_cast<const char *>(expected.Data4), 8));
    QCOMPARE(Text(guid), text);
}

void TestCom::failingEntropyReportsItsErrno()
{
    entropyScript.errors = {EIO};
    SetEntropySource(&ScriptedEntropy);
    GUID guid{};
    const HResult status = CoCreateGuid(&guid);
    QVERIFY(Failed(status));
    QCOMPARE(status, HResultFromErrno(EIO));
    // The low 16 bits carry the errno itself.
    QCOMPARE(status & 0xFFFF, EIO);
    QCOMPARE(entropyScript.calls, 1); // a failure is final: no second try, no other source

    char text[256];
    QVERIFY(FormatMessage(status, text, sizeof text) > 0);
    // FormatMessage is expected to give the C library's untranslated description of the errno,
    // which strerrordesc_np returns.
    QCOMPARE(QByteArray(text), QByteArray(strerrordesc_np(EIO)));
}

void TestCom::interruptedEntropyIsAskedAgain()
{
    entropyScript.errors = {EINTR, EINTR};
    entropyScript.bytes.fill(0x5A);
    SetEntropySource(&ScriptedEntropy);
    GUID guid{};
    QCOMPARE(CoCreateGuid(&guid), S_OK);
    // Two interruptions then success: three calls.
    QCOMPARE(entropyScript.calls, 3);
    // Every byte is 0x5A except octet 6, 0x4A under the version, and octet 8, 0x9A under the
    // variant.
    QCOMPARE(Text(guid), QStringLiteral("{5A5A5A5A-5A5A-4A5A-9A5A-5A5A5A5A5A5A}"));
}

void TestCom::entropyInterruptedForEverIsARefusal()
{
    // Interrupted far longer than any caller would wait; answers only after that.
    entropyScript.errors.assign(100'000, EINTR);
    SetEntropySource(&ScriptedEntropy);
    GUID guid{};
    QCOMPARE(CoCreateGuid(&guid), HResultFromErrno(EINTR));
    // The source is called 1 + InterruptedRetries times and the last EINTR is returned.
    QCOMPARE(entropyScript.calls, 1 + InterruptedRetries);
}

void TestCom::nullRecordIsRefused()
{
    SetEntropySource(&ScriptedEntropy);
    QCOMPARE(CoCreateGuid(nullptr), E_POINTER);
    // A null record is refused before any entropy is drawn.
    QCOMPARE(entropyScript.calls, 0);
}

void TestCom::kernelFillLoop_data()
{
    QTest::addColumn<ReadSteps>("steps");

    // Every row delivers 16 bytes in all.
    QTest::newRow("one read") << ReadSteps{{16, 0}};
    QTest::newRow("short reads") << ReadSteps{{5, 0}, {1, 0}, {10, 0}};
    QTest::newRow("one byte at a time") << ReadSteps(16, ReadStep{1, 0});
}

void TestCom::kernelFillLoop()
{
    QFETCH(ReadSteps, steps);
    readScript.steps = steps;

    std::array<unsigned char, 16> buffer{};
    QCOMPARE(detail::FillFromKernel(buffer.data(), buffer.size(), &ScriptedRead), 0);
    QCOMPARE(readScript.next, steps.size()); // stopped as soon as the buffer was full
    // Each partial read continued where the last one stopped.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        QCOMPARE(buffer[i], static_cast<unsigned char>(i + 1));
    // Always the blocking CSPRNG: no GRND_NONBLOCK, no GRND_RANDOM, no GRND_INSECURE.
    for (unsigned int flags : readScript.flags)
        QCOMPARE(flags, 0u);
}

void TestCom::kernelFillLoopStopsAtFirstFailure_data()
{
    QTest::addColumn<ReadSteps>("steps");
    QTest::addColumn<int>("expected");
    QTest::addColumn<std::size_t>("reads");

    QTest::newRow("no getrandom") << ReadSteps{{-1, ENOSYS}} << ENOSYS << std::size_t{1};
    QTest::newRow("would block") << ReadSteps{{-1, EAGAIN}} << EAGAIN << std::size_t{1};
    QTest::newRow("bad address after short read")
        << ReadSteps{{4, 0}, {-1, EFAULT}} << EFAULT << std::size_t{2};
    // A read that returns 0 bytes is reported as EIO, so the loop cannot spin without progress.
    QTest::newRow("no progress") << ReadSteps{{8, 0}, {0, 0}} << EIO << std::size_t{2};
    // An interrupted read is the caller's to ask again (see below), not the loop's.
    QTest::newRow("interrupted first")
        << ReadSteps{{-1, EINTR}, {16, 0}} << EINTR << std::size_t{1};
    QTest::newRow("interrupted after a short read")
        << ReadSteps{{3, 0}, {-1, EINTR}, {13, 0}} << EINTR << std::size_t{2};
}

void TestCom::kernelFillLoopStopsAtFirstFailure()
{
    QFETCH(ReadSteps, steps);
    QFETCH(int, expected);
    QFETCH(std::size_t, reads);
    readScript.steps = steps;

    std::array<unsigned char, 16> buffer{};
    QCOMPARE(detail::FillFromKernel(buffer.data(), buffer.size(), &ScriptedRead), expected);
    // flags.size() counts reads: the loop stops at the failing one.
    QCOMPARE(readScript.flags.size(), reads);
}

void TestCom::interruptedKernelReadsHaveOneBound_data()
{
    QTest::addColumn<ReadSteps>("steps");
    QTest::addColumn<HResult>("expected");
    QTest::addColumn<std::size_t>("reads");
    QTest::addColumn<QString>("text"); // of the identifier made, when one is

    // n EINTR answers followed by then.
    const auto interrupted = [](std::size_t times, ReadStep then) {
        ReadSteps steps(times, ReadStep{-1, EINTR});
        steps.push_back(then);
        return steps;
    };
    // The counter gives bytes 1 to 16, so octet 6, 0x07, becomes 0x47 and octet 8, 0x09, becomes
    // 0x89. In the short-read row octet 6 is 0x0C, becoming 0x4C, and octet 8 is 0x0E, becoming
    // 0x8E.
    QTest::newRow("interrupted twice, then read")
        << interrupted(2, {16, 0}) << S_OK << std::size_t{3}
        << "{01020304-0506-4708-890A-0B0C0D0E0F10}";
    // Bytes 1 to 5 of the short read are written over by the next try's 6 to 21.
    QTest::newRow("interrupted after a short read: filled again from the start")
        << ReadSteps{{5, 0}, {-1, EINTR}, {16, 0}} << S_OK << std::size_t{3}
        << "{06070809-0A0B-4C0D-8E0F-101112131415}";
    // InterruptedRetries interruptions is the most that still succeeds. For ever: the fill loop
    // passes EINTR up and CoCreateGuid asks again, yet reads stop at 1 + InterruptedRetries all
    // the same.
    QTest::newRow("interrupted as often as allowed, then read")
        << interrupted(InterruptedRetries, {16, 0}) << S_OK << std::size_t{1 + InterruptedRetries}
        << "{01020304-0506-4708-890A-0B0C0D0E0F10}";
    // One bound for the whole request, not one per level that could ask again.
    QTest::newRow("interrupted for ever")
        << interrupted(100'000, {16, 0}) << HResultFromErrno(EINTR)
        << std::size_t{1 + InterruptedRetries} << QString();
    // EIO after an interruption ends the request: two reads.
    QTest::newRow("another failure after an interruption is final")
        << interrupted(1, {-1, EIO}) << HResultFromErrno(EIO) << std::size_t{2} << QString();
}

void TestCom::interruptedKernelReadsHaveOneBound()
{
    QFETCH(ReadSteps, steps);
    QFETCH(HResult, expected);
    QFETCH(std::size_t, reads);
    QFETCH(QString, text);
    readScript.steps = steps;
    SetEntropySource(&ScriptedKernelEntropy);

    GUID guid{};
    QCOMPARE(CoCreateGuid(&guid), expected);
    QCOMPARE(readScript.flags.size(), reads);
    // The text is empty for rows that make no identifier.
    if (!text.isEmpty())
        QCOMPARE(Text(guid), text);
}

void TestCom::textAllocationFailure()
{
    allocatorLog.refuse = true;
    SetTaskAllocator(&countingAllocator);
    char16_t sentinel = u'x';
    char16_t *text = &sentinel;
    // E_OUTOFMEMORY after one try, the out pointer set to nullptr, and nothing written through the
    // pointer it held before.
    QCOMPARE(StringFromCLSID(GUID{}, &text), E_OUTOFMEMORY);
    QVERIFY(text == nullptr);
    QCOMPARE(allocatorLog.sizes.size(), std::size_t{1});
    QCOMPARE(sentinel, u'x');
}

void TestCom::textNullOutPointer()
{
    SetTaskAllocator(&countingAllocator);
    // E_POINTER before anything is allocated.
    QCOMPARE(StringFromCLSID(GUID{}, nullptr), E_POINTER);
    QVERIFY(allocatorLog.sizes.empty());
}

void TestCom::everyTextIsFreedThroughTheAllocator()
{
    // Each text is handed out by the counting allocator and given back through CoTaskMemFree;
    // afterwards none is live and none came from elsewhere.
    SetTaskAllocator(&countingAllocator);
    for (int i = 0; i < 50; ++i) {
        GUID guid{};
        QCOMPARE(CoCreateGuid(&guid), S_OK);
        char16_t *text = nullptr;
        QCOMPARE(StringFromCLSID(guid, &text), S_OK);
        QVERIFY(allocatorLog.live.contains(text));
        CoTaskMemFree(text);
    }
    QCOMPARE(allocatorLog.sizes.size(), std::size_t{50});
    QCOMPARE(allocatorLog.frees, 50);
    QCOMPARE(allocatorLog.strayFrees, 0);
    QVERIFY(allocatorLog.live.isEmpty());
}

void TestCom::freeingNullIsIgnored()
{
    SetTaskAllocator(&countingAllocator);
    // Freeing null never reaches the allocator.
    CoTaskMemFree(nullptr);
    QCOMPARE(allocatorLog.frees, 0);
}

void TestCom::settersReturnPreviousAndRestore()
{
    // init() put the defaults in force; the setters hand back their addresses.
    const TaskAllocator *defaultAllocator = SetTaskAllocator(&countingAllocator);
    QVERIFY(defaultAllocator != nullptr);
    QCOMPARE(SetTaskAllocator(nullptr), &countingAllocator);
    QCOMPARE(SetTaskAllocator(defaultAllocator), defaultAllocator);
    // Passing back what was returned really restores the default.
    QCOMPARE(SetTaskAllocator(&countingAllocator), defaultAllocator);
    QCOMPARE(SetTaskAllocator(defaultAllocator), &countingAllocator);
    // This block goes to the default allocator, so the counting log stays empty.
    void *block = CoTaskMemAlloc(8);
    QVERIFY(block != nullptr);
    CoTaskMemFree(block);
    QVERIFY(allocatorLog.sizes.empty());

    const EntropySource defaultEntropy = SetEntropySource(&ScriptedEntropy);
    QVERIFY(defaultEntropy != nullptr);
    QVERIFY(SetEntropySource(nullptr) == &ScriptedEntropy);
    QVERIFY(SetEntropySource(defaultEntropy) == defaultEntropy);
    GUID guid{};
    // With the default source back, the script is never called.
    QCOMPARE(CoCreateGuid(&guid), S_OK);
    QCOMPARE(entropyScript.calls, 0);
}

void TestCom::initializeCountsPerThread()
{
    // S_OK for a thread's first start-up, S_FALSE when it has already started.
    QCOMPARE(CoInitialize(nullptr), S_OK);
    QCOMPARE(CoInitialize(nullptr), S_FALSE);

    // Another thread has a count of its own.
    HResult otherFirst = E_INVALIDARG, otherSecond = E_INVALIDARG;
    std::thread([&] {
        otherFirst = CoInitialize(nullptr);
        otherSecond = CoInitialize(nullptr);
        CoUninitialize();
        CoUninitialize();
    }).join();
    QCOMPARE(otherFirst, S_OK);
    QCOMPARE(otherSecond, S_FALSE);

    // The count goes from 2 to 1 here, back to 2 with the next start-up, then to 0 after two
    // undoes, so the start after that is a first one again.
    CoUninitialize();
    QCOMPARE(CoInitialize(nullptr), S_FALSE); // one start-up still outstanding
    CoUninitialize();
    CoUninitialize();
    QCOMPARE(CoInitialize(nullptr), S_OK); // all undone: starting again is a first start
    CoUninitialize();
}

void TestCom::initializeRejectsReserved()
{
    int reserved = 0;
    // A non-null reserved argument is refused and leaves the count as it was: after the second
    // refused call it is still 1, so one undo brings it to 0.
    QCOMPARE(CoInitialize(&reserved), E_INVALIDARG);
    QCOMPARE(CoInitialize(nullptr), S_OK); // the refused call did not count
    QCOMPARE(CoInitialize(&reserved), E_INVALIDARG);
    CoUninitialize();
    QCOMPARE(CoInitialize(nullptr), S_OK);
    CoUninitialize();
}

void TestCom::uninitializeNeverGoesBelowZero()
{
    // Undoing with a count of 0 leaves it at 0, so the next start-up is still a first one.
    CoUninitialize();
    CoUninitialize();
    QCOMPARE(CoInitialize(nullptr), S_OK);
    QCOMPARE(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
}

// 0f8fad5b-d9cb-469f-a165-70867728950e in written order.
constexpr identifiers::GuidOctets octetsExample{0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f,
                                                0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, 0x95, 0x0e};

void TestCom::recordConversionKeepsWrittenOrder()
{
    // Octets 0 to 3 become Data1 and octets 4 to 7 Data2 and Data3, each read big-endian; octets 8
    // to 15 go into Data4 unchanged, and OctetsOf reverses it.
    const GUID guid = GuidFromOctets(octetsExample);
    QCOMPARE(guid.Data1, 0x0f8fad5bu);
    QCOMPARE(guid.Data2, 0xd9cb);
    QCOMPARE(guid.Data3, 0x469f);
    QCOMPARE(guid.Data4[0], 0xa1);
    QCOMPARE(guid.Data4[7], 0x0e);
    QCOMPARE(OctetsOf(guid), octetsExample);
}

// The source the identifiers library's generators are given: the same retries as DrawEntropy,
// the errno itself rather than a status.
void TestCom::randomBytesForGeneratorsAsksAgainAndReportsErrno()
{
    SetEntropySource(&ScriptedEntropy);
    entropyScript.errors = {EINTR, EINTR};
    entropyScript.bytes.fill(0x3C);
    std::array<std::uint8_t, 16> bytes{};
    // Two interruptions, then the 16 bytes: three calls and 0 returned.
    QCOMPARE(RandomBytes(bytes.data(), bytes.size()), 0);
    QCOMPARE(entropyScript.calls, 3);
    QCOMPARE(bytes[15], 0x3C);

    entropyScript.calls = 0;
    entropyScript.errors = {ENOSYS};
    // Any other error ends the request at once and comes back as the errno.
    QCOMPARE(RandomBytes(bytes.data(), bytes.size()), ENOSYS);
    QCOMPARE(entropyScript.calls, 1);

    entropyScript.calls = 0;
    entropyScript.errors.assign(100'000, EINTR);
    // Endless interruptions: it gives up after 1 + InterruptedRetries calls with EINTR.
    QCOMPARE(RandomBytes(bytes.data(), bytes.size()), EINTR);
    QCOMPARE(entropyScript.calls, 1 + InterruptedRetries);
}

QTEST_APPLESS_MAIN(TestCom)
#include "tst_com.moc"
