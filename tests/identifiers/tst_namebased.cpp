// Versions 3 and 5 against Python's uuid module, for every named namespace and one of our own,
// and names empty, plain, non-ASCII and long; and the namespaces' aliases.
#include "PythonUuid.h"
#include "identifiers/NameBased.h"

#include <QTest>
#include <vector>

using namespace identifiers;

// Checks NameBasedGuid for both hashes against Python's uuid3 and uuid5, over every named
// namespace plus one of our own and six kinds of name, and checks NamespaceNamed's aliases.
// NameCases builds the same list of cases twice, once for initTestCase, which asks Python for
// every result and keys the answers by tag, and once for sameAsPython_data, whose row tags look up
// those answers. namedNamespacesAreRfcValues compares the table of named namespaces with Python's
// constants, and aliases checks which spellings NamespaceNamed accepts.
Q_DECLARE_METATYPE(identifiers::NameHash)
Q_DECLARE_METATYPE(identifiers::GuidOctets)

namespace {

// All expected texts in this file are lower-case Python output, so this form has to produce
// lower-case digits for the comparisons to hold.
QString Plain(const GuidOctets &octets)
{
    return QString::fromStdString(GuidText(octets, {GuidForm::Plain, false}));
}

} // namespace

class TestNameBased : public QObject {
    Q_OBJECT

    QHash<QByteArray, QByteArray> python_; // Python's identifier for each case, by its tag

private slots:
    void initTestCase();
    void sameAsPython_data();
    void sameAsPython();
    void namedNamespacesAreRfcValues();
    void aliases_data();
    void aliases();
};

namespace {

// One test case; tag is both the data row name and the key of Python's answer, so two cases must
// never share a tag.
struct NameCase {
    QByteArray tag;
    NameHash hash;
    GuidOctets ns;
    QByteArray name; // UTF-8
};

// Builds every combination of namespace × name × hash, with tags such as "SHA-1, own namespace,
// empty", in the same order on each call.
std::vector<NameCase> NameCases()
{
    struct Namespace {
        QByteArray label;
        GuidOctets octets;
    };
    std::vector<Namespace> namespaces;
    for (const NamedNamespace &known : namedNamespaces)
        namespaces.push_back(
            {QByteArray(known.alias.data(), qsizetype(known.alias.size())), known.octets});
    namespaces.push_back({"own namespace",
                          {0x0f, 0x8f, 0xad, 0x5b, 0xd9, 0xcb, 0x46, 0x9f, 0xa1, 0x65, 0x70, 0x86,
                           0x77, 0x28, 0x95, 0x0e}});
    // Segments are added until the name reaches 10,000 bytes; the first, "segment-0/", is ten
    // bytes.
    QByteArray longName;
    for (int i = 0; longName.size() < 10'000; ++i)
        longName += "segment-" + QByteArray::number(i) + "/";
    const struct {
        const char *label;
        QByteArray name;
    } names[] = {
        {"empty", ""},
        {"domain", "example.org"},
        {"URL", "https://example.org/a?b=c&d=%20#top"},
        {"non-ASCII", "Gr\xc3\xbc\xc3\x9f"
                      "e/\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e/\xf0\x9f\x94\x91"},
        {"blanks and a line break", " a\tb\nc "},
        {"10 kB", longName},
    };
    std::vector<NameCase> cases;
    for (const Namespace &ns : namespaces)
        for (const auto &name : names)
            for (NameHash hash : {NameHash::Md5, NameHash::Sha1})
                cases.push_back(
                    {(hash == NameHash::Md5 ? "MD5, " : "SHA-1, ") + ns.label + ", " + name.label,
                     hash, ns.octets, name.name});
    return cases;
}

} // namespace

void TestNameBased::initTestCase()
{
    // The name goes to Python as hex digits after a mark (an empty name is still a field), so
    // that no byte of it is lost on the way.
    QList<QPair<QByteArray, QByteArray>> lines;
    // Each line is "hash namespace xHEX". The leading x keeps the third field present for an empty
    // name, and hex keeps blanks and line breaks in a name from splitting the line.
    for (const NameCase &c : NameCases())
        lines.append({c.tag, QByteArray(c.hash == NameHash::Md5 ? "md5 " : "sha1 ") +
                                 Plain(c.ns).toLatin1() + " x" + c.name.toHex()});
    python_ = AskPython("import sys, uuid\n"
                        "for line in sys.stdin:\n"
                        "    hash, ns, name = line.split()\n"
                        "    make = uuid.uuid3 if hash == 'md5' else uuid.uuid5\n"
                        "    print(make(uuid.UUID(ns), bytes.fromhex(name[1:]).decode()))\n",
                        lines);
}

void TestNameBased::sameAsPython_data()
{
    QTest::addColumn<NameHash>("hash");
    QTest::addColumn<GuidOctets>("ns");
    QTest::addColumn<QByteArray>("name");
    for (const NameCase &c : NameCases())
        QTest::newRow(c.tag.constData()) << c.hash << c.ns << c.name;
}

void TestNameBased::sameAsPython()
{
    QFETCH(NameHash, hash);
    QFETCH(GuidOctets, ns);
    QFETCH(QByteArray, name);
    const GuidOctets made = NameBasedGuid(hash, ns, std::string_view(name.data(), name.size()));
    QCOMPARE(Plain(made).toLatin1(), python_.value(QTest::currentDataTag()));
    // The top nibble of octet 6 holds the version, 3 for MD5 and 5 for SHA-1, and the top two bits
    // of octet 8 must be 10 in binary, the RFC variant.
    QCOMPARE(made[6] >> 4, hash == NameHash::Md5 ? 3 : 5);
    QCOMPARE(made[8] >> 6, 2);
    // Both overloads hash the same octets.
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(name.constData());
    QCOMPARE(NameBasedGuid(hash, ns, std::span(bytes, std::size_t(name.size()))), made);
}

void TestNameBased::namedNamespacesAreRfcValues()
{
    // Builds "alias identifier " pairs in table order; trimmed drops the final space so the result
    // can equal Python's single line.
    QByteArray ours;
    for (const NamedNamespace &known : namedNamespaces)
        ours += QByteArray(known.alias.data(), qsizetype(known.alias.size())) + " " +
                Plain(known.octets).toLatin1() + " ";
    const QByteArray python =
        AskPython("import uuid\n"
                  "print(' '.join('%s %s' % pair for pair in (('@dns', uuid.NAMESPACE_DNS),\n"
                  "    ('@url', uuid.NAMESPACE_URL), ('@oid', uuid.NAMESPACE_OID),\n"
                  "    ('@x500', uuid.NAMESPACE_X500))))\n",
                  {{"namespaces", "all"}})
            .value("namespaces");
    QCOMPARE(ours.trimmed(), python);
}

void TestNameBased::aliases_data()
{
    QTest::addColumn<QByteArray>("alias");
    // An empty ns means NamespaceNamed must return nothing for that alias.
    QTest::addColumn<QString>("ns"); // empty: none
    QTest::newRow("@dns") << QByteArray("@dns") << "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    QTest::newRow("@url") << QByteArray("@url") << "6ba7b811-9dad-11d1-80b4-00c04fd430c8";
    QTest::newRow("@oid") << QByteArray("@oid") << "6ba7b812-9dad-11d1-80b4-00c04fd430c8";
    QTest::newRow("@x500") << QByteArray("@x500") << "6ba7b814-9dad-11d1-80b4-00c04fd430c8";
    // Aliases match whatever their case, while a missing @, extra or fewer letters, or a trailing
    // blank all fail.
    QTest::newRow("capitals") << QByteArray("@DNS") << "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
    QTest::newRow("mixed case") << QByteArray("@X500") << "6ba7b814-9dad-11d1-80b4-00c04fd430c8";
    QTest::newRow("without @") << QByteArray("dns") << QString();
    QTest::newRow("@ alone") << QByteArray("@") << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("longer") << QByteArray("@dnsx") << QString();
    QTest::newRow("shorter") << QByteArray("@dn") << QString();
    QTest::newRow("blank after") << QByteArray("@dns ") << QString();
    QTest::newRow("unknown") << QByteArray("@uuid") << QString();
}

void TestNameBased::aliases()
{
    QFETCH(QByteArray, alias);
    QFETCH(QString, ns);
    const std::optional<GuidOctets> found = NamespaceNamed(alias.toStdString());
    QCOMPARE(found.has_value(), !ns.isEmpty());
    if (found)
        QCOMPARE(Plain(*found), ns);
}

QTEST_APPLESS_MAIN(TestNameBased)
#include "tst_namebased.moc"
