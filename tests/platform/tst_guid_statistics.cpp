// A million fresh identifiers: none twice, the version and variant bits right, and each of
// the 122 random bits set in half of them within 5 sigma. Catches a stuck or swapped bit, a
// wrong mask and a weak source, which tests of single records cannot.
#include "platform/Com.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sys/random.h>
#include <vector>

using namespace platform;

namespace {

using Octets = std::array<std::uint8_t, 16>;

// The identifier's octets in their written order.
Octets WrittenOrder(const GUID &guid)
{
    Octets octets{};
    for (int i = 0; i < 4; ++i)
        octets[i] = std::uint8_t(guid.Data1 >> (24 - 8 * i));
    octets[4] = std::uint8_t(guid.Data2 >> 8);
    octets[5] = std::uint8_t(guid.Data2);
    octets[6] = std::uint8_t(guid.Data3 >> 8);
    octets[7] = std::uint8_t(guid.Data3);
    std::memcpy(&octets[8], guid.Data4, 8);
    return octets;
}

// The fixed bits: the version (0100) in the high nibble of octet 6, the variant (10) in the
// top two bits of octet 8. Every other bit is random.
bool IsFixedBit(int bit)
{
    return (bit >= 48 && bit < 52) || bit == 64 || bit == 65;
}

bool Bit(const Octets &octets, int bit)
{
    return (octets[bit / 8] >> (7 - bit % 8)) & 1;
}

// What is wrong with count identifiers from CoCreateGuid; empty when nothing is.
QString Verdict(int count)
{
    std::vector<Octets> records(count);
    for (Octets &record : records) {
        GUID guid{};
        if (CoCreateGuid(&guid) != S_OK)
            return QStringLiteral("CoCreateGuid failed");
        record = WrittenOrder(guid);
    }
    std::array<int, 128> ones{};
    for (const Octets &record : records) {
        if (record[6] >> 4 != 0x4)
            return QStringLiteral("version nibble %1").arg(record[6] >> 4);
        if (record[8] >> 6 != 0x2)
            return QStringLiteral("variant bits %1").arg(record[8] >> 6);
        for (int bit = 0; bit < 128; ++bit)
            ones[bit] += Bit(record, bit);
    }
    // Each random bit is a coin: count/2 ones, standard deviation sqrt(count)/2.
    const double sigma = std::sqrt(double(count)) / 2;
    for (int bit = 0; bit < 128; ++bit) {
        const double deviation = std::abs(ones[bit] - count / 2.0) / sigma;
        if (!IsFixedBit(bit) && deviation > 5)
            return QStringLiteral("bit %1 set in %2 of %3 (%4 sigma)")
                .arg(bit)
                .arg(ones[bit])
                .arg(count)
                .arg(deviation, 0, 'f', 1);
    }
    std::sort(records.begin(), records.end());
    if (std::adjacent_find(records.begin(), records.end()) != records.end())
        return QStringLiteral("an identifier came twice");
    return {};
}

// Faulty sources the test must catch.
int Kernel(void *buffer, std::size_t size)
{
    return getrandom(buffer, size, 0) == ssize_t(size) ? 0 : EIO;
}

int StuckBit(void *buffer, std::size_t size)
{
    const int error = Kernel(buffer, size);
    static_cast<std::uint8_t *>(buffer)[3] |= 0x10;
    return error;
}

int BiasedBit(void *buffer, std::size_t size)
{
    // The first bit is cleared whenever two others are set: set in 3/8 of the records.
    const int error = Kernel(buffer, size);
    auto *octets = static_cast<std::uint8_t *>(buffer);
    if ((octets[0] & 0x40) && (octets[1] & 1))
        octets[0] &= 0x7F;
    return error;
}

int WeakSource(void *buffer, std::size_t size)
{
    // Sixteen random bits spread over the record, the rest zero.
    std::uint16_t seed = 0;
    const int error = Kernel(&seed, sizeof seed);
    std::memset(buffer, 0, size);
    std::memcpy(buffer, &seed, sizeof seed);
    return error;
}

} // namespace

class TestGuidStatistics : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { SetEntropySource(nullptr); }

    void aMillionFreshIdentifiersLookRandom();
    void faultySourcesAreCaught_data();
    void faultySourcesAreCaught();
};

void TestGuidStatistics::aMillionFreshIdentifiersLookRandom()
{
    const QString verdict = Verdict(1'000'000);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
}

void TestGuidStatistics::faultySourcesAreCaught_data()
{
    QTest::addColumn<EntropySource>("source");
    QTest::newRow("stuck bit") << EntropySource(StuckBit);
    QTest::newRow("biased bit") << EntropySource(BiasedBit);
    QTest::newRow("weak source") << EntropySource(WeakSource);
}

// The same check on a smaller sample, so that each fault is seen to fail it.
void TestGuidStatistics::faultySourcesAreCaught()
{
    QFETCH(EntropySource, source);
    SetEntropySource(source);
    QVERIFY(!Verdict(10'000).isEmpty());
}

QTEST_GUILESS_MAIN(TestGuidStatistics)
#include "tst_guid_statistics.moc"
