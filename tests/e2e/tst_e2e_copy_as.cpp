// "Copy Identifier As" in the memo's context menu, driven from outside: a right click on a
// line or the Menu key / Shift+F10 at the caret, the accelerator letters, and the clipboard
// read back with xclip. The expected forms are written here with QUuid, not by the program's
// own code.
#include "DesktopSession.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

constexpr QPoint kNewButton{8 + 37, 8 + 12};
constexpr QPoint kMemo{88 + 128, 8 + 70};        // low in the memo, below the lines of text
constexpr QPoint kMemoFirstLine{88 + 60, 8 + 9}; // on the memo's first line
const QString kTitle = QStringLiteral("NuveltStampwell");

const QString kExample = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

QString CInitializer(const QUuid &id)
{
    return QString::asprintf(
        "{ 0x%08x, 0x%04x, 0x%04x, { 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, 0x%02x, "
        "0x%02x } }",
        id.data1, id.data2, id.data3, id.data4[0], id.data4[1], id.data4[2], id.data4[3],
        id.data4[4], id.data4[5], id.data4[6], id.data4[7]);
}

} // namespace

class CopyAsE2E : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<DesktopSession> m_desk;

    // Waits up to a few seconds for the clipboard to hold expected.
    bool clipboardBecomes(const QString &expected)
    {
        QString last;
        for (int i = 0; i < 30; ++i) {
            last = m_desk->clipboard().value_or(QString());
            if (last == expected)
                return true;
            QTest::qWait(100);
        }
        qWarning("clipboard holds \"%s\", expected \"%s\"", qPrintable(last), qPrintable(expected));
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        m_desk = std::make_unique<DesktopSession>(QStringLiteral(STAMPWELL_E2E_ARTIFACTS));
        QVERIFY2(m_desk->startDesktop(), qPrintable(m_desk->lastError()));
    }

    void init()
    {
        QVERIFY2(m_desk->launch(ProgramUnderTest(), kTitle), qPrintable(m_desk->lastError()));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            const QString shot = m_desk->screenshot(
                QString("failed-copy-as-") + QTest::currentTestFunction() +
                (QTest::currentDataTag() ? QString("-") + QTest::currentDataTag() : QString()));
            if (!shot.isEmpty())
                qInfo("screen at the failure: %s", qPrintable(shot));
        }
        m_desk->stopProgram();
    }

    void cleanupTestCase() { m_desk.reset(); }

    void rightClickCopiesTheLineAsCInitializer()
    {
        QVERIFY(m_desk->click(kNewButton));
        const std::optional<QString> memo = m_desk->copyAllFrom(kMemo);
        QVERIFY(memo.has_value());
        const QUuid id = QUuid::fromString(memo->trimmed());
        QVERIFY2(!id.isNull(), qPrintable(*memo));

        QVERIFY(m_desk->click(kMemoFirstLine, 3));
        QVERIFY(m_desk->key("a"));
        QVERIFY(m_desk->key("c"));
        QVERIFY(clipboardBecomes(CInitializer(id)));
        QCOMPARE(m_desk->copyAllFrom(kMemo), memo);
    }

    void keyboardCopiesTheLineAtTheCaret_data()
    {
        QTest::addColumn<QString>("key"); // what opens the menu
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("copied");
        const QString registry = "{" + kExample.toUpper() + "}";
        QTest::newRow("Menu key: DEFINE_GUID as registry form")
            << "Menu"
            << "DEFINE_GUID(IID_Stamp, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, "
               "0x28, 0x95, 0x0e);"
            << "r" << registry;
        QTest::newRow("Shift+F10: URN with blanks as hex digits")
            << "shift+F10"
            << "  urn:uuid:0F8FAD5B-d9cb-469f-A165-70867728950e  "
            << "h" << QString(kExample).remove('-');
        QTest::newRow("Menu key: registry form as URN") << "Menu" << registry << "u"
                                                        << "urn:uuid:" + kExample;
        QTest::newRow("Shift+F10: hex digits as plain")
            << "shift+F10" << kExample.toUpper().remove('-') << "p" << kExample;
        QTest::newRow("Menu key: C initializer as DEFINE_GUID")
            << "Menu" << CInitializer(QUuid::fromString(kExample)) << "d"
            << "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, "
               "0x28, 0x95, 0x0e);";
    }

    void keyboardCopiesTheLineAtTheCaret()
    {
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(QString, letter);
        QFETCH(QString, copied);
        QVERIFY(m_desk->click(kMemo));
        QVERIFY(m_desk->type(line));
        QVERIFY(m_desk->key(key));
        QVERIFY(m_desk->key("a"));
        QVERIFY(m_desk->key(letter));
        QVERIFY(clipboardBecomes(copied));
        QCOMPARE(m_desk->copyAllFrom(kMemo), std::optional<QString>(line));
    }

    void lineWithoutIdentifierCopiesNothing()
    {
        // An identifier with a note after it is not a line holding one identifier.
        const QString line = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E} old");
        QVERIFY(m_desk->click(kMemo));
        QVERIFY(m_desk->type(line));
        QVERIFY(m_desk->click(kMemoFirstLine, 3));
        for (const char *letter : {"a", "r"})
            QVERIFY(m_desk->key(letter));
        QTest::qWait(500);
        const std::optional<QString> clip = m_desk->clipboard();
        QVERIFY2(!clip || !clip->contains(QStringLiteral("0F8FAD5B"), Qt::CaseInsensitive),
                 qPrintable(clip.value_or(QString())));
        QVERIFY(m_desk->key("Escape"));
        QVERIFY(m_desk->key("Escape"));
        // No letter reached the memo: the menu held the keys and copied nothing.
        QCOMPARE(m_desk->copyAllFrom(kMemo), std::optional<QString>(line));
    }
};

QTEST_GUILESS_MAIN(CopyAsE2E)
#include "tst_e2e_copy_as.moc"
