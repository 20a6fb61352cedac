// The ELF section reader the version block tests rely on: finds sections by name and
// refuses files it cannot read safely instead of reading out of bounds.
#include "ElfSection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <elf.h>

using stampwell::test::ReadElfSection;

// Checks ReadElfSection against one linked executable read once, then against damaged copies of
// it. A real section that has contents must yield a value, and any other name or any damaged copy
// must yield none.
class TestElfSection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void findsSectionsByName();
    void missingSection_data();
    void missingSection();
    void damagedFiles_data();
    void damagedFiles();

private:
    QByteArray probe; // the bytes of a linked executable (ELF_PROBE_FILE)
    // Holds the damaged copies written by damagedFiles and removes them when the test object is
    // destroyed.
    QTemporaryDir dir;
};

void TestElfSection::initTestCase()
{
    QFile file(QStringLiteral(ELF_PROBE_FILE));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read here because damagedFiles_data builds its rows from these bytes, and Qt Test runs
    // initTestCase before any data function.
    probe = file.readAll();
    QVERIFY(dir.isValid());
}

void TestElfSection::findsSectionsByName()
{
    // The comment section holds the compiler's identification string.
    const auto comment = ReadElfSection(ELF_PROBE_FILE, ".comment");
    QVERIFY(comment.has_value());
    QVERIFY2(QByteArray::fromStdString(*comment).contains("GCC"), comment->c_str());

    // The interpreter section holds the dynamic loader's path, NUL-terminated.
    const auto interp = ReadElfSection(ELF_PROBE_FILE, ".interp");
    QVERIFY(interp.has_value());
    // A size above one means at least one path character comes before the terminator, which substr
    // then drops.
    QVERIFY(interp->size() > 1 && interp->back() == '\0');
    QVERIFY2(QFile::exists(QString::fromStdString(interp->substr(0, interp->size() - 1))),
             interp->c_str());
}

void TestElfSection::missingSection_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("absent") << QStringLiteral("no_such_section");
    QTest::newRow("prefix of a real name") << QStringLiteral(".comm");
    QTest::newRow("real name plus more") << QStringLiteral(".comment2");
    // A real section that takes no bytes in the file, so it must count as missing.
    QTest::newRow("no contents in the file") << QStringLiteral(".bss");
    QTest::newRow("empty name") << QString();
}

void TestElfSection::missingSection()
{
    QFETCH(QString, name);
    QVERIFY(!ReadElfSection(ELF_PROBE_FILE, name.toStdString()).has_value());
}

void TestElfSection::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("#!/bin/sh\necho not an executable\n");
    QTest::newRow("only the identification") << probe.left(EI_NIDENT);
    QTest::newRow("cut before the section headers") << probe.left(probe.size() / 2);
    // Ten bytes short of the whole file, so a reader that trusts the header table's extent would
    // read past the end.
    QTest::newRow("cut inside the last section header") << probe.left(probe.size() - 10);

    QByteArray wrongOrder = probe;
    wrongOrder[EI_DATA] = ELFDATA2MSB;
    QTest::newRow("other byte order") << wrongOrder;

    QByteArray wrongClass = probe;
    wrongClass[EI_CLASS] = ELFCLASSNONE;
    QTest::newRow("no class") << wrongClass;

    Elf64_Ehdr header;
    // Copied out with memcpy because the array's bytes need not be aligned for the header struct.
    std::memcpy(&header, probe.constData(), sizeof header);
    QByteArray farOffset = probe;
    // With 2^64 - 9 as the offset, adding a 64-byte section header wraps to 55, so a bounds check
    // on offset plus size passes unless it tests for overflow.
    header.e_shoff = ~Elf64_Off{0} - 8;
    std::memcpy(farOffset.data(), &header, sizeof header);
    QTest::newRow("section headers beyond any file") << farOffset;

    // Reloaded from the intact probe so that this row carries only its own change, not the far
    // offset.
    std::memcpy(&header, probe.constData(), sizeof header);
    QByteArray manySections = probe;
    // 65535 headers of 64 bytes need 4,194,240 bytes, more than the table can hold.
    header.e_shnum = 0xFFFF;
    std::memcpy(manySections.data(), &header, sizeof header);
    QTest::newRow("more section headers than the file holds") << manySections;
}

void TestElfSection::damagedFiles()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // Only .comment is asked for, which findsSectionsByName found in the intact file, so any value
    // here means the damage went unnoticed.
    QVERIFY(!ReadElfSection(path.toStdString(), ".comment").has_value());
}

QTEST_APPLESS_MAIN(TestElfSection)
#include "tst_elfsection.moc"
