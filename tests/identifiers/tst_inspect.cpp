// What an identifier says about itself, over a table of every version, every variant, the
// special identifiers and the edges of each timestamp; the variant and version also against
// Python's uuid module.
#include "PythonUuid.h"
#include "identifiers/GuidReader.h"
#include "identifiers/Inspect.h"
#include "identifiers/NameBased.h"
#include "identifiers/Special.h"

#include <QTest>

using namespace identifiers;

// Checks Inspect against one table of cases, each giving an identifier's text and the variant
// name, version, kind name and optional UTC time expected for it. initTestCase sends every case's
// text to Python's uuid module once and keeps the reply in python_, keyed by case name. facts and
// variantAndVersionAsPythonSeesThem read the same rows, because the second slot's _data calls
// facts_data, so each data tag is also a key in python_. specialIdentifiers checks the nil and max
// constants and the Sha1 kind of a name-based identifier.
class TestInspect : public QObject {
    Q_OBJECT

    QHash<QByteArray, QByteArray> python_; // Python's variant and version for each case

private slots:
    void initTestCase();
    void facts_data();
    void facts();
    void variantAndVersionAsPythonSeesThem_data() { facts_data(); }
    void variantAndVersionAsPythonSeesThem();
    void specialIdentifiers();
};

namespace {

// One row of the table; variant and kind are the strings that Name gives for GuidFacts' fields.
struct Case {
    const char *name;
    const char *id;
    const char *variant;
    int version;
    const char *kind;
    // The empty default leaves the field out for cases that carry no time.
    const char *utc = ""; // empty: none
};

// Only the DCE variant reports a version. For "version 15", f69f puts 15 in the version nibble and
// bf sets the variant bits to 10. In the other variants, d8c4's leading bits 110 give Microsoft,
// 7165's leading 0 gives NCS and f3c8's 111 give future.
const Case cases[] = {
    {"nil", "00000000-0000-0000-0000-000000000000", "NCS", 0, "nil"},
    {"max", "ffffffff-ffff-ffff-ffff-ffffffffffff", "future", 0, "max"},
    // The examples of RFC 9562's appendix: 2022-02-22 14:22:22 in UTC-5.
    {"version 1, RFC example", "c232ab00-9414-11ec-b3c8-9f6bdeced846", "DCE", 1, "time-based",
     "2022-02-22T19:22:22.0000000Z"},
    {"version 6, RFC example", "1ec9414c-232a-6b00-b3c8-9f6bdeced846", "DCE", 6, "time-v6",
     "2022-02-22T19:22:22.0000000Z"},
    {"version 7, RFC example", "017f22e2-79b0-7cc3-98c4-dc0c0c07398f", "DCE", 7, "time-v7",
     "2022-02-22T19:22:22.000Z"},
    {"version 8, RFC example", "2489e9ad-2ee2-8e00-8ec9-32d5f69181c0", "DCE", 8, "custom"},
    {"version 1, 100-ns digits", "c00b3a87-f88d-11f1-9234-9f6bdeced846", "DCE", 1, "time-based",
     "2026-12-15T13:45:12.1234567Z"},
    {"version 6, 100-ns digits", "1f1f88dc-00b3-6a87-9234-9f6bdeced846", "DCE", 6, "time-v6",
     "2026-12-15T13:45:12.1234567Z"},
    {"version 7, millisecond digits", "01a279f3-36bb-7000-8000-000000000000", "DCE", 7, "time-v7",
     "2026-12-15T13:45:12.123Z"},
    {"version 1, before 1970", "d8cc1540-9cd3-11b1-9234-9f6bdeced846", "DCE", 1, "time-based",
     "1969-07-20T20:17:40.5000000Z"},
    {"version 1, first tick", "00000000-0000-1000-8000-000000000000", "DCE", 1, "time-based",
     "1582-10-15T00:00:00.0000000Z"},
    {"version 1, last tick", "ffffffff-ffff-1fff-bfff-ffffffffffff", "DCE", 1, "time-based",
     "5236-03-31T21:21:00.6846975Z"},
    {"version 6, first tick", "00000000-0000-6000-8000-000000000000", "DCE", 6, "time-v6",
     "1582-10-15T00:00:00.0000000Z"},
    {"version 7, the epoch", "00000000-0000-7000-8000-000000000000", "DCE", 7, "time-v7",
     "1970-01-01T00:00:00.000Z"},
    {"version 7, last millisecond", "ffffffff-ffff-7fff-bfff-ffffffffffff", "DCE", 7, "time-v7",
     "10889-08-02T05:31:50.655Z"},
    {"version 2", "000003e8-b36b-21f1-8000-9f6bdeced846", "DCE", 2, "dce-security"},
    {"version 3, python.org", "6fa459ea-ee8a-3ca4-894e-db77e160355e", "DCE", 3, "name-based-md5"},
    {"version 4", "0f8fad5b-d9cb-469f-a165-70867728950e", "DCE", 4, "random"},
    {"version 5, python.org", "886313e1-3b8a-5372-9b90-0c9aee199e5d", "DCE", 5, "name-based-sha1"},
    {"version 0", "0f8fad5b-d9cb-069f-a165-70867728950e", "DCE", 0, "unknown"},
    {"version 9", "0f8fad5b-d9cb-969f-a165-70867728950e", "DCE", 9, "unknown"},
    {"version 15", "0f8fad5b-d9cb-f69f-bf65-70867728950e", "DCE", 15, "unknown"},
    // Other variants have no version, whatever their version bits hold, and no time.
    {"Microsoft, IUnknown", "00000000-0000-0000-c000-000000000046", "Microsoft", 0, "unknown"},
    {"Microsoft, version bits 7", "017f22e2-79b0-7cc3-d8c4-dc0c0c07398f", "Microsoft", 0,
     "unknown"},
    {"NCS, old Apollo", "333a2276-0000-0000-0d00-00809c000000", "NCS", 0, "unknown"},
    {"NCS, version bits 4", "0f8fad5b-d9cb-469f-7165-70867728950e", "NCS", 0, "unknown"},
    {"future, version bits 1", "c232ab00-9414-11ec-f3c8-9f6bdeced846", "future", 0, "unknown"},
    {"all set but one", "ffffffff-ffff-ffff-ffff-fffffffffffe", "future", 0, "unknown"},
    {"all clear but one", "00000000-0000-0000-0000-000000000001", "NCS", 0, "unknown"},
};

} // namespace

void TestInspect::initTestCase()
{
    // Each line pairs a case's name, the key of python_'s reply, with the identifier's text.
    QList<QPair<QByteArray, QByteArray>> lines;
    for (const Case &c : cases)
        lines.append({QByteArray(c.name), QByteArray(c.id)});
    // Python has no kind for nil and max: there they are the NCS and future variants they are.
    python_ = AskPython(
        "import sys, uuid\n"
        "names = {uuid.RESERVED_NCS: 'NCS', uuid.RFC_4122: 'DCE',\n"
        "         uuid.RESERVED_MICROSOFT: 'Microsoft', uuid.RESERVED_FUTURE: 'future'}\n"
        "for line in sys.stdin:\n"
        "    u = uuid.UUID(line.strip())\n"
        "    print(names[u.variant], (u.int >> 76 & 0xf) if u.variant == uuid.RFC_4122 else 0)\n",
        lines);
}

void TestInspect::facts_data()
{
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("variant");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QByteArray>("utc"); // empty: none
    for (const Case &c : cases)
        QTest::newRow(c.name) << QByteArray(c.id) << QByteArray(c.variant) << c.version
                              << QByteArray(c.kind) << QByteArray(c.utc);
}

void TestInspect::facts()
{
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, variant);
    QFETCH(int, version);
    QFETCH(QByteArray, kind);
    QFETCH(QByteArray, utc);
    // The id is parsed from text first, so a case that fails to read stops at QVERIFY before any
    // fact is checked.
    const std::optional<GuidOctets> octets = ReadGuid(id.toStdString());
    QVERIFY(octets);
    const GuidFacts facts = Inspect(*octets);
    QCOMPARE(QByteArray::fromStdString(std::string(Name(facts.variant))), variant);
    QCOMPARE(facts.version, version);
    QCOMPARE(QByteArray::fromStdString(std::string(Name(facts.kind))), kind);
    QCOMPARE(facts.utcTime.has_value(), !utc.isEmpty());
    // value_or("") lets cases without a time compare against their empty utc column.
    QCOMPARE(QByteArray::fromStdString(facts.utcTime.value_or("")), utc);
}

void TestInspect::variantAndVersionAsPythonSeesThem()
{
    QFETCH(QByteArray, variant);
    QFETCH(int, version);
    // currentDataTag is the case name that initTestCase used as a key, and the expected reply is
    // built the same way, for example "DCE 4".
    QCOMPARE(python_.value(QTest::currentDataTag()), variant + " " + QByteArray::number(version));
}

void TestInspect::specialIdentifiers()
{
    // The second option field is the same in both calls, and the expected text is in lower case.
    QCOMPARE(GuidText(nilGuid, {GuidForm::Plain, false}),
             std::string("00000000-0000-0000-0000-000000000000"));
    QCOMPARE(GuidText(maxGuid, {GuidForm::Plain, false}),
             std::string("ffffffff-ffff-ffff-ffff-ffffffffffff"));
    QCOMPARE(Inspect(nilGuid).kind, GuidKind::Nil);
    QCOMPARE(Inspect(maxGuid).kind, GuidKind::Max);
    // Python's own: uuid5 of the DNS namespace and python.org, as its documentation shows.
    QCOMPARE(Inspect(NameBasedGuid(NameHash::Sha1, *NamespaceNamed("@dns"), "python.org")).kind,
             GuidKind::NameBasedSha1);
}

QTEST_APPLESS_MAIN(TestInspect)
#include "tst_inspect.moc"
