// The installed desktop entry against the real window: a dock or task bar groups the window
// under the entry whose StartupWMClass is the window's class (WM_CLASS), so the two must agree.
// Its action "New Identifier to Clipboard", run as a desktop runs it, puts a new identifier on
// the clipboard; and freedesktop's validator accepts the entry, action and all.

#include "DesktopSuite.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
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

// The keys of the entry's group [name], in order of appearance.
QMap<QString, QString> DesktopGroup(const QString &path, const QString &name)
{
    QFile file(path);
    QMap<QString, QString> keys;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    bool inGroup = false;
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
        if (line.startsWith('['))
            inGroup = line == '[' + name + ']';
        else if (inGroup && line.contains('=') && !line.startsWith('#'))
            keys.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
    }
    return keys;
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
    void newIdentifierActionCopies();
    void validatorAcceptsTheEntry();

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

void DesktopEntryE2E::newIdentifierActionCopies()
{
    const QString entry = QStringLiteral(STAMPWELL_DESKTOP_ENTRY);
    const QStringList actions =
        DesktopGroup(entry, "Desktop Entry").value("Actions").split(';', Qt::SkipEmptyParts);
    QString exec;
    for (const QString &action : actions) {
        const QMap<QString, QString> group = DesktopGroup(entry, "Desktop Action " + action);
        if (group.value("Name") == "New Identifier to Clipboard")
            exec = group.value("Exec");
    }
    QVERIFY2(!exec.isEmpty(), "no action \"New Identifier to Clipboard\" with a command");
    // The command as a desktop runs it (no field codes, no quoting), from the build.
    QStringList words = exec.split(' ', Qt::SkipEmptyParts);
    QCOMPARE(words.takeFirst(), QString("stampwell"));
    QCOMPARE(words, (QStringList{"--copy", "--notify"}));
    const auto copied = desk_->runTool(QStringLiteral(STAMPWELL_PROGRAM), words, 20000);
    QVERIFY2(copied.ok(), copied.err.constData());
    QVERIFY(copied.out.endsWith('\n'));
    const auto pasted = desk_->runTool("xclip", {"-o", "-selection", "clipboard"});
    QVERIFY2(pasted.ok(), pasted.err.constData());
    QCOMPARE(pasted.out, copied.out.chopped(1));
}

void DesktopEntryE2E::validatorAcceptsTheEntry()
{
    const auto validated =
        desk_->runTool("desktop-file-validate", {QStringLiteral(STAMPWELL_DESKTOP_ENTRY)});
    QVERIFY2(validated.finished, validated.err.constData());
    QCOMPARE(validated.exitCode, 0);
    // Not even a hint: one main category, so that a menu lists the program once.
    QCOMPARE(validated.out + validated.err, QByteArray());
}

QTEST_GUILESS_MAIN(DesktopEntryE2E)
#include "tst_e2e_desktop_entry.moc"
