// Version 7 identifiers: timestamp, version and variant in place, and strictly increasing
// whatever the clock does.
#include "platform/TimeOrdered.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// The millisecond ScriptedClock reports; each test sets it before Create, and the generator reads
// it through the function pointer it was built with.
std::uint64_t clockNow = 0;
std::uint64_t ScriptedClock()
{
    return clockNow;
}

// Each call takes the front queued error and returns it without filling the buffer; once the queue
// is empty it fills the buffer with 0xFF and reports success.
std::vector<int> entropyErrors; // answers of successive calls, then the kernel's bytes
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

// The first six bytes read big-endian: 00 00 00 00 13 88 gives 5000.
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
    // Identifiers lie back to back, 16 bytes each; byte 6's high nibble is the version and byte
    // 8's top two bits the variant, binary 10 being 2.
    for (std::size_t i = 0; i < ids.size(); i += 16) {
        const std::uint8_t *id = ids.data() + i;
        // Faults are only warnings; the tests that call failOnWarning turn them into failures.
        if ((id[6] >> 4) != 7 || (id[8] >> 6) != 2)
            qWarning("identifier %zu: version %d, variant bits %d", i / 16, id[6] >> 4, id[8] >> 6);
        // Compares the previous 16 bytes with these as unsigned bytes; order must be strictly
        // greater, so an equal pair warns too.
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
    // Resets the entropy source after every test, so a scripted one does not carry into the next.
    void cleanup() { SetEntropySource(nullptr); }
    void sameMillisecondKeepsIncreasing();
    void clockSteppingBackKeepsTheLastTimestamp();
    void largestStepsStillIncrease();
    void newMillisecondTakesTheClock();
    void systemClockIsUnixMilliseconds();
    void refusedEntropyIsReportedAndInterruptedAskedAgain();
};

void TestTimeOrdered::sameMillisecondKeepsIncreasing()
{
    // Any warning from CheckSequence fails the test.
    QTest::failOnWarning(QRegularExpression(".*"));
    clockNow = 0x0123456789ABull;
    TimeOrderedGuids guids(&ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 20000);
    // 20000 identifiers in batches of 256: 78 full batches and a last one of 32, all in one
    // millisecond, so their order rests on the bits after the timestamp alone.
    for (std::size_t at = 0; at < ids.size(); at += 16 * 256)
        QCOMPARE(guids.Create(ids.data() + at, std::min<std::size_t>(256, (ids.size() - at) / 16)),
                 S_OK);
    for (std::uint64_t stamp : CheckSequence(ids))
        QCOMPARE(stamp, clockNow);
}

void TestTimeOrdered::clockSteppingBackKeepsTheLastTimestamp()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    TimeOrderedGuids guids(&ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 3);
    clockNow = 5000;
    QCOMPARE(guids.Create(ids.data(), 1), S_OK);
    clockNow = 4000; // set back by a time service
    // The two later identifiers keep 5000 rather than 4000, so they still sort after the first.
    QCOMPARE(guids.Create(ids.data() + 16, 2), S_OK);
    QCOMPARE(CheckSequence(ids), (std::vector<std::uint64_t>{5000, 5000, 5000}));
}

void TestTimeOrdered::largestStepsStillIncrease()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    SetEntropySource(&EntropyAfterErrors); // every seed and step at its largest
    clockNow = 77;
    TimeOrderedGuids guids(&ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 256);
    // With every seed and step at 0xFF, 256 identifiers in millisecond 77 must still increase
    // without the timestamp moving.
    QCOMPARE(guids.Create(ids.data(), 256), S_OK);
    for (std::uint64_t stamp : CheckSequence(ids))
        QCOMPARE(stamp, 77u);
    // The seed leaves the counter's top bit clear: room to grow within the millisecond.
    QCOMPARE(ids[6], std::uint8_t(0x77));
}

void TestTimeOrdered::newMillisecondTakesTheClock()
{
    QTest::failOnWarning(QRegularExpression(".*"));
    TimeOrderedGuids guids(&ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 4);
    for (int i = 0; i < 4; ++i) {
        // Clock values 1000, 1007, 1014 and 1021: each later millisecond is taken as it is.
        clockNow = 1000 + 7 * std::uint64_t(i);
        QCOMPARE(guids.Create(ids.data() + 16 * i, 1), S_OK);
    }
    QCOMPARE(CheckSequence(ids), (std::vector<std::uint64_t>{1000, 1007, 1014, 1021}));
}

void TestTimeOrdered::systemClockIsUnixMilliseconds()
{
    const auto before = std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    const std::uint64_t now = TimeOrderedGuids::SystemClock();
    const auto after = std::uint64_t(QDateTime::currentMSecsSinceEpoch());
    // Both bounds come from Qt's Unix millisecond clock, so SystemClock must use the same epoch
    // and unit.
    QVERIFY(before <= now && now <= after);
}

void TestTimeOrdered::refusedEntropyIsReportedAndInterruptedAskedAgain()
{
    SetEntropySource(&EntropyAfterErrors);
    TimeOrderedGuids guids(&ScriptedClock);
    std::vector<std::uint8_t> ids(16 * 2);
    entropyErrors = {EINTR, EINTR};
    // The two EINTR answers are asked again and Create succeeds once real bytes come.
    QCOMPARE(guids.Create(ids.data(), 2), S_OK);
    entropyErrors = {ENOSYS};
    // ENOSYS is not asked again: Create returns it as a status, and the empty queue shows it was
    // taken.
    QCOMPARE(guids.Create(ids.data(), 2), HResultFromErrno(ENOSYS));
    QVERIFY(entropyErrors.empty());
}

QTEST_APPLESS_MAIN(TestTimeOrdered)
#include "tst_timeordered.moc"
