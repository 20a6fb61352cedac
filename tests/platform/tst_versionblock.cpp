// The version block a built executable carries, read back from the file's ELF section
// headers: every line, in order, from the project's own version and constants.
//
// Built once per executable (see stampwell_add_version_block_test in CMakeLists.txt):
// VERSION_BLOCK_FILE is the executable to read; the EXPECTED_* definitions are the
// top-level CMake values, passed unprocessed.
#include "ElfSection.h"
#include "StampwellVersion.h"

#include <QTest>

namespace {

// "1.1" -> "1.1.0.0": the version with all four parts.
QString FourPartVersion(const QString &version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.join(QLatin1Char('.'));
}

QString TwoPartVersion(const QString &version)
{
    return FourPartVersion(version).section(QLatin1Char('.'), 0, 1);
}

using Line = std::pair<QString, QString>;

QList<Line> ExpectedLines()
{
    const QString fileVersion = FourPartVersion(QStringLiteral(EXPECTED_VERSION));
    const QString name = QStringLiteral(EXPECTED_NAME);
    return {
        {"[VersionInfo 1]", {}},
        {"Language", "1033"},
        {"FileVersion", fileVersion},
        {"ProductVersion", fileVersion},
        {"FileFlagsMask", "0x3F"},
        {"FileFlags", "0x0"},
        {"FileOS", "Linux"},
        {"FileType", "Application"},
        {"FileSubtype", "0"},
        {"FileDate", "0"},
        {"[StringFileInfo 040904E4]", {}},
        {"CompanyName", QStringLiteral(EXPECTED_COMPANY)},
        {"FileDescription", QStringLiteral(EXPECTED_DESCRIPTION)},
        {"FileVersion", fileVersion},
        {"InternalName", name},
        {"LegalCopyright", QStringLiteral(EXPECTED_COPYRIGHT)},
        {"LegalTrademarks", QStringLiteral(EXPECTED_TRADEMARKS)},
        {"OriginalFilename", name},
        {"ProductName", name},
        {"ProductVersion", TwoPartVersion(QStringLiteral(EXPECTED_VERSION))},
        {"Comments",
         QStringLiteral("Written by %1 (%2)")
             .arg(QStringLiteral(EXPECTED_DEVELOPER), QStringLiteral(EXPECTED_CONTACT))},
    };
}

} // namespace

class TestVersionBlock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void blockIsOneTerminatedText();
    void lines_data();
    void lines();
    void noLinesBeyondTheExpected();
    void headerAgreesWithTheBlock_data();
    void headerAgreesWithTheBlock();

private:
    QByteArray section;
    QStringList blockLines;
};

void TestVersionBlock::initTestCase()
{
    const auto bytes = stampwell::test::ReadElfSection(VERSION_BLOCK_FILE, "stampwell_version");
    QVERIFY2(bytes.has_value(), "no stampwell_version section in " VERSION_BLOCK_FILE);
    section = QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
    blockLines = QString::fromUtf8(section.left(section.indexOf('\0'))).split(QLatin1Char('\n'));
}

void TestVersionBlock::blockIsOneTerminatedText()
{
    // Exactly one block, ending in a line break and a single NUL: a second copy of the
    // object would append another.
    QVERIFY(section.endsWith(QByteArray("\n\0", 2)));
    QCOMPARE(section.count('\0'), 1);
}

void TestVersionBlock::lines_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    const QList<Line> expected = ExpectedLines();
    for (int i = 0; i < expected.size(); ++i) {
        const auto &[key, value] = expected[i];
        const QString line = key.startsWith(QLatin1Char('[')) ? key : key + '=' + value;
        QTest::addRow("%d %s", i + 1, qPrintable(key)) << i << line;
    }
}

void TestVersionBlock::lines()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    QVERIFY2(index < blockLines.size(), "block ends early");
    QCOMPARE(blockLines.at(index), expected);
}

void TestVersionBlock::noLinesBeyondTheExpected()
{
    // The text ends with a line break, so splitting leaves one empty piece at the end.
    QCOMPARE(blockLines.size(), ExpectedLines().size() + 1);
    QCOMPARE(blockLines.last(), QString());
}

void TestVersionBlock::headerAgreesWithTheBlock_data()
{
    namespace v = stampwell::version;
    QTest::addColumn<QString>("constant");
    QTest::addColumn<QString>("expected");

    const QString version = QStringLiteral(EXPECTED_VERSION);
    QTest::newRow("ProductTitle") << v::ProductTitle << QStringLiteral(EXPECTED_NAME);
    QTest::newRow("CompanyName") << v::CompanyName << QStringLiteral(EXPECTED_COMPANY);
    QTest::newRow("FileDescription") << v::FileDescription << QStringLiteral(EXPECTED_DESCRIPTION);
    QTest::newRow("FileVersion") << v::FileVersion << FourPartVersion(version);
    QTest::newRow("ProductVersion") << v::ProductVersion << TwoPartVersion(version);
    QTest::newRow("DeveloperName") << v::DeveloperName << QStringLiteral(EXPECTED_DEVELOPER);
    QTest::newRow("ContactAddress") << v::ContactAddress << QStringLiteral(EXPECTED_CONTACT);
    QTest::newRow("LegalCopyright") << v::LegalCopyright << QStringLiteral(EXPECTED_COPYRIGHT);
    QTest::newRow("LegalTrademarks") << v::LegalTrademarks << QStringLiteral(EXPECTED_TRADEMARKS);
}

void TestVersionBlock::headerAgreesWithTheBlock()
{
    QFETCH(QString, constant);
    QFETCH(QString, expected);
    QCOMPARE(constant, expected);
}

QTEST_APPLESS_MAIN(TestVersionBlock)
#include "tst_versionblock.moc"
