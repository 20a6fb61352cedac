// Versions 1 and 6: each field where Python's uuid module reads it, a node id that is never a
// network card's, and identifiers that never repeat and (version 6) always increase, whatever
// the clock does.
#include "PythonUuid.h"
#include "identifiers/GuidForms.h"
#include "identifiers/Inspect.h"
#include "identifiers/TimeBased.h"

#include <QDateTime>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

using namespace identifiers;

// Lets the Layout enum serve as a QTest data column and be read back with QFETCH; both need a
// registered metatype.
Q_DECLARE_METATYPE(identifiers::TimeBasedGuids::Layout)

namespace {

// 100-ns intervals from 1582-10-15 to 1970-01-01, as RFC 9562 gives them.
constexpr qint64 gregorianOffset = 0x01B21DD213814000;

// ScriptedClock hands these readings out in order, then keeps returning the last, so a test
// scripts only the readings that differ. The vector must never be empty, since size() - 1 would
// then wrap; init() sets {0} for that reason.
std::vector<std::int64_t> clockScript; // successive readings, the last one repeated
// Readings taken so far; setting it back to 0 replays the script from its start for a new
// generator.
std::size_t clockReads = 0;
std::int64_t ScriptedClock()
{
    // The index is clamped to the last entry: with the script {7, c, 3}, reads 0, 1 and 2 give 7,
    // c and 3, and every later read gives 3 again.
    const std::size_t at = std::min(clockReads++, clockScript.size() - 1);
    return clockScript[at];
}

// Random bytes 0x12 0x34 then 0x9e 0x6b 0xde 0xce 0xd8 0x46 ...: clock sequence 0x1234, node
// 9e6bdeced846 before its multicast bit is set.
int randomCalls = 0;
// When non-zero, FixedRandom returns this error without writing a byte, so a test can script a
// refused draw.
int randomError = 0;
int FixedRandom(void *buffer, std::size_t size)
{
    // Counted before the error check, so refused calls count too:
    // refusedRandomIsReportedAndTriedAgain expects 2, one refused and one granted.
    ++randomCalls;
    if (randomError != 0)
        return randomError;
    static const std::uint8_t bytes[] = {0x12, 0x34, 0x9e, 0x6b, 0xde, 0xce, 0xd8, 0x46};
    // The eight bytes repeat by index modulo 8, so a request longer than eight bytes starts over
    // at 0x12.
    for (std::size_t i = 0; i < size; ++i)
        static_cast<std::uint8_t *>(buffer)[i] = bytes[i % sizeof bytes];
    return 0;
}

// Maps getentropy's 0, or -1 with errno set, onto the 0-or-errno answer that FixedRandom also
// gives.
int KernelRandom(void *buffer, std::size_t size)
{
    return getentropy(buffer, size) == 0 ? 0 : errno;
}

// The 60-bit timestamp as each layout holds it.
std::uint64_t Timestamp(const std::uint8_t *id, TimeBasedGuids::Layout layout)
{
    // Reads count octets starting at from as one big-endian number; field(4, 2) over octets 0xAB
    // 0xCD gives 0xABCD.
    const auto field = [id](int from, int count) {
        std::uint64_t value = 0;
        for (int i = from; i < from + count; ++i)
            value = value << 8 | id[i];
        return value;
    };
    // Version 1 stores the low 32 bits first, then the middle 16, then the top 12 under the
    // version nibble, which the 0x0FFF mask drops. For timestamp 0x123456789ABCDEF the octets hold
    // 0x89ABCDEF, 0x4567 and 0x1123.
    if (layout == TimeBasedGuids::Layout::V1)
        return (field(6, 2) & 0x0FFF) << 48 | field(4, 2) << 32 | field(0, 4);
    // Version 6 keeps the same 60 bits most significant first: 32 bits shifted up by 28, 16 by 12,
    // then the low 12 under the version. The same timestamp gives 0x12345678, 0x9ABC and 0x6DEF.
    return field(0, 4) << 28 | field(4, 2) << 12 | (field(6, 2) & 0x0FFF);
}

void AddLayouts()
{
    QTest::addColumn<TimeBasedGuids::Layout>("layout");
    QTest::newRow("version 1") << TimeBasedGuids::Layout::V1;
    QTest::newRow("version 6") << TimeBasedGuids::Layout::V6;
}

} // namespace

// Runs each generator against scripted clocks and random sources, and checks the bytes made
// against a Python process's reading of the same identifiers. QTest calls initTestCase once, then
// init before every row of every test function.
class TestTimeBased : public QObject {
    Q_OBJECT

    QHash<QByteArray, QByteArray> python_; // Python's reading of each case

private slots:
    // Builds python_ once for all fieldsAsPythonReadsThem rows, so one Python run answers every
    // case.
    void initTestCase();
    // Resets the shared scripting state, so no test sees the clock script, read count or scripted
    // error the previous one left behind.
    void init()
    {
        clockScript = {0};
        clockReads = 0;
        randomCalls = 0;
        randomError = 0;
    }
    void fieldsAsPythonReadsThem_data();
    void fieldsAsPythonReadsThem();
    void sameTickAndClockGoingBackStillIncrease_data() { AddLayouts(); }
    void sameTickAndClockGoingBackStillIncrease();
    void nodeAndClockSequenceDrawnOncePerRun_data() { AddLayouts(); }
    void nodeAndClockSequenceDrawnOncePerRun();
    void refusedRandomIsReportedAndTriedAgain();
    void clockOutsideTheTimestampIsAnError_data();
    void clockOutsideTheTimestampIsAnError();
    void runningAheadPastTheLastTickIsAnError();
    void systemClockIsUnixTicks();
    void manyFromTheSystemClockAreDistinctAndOrdered_data() { AddLayouts(); }
    void manyFromTheSystemClockAreDistinctAndOrdered();
};

namespace {

// Each clock is in 100-ns ticks from the Unix epoch, so clock + gregorianOffset is the 60-bit
// timestamp: the first row gives timestamp 0 and the last (1 << 60) - 1, the two ends of the
// range. utc is the text Inspect is expected to give for that instant.
const struct {
    const char *name;
    qint64 clock; // 100-ns intervals since 1970
    const char *utc;
} times[] = {
    {"first tick of the calendar", -gregorianOffset, "1582-10-15T00:00:00.0000000Z"},
    {"1969", -141'829'395'000'000, "1969-07-20T20:17:40.5000000Z"},
    {"the Unix epoch", 0, "1970-01-01T00:00:00.0000000Z"},
    {"2026", 17'973'423'121'234'567, "2026-12-15T13:45:12.1234567Z"},
    {"last tick of 60 bits", (qint64{1} << 60) - 1 - gregorianOffset,
     "5236-03-31T21:21:00.6846975Z"},
};

// The identifier a new run of layout makes first at clock, from FixedRandom.
GuidOctets MadeAt(TimeBasedGuids::Layout layout, qint64 clock)
{
    // A fresh generator per call makes each result the first identifier of its run, with clock
    // sequence and node fixed by FixedRandom and the one scripted reading as its time.
    clockScript = {clock};
    clockReads = 0;
    TimeBasedGuids guids(layout, &FixedRandom, &ScriptedClock);
    GuidOctets id{};
    // A failed creation only warns and returns the zeroed octets; the helper also runs from
    // initTestCase, and the wrong octets then show up as a mismatch with Python's reading.
    if (guids.Create(id.data(), 1) != CreateStatus{})
        qWarning("no identifier made at %lld", static_cast<long long>(clock));
    return id;
}

// The same text keys python_ in initTestCase and names the rows in fieldsAsPythonReadsThem_data,
// so currentDataTag() finds the matching answer, for example "version 6, the Unix epoch".
QByteArray Tag(TimeBasedGuids::Layout layout, const char *time)
{
    return QByteArray(layout == TimeBasedGuids::Layout::V1 ? "version 1, " : "version 6, ") + time;
}

constexpr TimeBasedGuids::Layout layouts[] = {TimeBasedGuids::Layout::V1,
                                              TimeBasedGuids::Layout::V6};

} // namespace

// Python reads version 1 with its own field accessors; version 6 (unknown to Python 3.11) as
// RFC 9562 lays out its fields, from the 128-bit integer.
void TestTimeBased::initTestCase()
{
    // Each line pairs the tag with the identifier's plain text and its version number, which tells
    // the script how to read the timestamp.
    QList<QPair<QByteArray, QByteArray>> lines;
    for (TimeBasedGuids::Layout layout : layouts)
        for (const auto &time : times)
            lines.append({Tag(layout, time.name),
                          QByteArray::fromStdString(
                              GuidText(MadeAt(layout, time.clock), {GuidForm::Plain, false})) +
                              (layout == TimeBasedGuids::Layout::V1 ? " 1" : " 6")});
    // For version 6 the script rebuilds the timestamp from the 128-bit integer: bits 96 to 127
    // shifted up 28, bits 80 to 95 shifted up 12, and bits 64 to 75 below the version. It prints
    // the version nibble, whether uuid classes the variant as RFC_4122, the timestamp, the clock
    // sequence in hex and the node as 12 hex digits.
    python_ = AskPython(
        "import sys, uuid\n"
        "for line in sys.stdin:\n"
        "    text, layout = line.split()\n"
        "    u = uuid.UUID(text); i = u.int\n"
        "    if layout == '1': t, seq = u.time, u.clock_seq\n"
        "    else: t, seq = (i >> 96) << 28 | (i >> 80 & 0xffff) << 12 | (i >> 64 & 0xfff), "
        "i >> 48 & 0x3fff\n"
        "    print(i >> 76 & 0xf, u.variant == uuid.RFC_4122, t, hex(seq), '%012x' % u.node)\n",
        lines);
}

void TestTimeBased::fieldsAsPythonReadsThem_data()
{
    QTest::addColumn<TimeBasedGuids::Layout>("layout");
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<QString>("utc");
    for (TimeBasedGuids::Layout layout : layouts)
        for (const auto &time : times)
            QTest::newRow(Tag(layout, time.name).constData())
                << layout << time.clock << QString(time.utc);
}

// Every row expects the same clock sequence and node because each run's FixedRandom draw starts
// with the same bytes; only version and timestamp vary. The Unix epoch row expects gregorianOffset
// itself as timestamp, the first calendar tick 0.
void TestTimeBased::fieldsAsPythonReadsThem()
{
    QFETCH(TimeBasedGuids::Layout, layout);
    QFETCH(qint64, clock);
    QFETCH(QString, utc);
    const GuidOctets id = MadeAt(layout, clock);
    // 9e becomes 9f because the multicast bit is the lowest bit of the first node octet.
    const QByteArray expected = QByteArray::number(layout == TimeBasedGuids::Layout::V1 ? 1 : 6) +
                                " True " + QByteArray::number(clock + gregorianOffset) +
                                " 0x1234 9f6bdeced846"; // 9e with the multicast bit
    QCOMPARE(python_.value(QTest::currentDataTag()), expected);
    // An identifier Inspect cannot date yields an empty optional, which value_or turns into "" so
    // the comparison fails.
    QCOMPARE(Inspect(id).utcTime.value_or(""), utc.toStdString());
}

// Readings and the timestamps expected from them: 5000 three times gives 5000, 5001 and 5002; 4000
// twice, behind the last, gives 5003 and 5004; 9000, ahead, is taken as it is; 8999 then gives
// 9001 and 9001 gives 9002.
void TestTimeBased::sameTickAndClockGoingBackStillIncrease()
{
    QFETCH(TimeBasedGuids::Layout, layout);
    // Three in one tick, the clock set back, a tick ahead of the last, then back again.
    clockScript = {5000, 5000, 5000, 4000, 4000, 9000, 8999, 9001};
    TimeBasedGuids guids(layout, &FixedRandom, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * clockScript.size());
    QCOMPARE(guids.Create(ids.data(), 3), CreateStatus{});
    // A second Create call, to show the last timestamp carries from one call to the next.
    QCOMPARE(guids.Create(ids.data() + 48, clockScript.size() - 3), CreateStatus{});

    std::vector<std::int64_t> stamps;
    for (std::size_t i = 0; i < ids.size(); i += 16) {
        // Subtracting the offset brings each timestamp back to the script's Unix ticks.
        stamps.push_back(std::int64_t(Timestamp(ids.data() + i, layout)) - gregorianOffset);
        // Version in the top nibble of octet 6 and variant bits 10 in the top two of octet 8, for
        // every identifier.
        QCOMPARE(ids[i + 6] >> 4, layout == TimeBasedGuids::Layout::V1 ? 1 : 6);
        QCOMPARE(ids[i + 8] >> 6, 2);
        // Only version 6 is checked for byte order: version 1 puts the low timestamp bits first,
        // so its bytes do not sort by time.
        if (layout == TimeBasedGuids::Layout::V6 && i > 0)
            QVERIFY2(std::lexicographical_compare(&ids[i - 16], &ids[i], &ids[i], &ids[i + 16]),
                     qPrintable(QString("identifier %1 is not above the one before").arg(i / 16)));
    }
    QCOMPARE(stamps, (std::vector<std::int64_t>{5000, 5001, 5002, 5003, 5004, 9000, 9001, 9002}));
}

// KernelRandom gives each run its own random bytes, so one run's draw can be told from another's.
void TestTimeBased::nodeAndClockSequenceDrawnOncePerRun()
{
    QFETCH(TimeBasedGuids::Layout, layout);
    clockScript = {1, 2, 3};
    TimeBasedGuids guids(layout, &KernelRandom, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 3);
    QCOMPARE(guids.Create(ids.data(), 1), CreateStatus{});
    QCOMPARE(guids.Create(ids.data() + 16, 2), CreateStatus{});
    // Octets 8 to 15 hold the clock sequence and node; each later identifier must repeat the first
    // one's.
    for (std::size_t i = 16; i < ids.size(); i += 16)
        QVERIFY(std::equal(&ids[8], &ids[16], &ids[i + 8])); // sequence and node
    // ids[10] is the first node octet, and its lowest bit is the multicast bit.
    QCOMPARE(ids[10] & 0x01, 1);                             // multicast: no network card's address

    // Another run reading the same clock differs in the random part.
    clockReads = 0;
    // With clockReads reset this run also reads 1 first, so its identifier must match ids[0] in
    // octets 0 to 7, timestamp and version, and differ in the randomly drawn rest.
    TimeBasedGuids other(layout, &KernelRandom, &ScriptedClock);
    GuidOctets id{};
    QCOMPARE(other.Create(id.data(), 1), CreateStatus{});
    QVERIFY(std::equal(id.begin(), id.begin() + 8, ids.begin()));
    QVERIFY(!std::equal(id.begin() + 8, id.end(), ids.begin() + 8));
}

void TestTimeBased::refusedRandomIsReportedAndTriedAgain()
{
    // Every read gives 42. The refused call uses up no tick: the two calls after it give 42 and
    // then 43, and id keeps the later one.
    clockScript = {42};
    TimeBasedGuids guids(TimeBasedGuids::Layout::V6, &FixedRandom, &ScriptedClock);
    GuidOctets id{};
    randomError = ENOSYS;
    QCOMPARE(guids.Create(id.data(), 1), (CreateStatus{CreateStatus::RandomRefused, ENOSYS}));
    randomError = 0;
    QCOMPARE(guids.Create(id.data(), 1), CreateStatus{});
    QCOMPARE(guids.Create(id.data(), 1), CreateStatus{});
    QCOMPARE(randomCalls, 2); // drawn once it worked, not for each request
    QCOMPARE(Timestamp(id.data(), TimeBasedGuids::Layout::V6), std::uint64_t(gregorianOffset + 43));
}

// Rows just outside each end of the 60-bit range, and the two extremes of qint64.
void TestTimeBased::clockOutsideTheTimestampIsAnError_data()
{
    QTest::addColumn<TimeBasedGuids::Layout>("layout");
    QTest::addColumn<qint64>("clock");
    const struct {
        const char *name;
        qint64 clock;
    } clocks[] = {
        {"a tick before the calendar", -gregorianOffset - 1},
        {"earliest clock", std::numeric_limits<qint64>::min()},
        {"first tick past 60 bits", (qint64{1} << 60) - gregorianOffset},
        {"latest clock", std::numeric_limits<qint64>::max()},
    };
    for (const auto &clock : clocks) {
        QTest::addRow("version 1, %s", clock.name) << TimeBasedGuids::Layout::V1 << clock.clock;
        QTest::addRow("version 6, %s", clock.name) << TimeBasedGuids::Layout::V6 << clock.clock;
    }
}

// Rather than wrapping round to a time at the other end of the range; a good clock later goes
// on where the run left off.
void TestTimeBased::clockOutsideTheTimestampIsAnError()
{
    QFETCH(TimeBasedGuids::Layout, layout);
    QFETCH(qint64, clock);
    // The run starts at 7, the bad reading is refused, and a reading of 3, behind the run, then
    // continues from 7: the last identifier holds timestamp 8, so the refused reading did not move
    // the run.
    clockScript = {7, clock, 3};
    TimeBasedGuids guids(layout, &FixedRandom, &ScriptedClock);
    GuidOctets id{};
    QCOMPARE(guids.Create(id.data(), 1), CreateStatus{});
    QCOMPARE(guids.Create(id.data(), 1), CreateStatus{CreateStatus::ClockOutOfRange});
    QCOMPARE(guids.Create(id.data(), 1), CreateStatus{});
    QCOMPARE(Timestamp(id.data(), layout), std::uint64_t(gregorianOffset + 8));
}

void TestTimeBased::runningAheadPastTheLastTickIsAnError()
{
    // The one reading is timestamp (1 << 60) - 2; two identifiers take it and the last tick, and a
    // third would need 1 << 60, which does not fit in 60 bits.
    clockScript = {(qint64{1} << 60) - 2 - gregorianOffset};
    TimeBasedGuids guids(TimeBasedGuids::Layout::V6, &FixedRandom, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 3);
    QCOMPARE(guids.Create(ids.data(), 2), CreateStatus{});
    QCOMPARE(Timestamp(ids.data() + 16, TimeBasedGuids::Layout::V6), (std::uint64_t{1} << 60) - 1);
    QCOMPARE(guids.Create(ids.data() + 32, 1), CreateStatus{CreateStatus::ClockOutOfRange});
}

void TestTimeBased::systemClockIsUnixTicks()
{
    // SystemClock counts 100-ns ticks, so milliseconds are scaled by 10,000; the upper bound adds
    // one millisecond because currentMSecsSinceEpoch drops the part of the millisecond already
    // passed.
    const qint64 before = QDateTime::currentMSecsSinceEpoch() * 10'000;
    const std::int64_t now = TimeBasedGuids::SystemClock();
    const qint64 after = (QDateTime::currentMSecsSinceEpoch() + 1) * 10'000;
    QVERIFY(before <= now && now < after);
}

void TestTimeBased::manyFromTheSystemClockAreDistinctAndOrdered()
{
    QFETCH(TimeBasedGuids::Layout, layout);
    TimeBasedGuids guids(layout, &KernelRandom);
    // Made in batches of 256, the last of 160, as fast as possible, so many identifiers must share
    // a clock tick.
    constexpr std::size_t count = 100'000;
    std::vector<std::uint8_t> ids(16 * count);
    for (std::size_t at = 0; at < count; at += 256)
        QCOMPARE(guids.Create(ids.data() + 16 * at, std::min<std::size_t>(256, count - at)),
                 CreateStatus{});
    QSet<QByteArray> seen;
    std::uint64_t last = 0;
    for (std::size_t i = 0; i < ids.size(); i += 16) {
        const std::uint64_t stamp = Timestamp(ids.data() + i, layout);
        // Strict growth of the timestamp itself, for both layouts: identifiers made in one tick
        // must still get distinct timestamps.
        QVERIFY2(stamp > last, qPrintable(QString("identifier %1 not after the last").arg(i / 16)));
        last = stamp;
        seen.insert(QByteArray(reinterpret_cast<const char *>(ids.data() + i), 16));
        if (layout == TimeBasedGuids::Layout::V6 && i > 0)
            QVERIFY(std::lexicographical_compare(&ids[i - 16], &ids[i], &ids[i], &ids[i + 16]));
    }
    // The set drops duplicates, so its size equals count only if all identifiers differ.
    QCOMPARE(seen.size(), qsizetype(count));
    // Made just now: the run ran ahead of the clock by one tick at most per identifier.
    const std::int64_t now = TimeBasedGuids::SystemClock() + gregorianOffset;
    // Each identifier runs at most one tick past the clock, so the last stays within count ticks
    // of the reading taken after the loop.
    QVERIFY(last <= std::uint64_t(now) + count);
    // 600,000,000 ticks of 100 ns make the 60 seconds.
    QVERIFY(last + 600'000'000 > std::uint64_t(now)); // within a minute
}

QTEST_APPLESS_MAIN(TestTimeBased)
#include "tst_timebased.moc"
