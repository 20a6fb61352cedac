// Version 7 identifiers: timestamp, version and variant in place, and strictly increasing
// whatever the clock does.
#include "identifiers/TimeOrdered.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sys/random.h>
#include <vector>

using namespace identifiers;

namespace {

// The one reading ScriptedClock returns, in milliseconds since the epoch; tests set it before each
// Create.
std::int64_t clockNow = 0;
std::int64_t ScriptedClock()
{
    return clockNow;
}

// The kernel's bytes, as the program's own source gives them.
int KernelBytes(void *buffer, std::size_t size)
{
    // A short read is reported as EIO rather than continued, so only a full buffer counts as
    // success.
    return getrandom(buffer, size, 0) == static_cast<ssize_t>(size) ? 0 : EIO;
}

// Each call takes one error off the front and returns it without writing; once the list is empty
// every call succeeds.
std::vector<int> entropyErrors; // answers of successive calls, then all bits set
int EntropyAfterErrors(void *buffer, std::size_t size)
{
    if (!entropyErrors.empty()) {
        const int error = entropyErrors.front();
        entropyErrors.erase(entropyErrors.begin());
        return error;
    }
    std::memset(buffer, 0xFF, size); // the largest steps there are
    return 0;
}

// Octets 0 to 5 as a big-endian 48-bit count of milliseconds.
std::uint64_t Timestamp(const std::uint8_t *id)
{
    std::uint64_t ms = 0;
    for (int i = 0; i < 6; ++i)
        ms = ms << 8 | id[i];
    return ms;
}

// Checks version, variant and order of count identifiers; returns their timestamps.
std::vector<std::uint64_t> CheckSequence(const std::vector<std::uint8_t> &ids)
{
    std::vector<std::uint64_t> stamps;
    for (std::size_t i = 0; i < ids.size(); i += 16) {
        const std::uint8_t *id = ids.data() + i;
        // Mismatches are reported as warnings, not failures; the tests that call this turn on
        // failOnWarning so that any warning fails them.
        if ((id[6] >> 4) != 7 || (id[8] >> 6) != 2)
            qWarning("identifier %zu: version %d, variant bits %d", i / 16, id[6] >> 4, id[8] >> 6);
        // All 16 octets are compared bytewise; an identifier equal to the one before also warns,
        // since lexicographical_compare needs strictly less.
        if (i > 0 && !std::lexicographical_compare(id - 16, id, id, id + 16))
            qWarning("identifier %zu is not greater than the one before", i / 16);
        stamps.push_back(Timestamp(id));
    }
    return stamps;
}

} // namespace

class TestTimeOrdered : public QObject {
    Q_OBJECT

private slots:
    // Clears errors a test scripted but did not use up, so they cannot reach the next test.
    void cleanup() { entropyErrors.clear(); }
    void sameMillisecondKeepsIncreasing();
    void clockSteppingBackKeepsTheLastTimestamp();
    void largestStepsStillIncrease();
    void newMillisecondTakesTheClock();
    void systemClockIsUnixMilliseconds();
    void refusedEntropyIsReportedAndTheSequenceGoesOn();
    void clockOutsideTheTimestampIsAnError_data();
    void clockOutsideTheTimestampIsAnError();
};

void TestTimeOrdered::sameMillisecondKeepsIncreasing()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    clockNow = 0x0123456789ABull;
    TimeOrderedGuids guids(&KernelBytes, &ScriptedClock);
    // 20,000 identifiers in one millisecond, made in 78 batches of 256 and one of 32; all must
    // keep the clock's timestamp and still increase, so their order comes from the bits below it.
    std::vector<std::uint8_t> ids(16 * 20000);
    for (std::size_t at = 0; at < ids.size(); at += 16 * 256)
        QCOMPARE(guids.Create(ids.data() + at, std::min<std::size_t>(256, (ids.size() - at) / 16)),
                 CreateStatus{});
    for (std::uint64_t stamp : CheckSequence(ids))
        QCOMPARE(stamp, std::uint64_t(clockNow));
}

void TestTimeOrdered::clockSteppingBackKeepsTheLastTimestamp()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    TimeOrderedGuids guids(&KernelBytes, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 3);
    clockNow = 5000;
    QCOMPARE(guids.Create(ids.data(), 1), CreateStatus{});
    clockNow = 4000; // set back by a time service
    // The reading of 4000 is not taken: both later identifiers keep 5000 and still sort above the
    // first.
    QCOMPARE(guids.Create(ids.data() + 16, 2), CreateStatus{});
    QCOMPARE(CheckSequence(ids), (std::vector<std::uint64_t>{5000, 5000, 5000}));
}

void TestTimeOrdered::largestStepsStillIncrease()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    clockNow = 77;
    // With no errors scripted, the source gives all ones for the seed and for every step, the
    // largest values it can; 256 such steps in millisecond 77 must neither reach the timestamp nor
    // stop increasing.
    TimeOrderedGuids guids(&EntropyAfterErrors, &ScriptedClock); // seeds, steps at their largest
    std::vector<std::uint8_t> ids(16 * 256);
    // ids[6] is the first identifier's version nibble 7 over the counter's top four bits: an
    // all-ones seed with only its top bit cleared reads 0111.
    QCOMPARE(guids.Create(ids.data(), 256), CreateStatus{});
    for (std::uint64_t stamp : CheckSequence(ids))
        QCOMPARE(stamp, 77u);
    // The seed leaves the counter's top bit clear: room to grow within the millisecond.
    QCOMPARE(ids[6], std::uint8_t(0x77));
}

void TestTimeOrdered::newMillisecondTakesTheClock()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    TimeOrderedGuids guids(&KernelBytes, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 4);
    for (int i = 0; i < 4; ++i) {
        // Each reading, 7 ms after the last, is taken as the new timestamp.
        clockNow = 1000 + 7 * i;
        QCOMPARE(guids.Create(ids.data() + 16 * i, 1), CreateStatus{});
    }
    QCOMPARE(CheckSequence(ids), (std::vector<std::uint64_t>{1000, 1007, 1014, 1021}));
}

void TestTimeOrdered::systemClockIsUnixMilliseconds()
{
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
    // Milliseconds since the epoch, bracketed by two Qt readings of the same clock.
    const std::int64_t now = TimeOrderedGuids::SystemClock();
    const std::int64_t after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(before <= now && now <= after);
}

void TestTimeOrdered::refusedEntropyIsReportedAndTheSequenceGoesOn()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    clockNow = 900;
    TimeOrderedGuids guids(&EntropyAfterErrors, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 2);
    QCOMPARE(guids.Create(ids.data(), 1), CreateStatus{});
    entropyErrors = {ENOSYS};
    QCOMPARE(guids.Create(ids.data() + 16, 1), (CreateStatus{CreateStatus::RandomRefused, ENOSYS}));
    // An empty list shows the source was asked exactly once; the next call then succeeds in the
    // same millisecond and must still sort above the first.
    QVERIFY(entropyErrors.empty());
    QCOMPARE(guids.Create(ids.data() + 16, 1), CreateStatus{});
    QCOMPARE(CheckSequence(ids), (std::vector<std::uint64_t>{900, 900}));
}

void TestTimeOrdered::clockOutsideTheTimestampIsAnError_data()
{
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<bool>("made");
    // Milliseconds from 0 up to (1 << 48) - 1 fit; the rows take both ends, a value just outside
    // each, and the extremes of qint64.
    constexpr qint64 limit = qint64{1} << 48; // 48 bits of milliseconds
    QTest::newRow("the epoch") << qint64{0} << true;
    QTest::newRow("last millisecond of the range") << limit - 1 << true;
    QTest::newRow("a millisecond before 1970") << qint64{-1} << false;
    QTest::newRow("1969-07-20") << qint64{-14182940000} << false;
    QTest::newRow("earliest clock") << std::numeric_limits<qint64>::min() << false;
    QTest::newRow("first millisecond past the range") << limit << false;
    QTest::newRow("latest clock") << std::numeric_limits<qint64>::max() << false;
}

// A clock that the 48-bit timestamp cannot hold would otherwise wrap round to a time near the
// other end of the range and sort wrongly: it makes nothing, and a good clock later goes on.
void TestTimeOrdered::clockOutsideTheTimestampIsAnError()
{
    QFETCH(qint64, clock);
    QFETCH(bool, made);
    TimeOrderedGuids guids(&KernelBytes, &ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 2);
    clockNow = clock;
    const CreateStatus status = guids.Create(ids.data(), 1);
    QCOMPARE(status, made ? CreateStatus{} : CreateStatus{CreateStatus::ClockOutOfRange});
    if (made) {
        QCOMPARE(CheckSequence({ids.begin(), ids.begin() + 16}),
                 (std::vector<std::uint64_t>{std::uint64_t(clock)}));
    } else {
        // After a refused reading, a good clock still makes an identifier carrying that clock's
        // timestamp.
        clockNow = 1234;
        QCOMPARE(guids.Create(ids.data(), 1), CreateStatus{});
        QCOMPARE(CheckSequence({ids.begin(), ids.begin() + 16}),
                 (std::vector<std::uint64_t>{1234}));
    }
}

QTEST_APPLESS_MAIN(TestTimeOrdered)
#include "tst_timeordered.moc"
