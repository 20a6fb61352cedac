// The installed desktop entry against the real window: a dock or task bar groups the window
// under the entry whose StartupWMClass is the window's class (WM_CLASS), so the two must agree.

#include "DesktopSuite.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

// The value of KEY in the entry's [Desktop Entry] group; empty when it has none.
QString DesktopEntryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QRegularExpression line("^" + QRegularExpression::escape(key) + R"(\s*=\s*(.*)$)",
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1).trimmed();
}

} // namespace

class DesktopEntryE2E : public DesktopSuite {
    Q_OBJECT

public:
    DesktopEntryE2E() : DesktopSuite({.launchEachTest = false}) {}

private:
    void prepareSuite() override
    {
        QVERIFY2(QFileInfo::exists(STAMPWELL_DESKTOP_ENTRY), STAMPWELL_DESKTOP_ENTRY);
    }

private slots:
    void startupWmClassIsTheWindowsClass()
    {
        const QString expected = DesktopEntryValue(STAMPWELL_DESKTOP_ENTRY, "StartupWMClass");
        QVERIFY2(!expected.isEmpty(), "the desktop entry has no StartupWMClass");

        QVERIFY2(desk_->launch(ProgramUnderTest(), QStringLiteral("NuveltStampwell")),
                 qPrintable(desk_->lastError()));
        const auto xprop =
            desk_->runTool("xprop", {"-id", QString::number(desk_->windowId()), "WM_CLASS"});
        desk_->stopProgram();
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
