// The installed desktop entry against the real window: a dock or task bar groups the window
// under the entry whose StartupWMClass is the window's class (WM_CLASS), so the two must agree.

#include "DesktopSession.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {

// The value of KEY in the entry's [Desktop Entry] group; empty when it has none.
QString desktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QRegularExpression line("^" + QRegularExpression::escape(key) + R"(\s*=\s*(.*)$)",
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1).trimmed();
}

} // namespace

class DesktopEntryE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<DesktopSession> m_desk;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        QVERIFY2(QFileInfo::exists(STAMPWELL_DESKTOP_ENTRY), STAMPWELL_DESKTOP_ENTRY);
        m_desk = std::make_unique<DesktopSession>(QStringLiteral(STAMPWELL_E2E_ARTIFACTS));
        QVERIFY2(m_desk->startDesktop(), qPrintable(m_desk->lastError()));
    }

    void cleanupTestCase() { m_desk.reset(); }

    void startupWmClassIsTheWindowsClass()
    {
        const QString expected = desktopEntryValue(STAMPWELL_DESKTOP_ENTRY, "StartupWMClass");
        QVERIFY2(!expected.isEmpty(), "the desktop entry has no StartupWMClass");

        QVERIFY2(m_desk->launch(ProgramUnderTest(), QStringLiteral("NuveltStampwell")),
                 qPrintable(m_desk->lastError()));
        const auto xprop =
            m_desk->runTool("xprop", {"-id", QString::number(m_desk->windowId()), "WM_CLASS"});
        m_desk->stopProgram();
        QVERIFY2(xprop.ok(), xprop.err.constData());

        // WM_CLASS(STRING) = "instance", "class"
        static const QRegularExpression value(R"re(=\s*"([^"]*)",\s*"([^"]*)")re");
        const QRegularExpressionMatch m = value.match(QString::fromLatin1(xprop.out));
        QVERIFY2(m.hasMatch(), xprop.out.constData());
        QCOMPARE(m.captured(2), expected);
    }
};

QTEST_GUILESS_MAIN(DesktopEntryE2E)
#include "tst_e2e_desktop_entry.moc"
