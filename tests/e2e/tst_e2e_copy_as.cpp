// "Copy Identifier As" in the memo's context menu, driven from outside: a right click on a
// line or the Menu key / Shift+F10 at the caret, the accelerator letters, and the clipboard
// read back with xclip; and Ctrl+C with nothing selected, which copies the newest identifier. The
// expected forms are written here with QUuid, not by the program's own code.
#include "DesktopSession.h"
#include "IdentifierPattern.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>
#include <memory>

namespace {

constexpr QPoint memoFirstLinePoint{88 + 60, 8 + 9}; // on the memo's first line

const QString exampleText = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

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
    std::unique_ptr<DesktopSession> desk_;

    // Waits up to a few seconds for the clipboard to hold an identifier other than previous.
    QString newIdentifierOnClipboard(const QString &previous)
    {
        const QRegularExpression identifier('^' + IdentifierPattern + '$');
        QString last;
        for (int i = 0; i < 30; ++i) {
            last = desk_->clipboard().value_or(QString());
            if (last != previous && identifier.match(last).hasMatch())
                return last;
            QTest::qWait(100);
        }
        qWarning("clipboard holds \"%s\", no new identifier", qPrintable(last));
        return {};
    }

    // Waits up to a few seconds for the clipboard to hold expected.
    bool clipboardBecomes(const QString &expected)
    {
        QString last;
        for (int i = 0; i < 30; ++i) {
            last = desk_->clipboard().value_or(QString());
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
        desk_ = std::make_unique<DesktopSession>(QStringLiteral(STAMPWELL_E2E_ARTIFACTS));
        QVERIFY2(desk_->startDesktop(), qPrintable(desk_->lastError()));
    }

    void init()
    {
        QVERIFY2(desk_->launch(ProgramUnderTest(), mainTitle), qPrintable(desk_->lastError()));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            const QString shot = desk_->screenshot(
                QString("failed-copy-as-") + QTest::currentTestFunction() +
                (QTest::currentDataTag() ? QString("-") + QTest::currentDataTag() : QString()));
            if (!shot.isEmpty())
                qInfo("screen at the failure: %s", qPrintable(shot));
        }
        desk_->stopProgram();
    }

    void cleanupTestCase() { desk_.reset(); }

    void rightClickCopiesTheLineAsCInitializer()
    {
        QVERIFY(desk_->click(newButtonPoint));
        const std::optional<QString> memo = desk_->copyAllFrom(memoPoint);
        QVERIFY(memo.has_value());
        const QUuid id = QUuid::fromString(memo->trimmed());
        QVERIFY2(!id.isNull(), qPrintable(*memo));

        QVERIFY(desk_->click(memoFirstLinePoint, 3));
        QVERIFY(desk_->key("a"));
        QVERIFY(desk_->key("c"));
        QVERIFY(clipboardBecomes(CInitializer(id)));
        QCOMPARE(desk_->copyAllFrom(memoPoint), memo);
    }

    void keyboardCopiesTheLineAtTheCaret_data()
    {
        QTest::addColumn<QString>("key"); // what opens the menu
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("copied");
        const QString registry = "{" + exampleText.toUpper() + "}";
        QTest::newRow("Menu key: DEFINE_GUID as registry form")
            << "Menu"
            << "DEFINE_GUID(IID_Stamp, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, "
               "0x28, 0x95, 0x0e);"
            << "r" << registry;
        QTest::newRow("Shift+F10: URN with blanks as hex digits")
            << "shift+F10"
            << "  urn:uuid:0F8FAD5B-d9cb-469f-A165-70867728950e  "
            << "h" << QString(exampleText).remove('-');
        QTest::newRow("Menu key: registry form as URN") << "Menu" << registry << "u"
                                                        << "urn:uuid:" + exampleText;
        QTest::newRow("Shift+F10: hex digits as plain")
            << "shift+F10" << exampleText.toUpper().remove('-') << "p" << exampleText;
        QTest::newRow("Menu key: C initializer as DEFINE_GUID")
            << "Menu" << CInitializer(QUuid::fromString(exampleText)) << "d"
            << "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, "
               "0x28, 0x95, 0x0e);";
    }

    void keyboardCopiesTheLineAtTheCaret()
    {
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(QString, letter);
        QFETCH(QString, copied);
        QVERIFY(desk_->click(memoPoint));
        QVERIFY(desk_->type(line));
        QVERIFY(desk_->key(key));
        QVERIFY(desk_->key("a"));
        QVERIFY(desk_->key(letter));
        QVERIFY(clipboardBecomes(copied));
        QCOMPARE(desk_->copyAllFrom(memoPoint), std::optional<QString>(line));
    }

    void lineWithoutIdentifierCopiesNothing()
    {
        // An identifier with a note after it is not a line holding one identifier.
        const QString line = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E} old");
        QVERIFY(desk_->click(memoPoint));
        QVERIFY(desk_->type(line));
        QVERIFY(desk_->click(memoFirstLinePoint, 3));
        for (const char *letter : {"a", "r"})
            QVERIFY(desk_->key(letter));
        QTest::qWait(500);
        const std::optional<QString> clip = desk_->clipboard();
        QVERIFY2(!clip || !clip->contains(QStringLiteral("0F8FAD5B"), Qt::CaseInsensitive),
                 qPrintable(clip.value_or(QString())));
        QVERIFY(desk_->key("Escape"));
        QVERIFY(desk_->key("Escape"));
        // No letter reached the memo: the menu held the keys and copied nothing.
        QCOMPARE(desk_->copyAllFrom(memoPoint), std::optional<QString>(line));
    }

    void ctrlCCopiesTheNewestIdentifier_data()
    {
        QTest::addColumn<bool>("fromMemo");
        QTest::newRow("focus on New") << false;
        QTest::newRow("focus in the memo") << true;
    }

    // New, Ctrl+C, paste: twice, so that the second copy is seen to take the newer line.
    void ctrlCCopiesTheNewestIdentifier()
    {
        QFETCH(bool, fromMemo);
        if (fromMemo)
            QVERIFY(desk_->click(memoPoint));
        QStringList copied;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(desk_->key("alt+n"));
            QVERIFY(desk_->key("ctrl+c"));
            copied << newIdentifierOnClipboard(copied.value(round - 1));
            QVERIFY(!copied.last().isEmpty());
        }
        // The memo holds just the two lines: nothing was typed, removed or moved.
        QCOMPARE(desk_->copyAllFrom(memoPoint), std::optional<QString>(copied.join('\n') + '\n'));
    }
};

QTEST_GUILESS_MAIN(CopyAsE2E)
#include "tst_e2e_copy_as.moc"
