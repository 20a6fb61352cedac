// The windows as a screen reader finds them: the real program on the private desktop with a
// session bus and the accessibility bus, read through AT-SPI by atspi_probe.py the way a
// reader (Orca) reads it, and what Orca itself says.

#include "DesktopSuite.h"
#include "IdentifierPattern.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString &applicationName = mainTitle;
const QString &contactLine = contactLineText;
const QRegularExpression wholeIdentifier("^" + IdentifierPattern + "$");
// An identifier anywhere in what a reader says.
const QRegularExpression spokenIdentifier(IdentifierPattern);
// A line of Orca's debug log with what it sends to speech, followed by the voice, as in
// "SPEECH OUTPUT: 'New push button.'{'established': False}".
const QRegularExpression orcaSpeech(QStringLiteral("SPEECH OUTPUT: '(.*?)' ?(\\{.*)?$"));

// Roles of the containers a reader passes by without a word (Orca's "layout only").
const QStringList layoutRoles{"filler", "panel"};

bool HasState(const QJsonObject &object, const char *state)
{
    return object.value("states").toArray().contains(QString::fromLatin1(state));
}

// The key binding of the object's Press action; null when it has none.
QString PressKey(const QJsonObject &object)
{
    for (const QJsonValue &action : object.value("actions").toArray())
        if (action["name"].toString() == QLatin1String("Press"))
            return action["key"].toString(QLatin1String(""));
    return {};
}

} // namespace

class AccessibilityE2E : public DesktopSuite {
    Q_OBJECT

public:
    AccessibilityE2E() : DesktopSuite({.urlLauncher = true, .sessionBus = true}) {}

private:
    QStringList probeArguments(const QStringList &args) const
    {
        return QStringList{QStringLiteral(STAMPWELL_E2E_ATSPI_PROBE)} + args;
    }

    // Every object of the program's windows, once the program is on the accessibility bus
    // with window (when given) among them; empty if that does not happen within 30 s.
    QJsonArray objects(const QString &window = {})
    {
        QJsonArray found;
        const bool there = QTest::qWaitFor(
            [&] {
                const DesktopSession::ToolResult r = desk_->runTool(
                    STAMPWELL_E2E_PYTHON, probeArguments({"tree", applicationName}), 10000);
                found = r.ok() ? QJsonDocument::fromJson(r.out).array() : QJsonArray();
                for (const QJsonValue &object : std::as_const(found))
                    if (window.isEmpty() || object["window"].toString() == window)
                        return true;
                return false;
            },
            30000);
        return there ? found : QJsonArray();
    }

    static QJsonObject find(const QJsonArray &objects, const QString &window, const QString &role,
                            const QString &name)
    {
        for (const QJsonValue &object : objects)
            if (object["window"].toString() == window && object["role"].toString() == role &&
                object["name"].toString() == name)
                return object.toObject();
        return {};
    }

    static QByteArray dump(const QJsonArray &objects)
    {
        return QJsonDocument(objects).toJson(QJsonDocument::Compact);
    }

    bool openAbout() { return desk_->key("alt+a") && !objects("About").isEmpty(); }

    // Orca on this desktop's buses, started by the first test that listens to it and kept for
    // the rest. No synthesizer and no sound: what Orca sends to speech is read from its debug
    // log, written a line at a time so that the test can read along.
    QTemporaryDir orcaHome_;
    std::unique_ptr<QProcess> orca_;
    qint64 orcaLogRead_ = 0;
    QStringList orcaSaid_;       // heard, and not yet waited for
    QStringList orcaPassedOver_; // heard by the last wait and not what it waited for

    QString orcaLog() const { return orcaHome_.filePath(QStringLiteral("debug.log")); }

    // Orca refuses to start while another Orca of the same user runs, on whatever display
    // ("pgrep -u UID -x orca"): the Orca of a test running beside this one, on a desktop of its
    // own, would keep this one from starting. Orca gets a pgrep that reports only the
    // processes on this desktop, which makes "already running" mean this session, as Orca's
    // message has it. Empty when Orca started, else why not.
    QString startOrca()
    {
        const QString pgrep = QStandardPaths::findExecutable(QStringLiteral("pgrep"));
        const QString commands = orcaHome_.filePath(QStringLiteral("commands"));
        QFile sessionPgrep(commands + QStringLiteral("/pgrep"));
        QFile customizations(orcaHome_.filePath(QStringLiteral("orca-customizations.py")));
        if (pgrep.isEmpty() || !QDir().mkpath(commands) ||
            !sessionPgrep.open(QIODevice::WriteOnly) ||
            sessionPgrep.write(
                QStringLiteral("#!/bin/sh\n"
                               "for pid in $('%1' \"$@\"); do\n"
                               "    tr '\\0' '\\n' < /proc/$pid/environ 2>/dev/null |\n"
                               "        grep -qx \"DISPLAY=$DISPLAY\" && echo $pid && found=1\n"
                               "done\n"
                               "[ -n \"$found\" ]\n")
                    .arg(pgrep)
                    .toUtf8()) < 0 ||
            !sessionPgrep.setPermissions(sessionPgrep.permissions() | QFile::ExeOwner) ||
            !customizations.open(QIODevice::WriteOnly) ||
            customizations.write("import orca.debug\n"
                                 "orca.debug.debugFile.reconfigure(line_buffering=True)\n") < 0)
            return QStringLiteral("cannot prepare Orca's settings in ") + orcaHome_.path();
        sessionPgrep.close();
        customizations.close();
        orca_ = desk_->startTool(
            STAMPWELL_E2E_ORCA,
            {"--user-prefs", orcaHome_.path(), "--debug-file", orcaLog(), "--disable", "braille"},
            commands);
        if (orca_->waitForStarted(5000) && !heardFromOrca("Screen reader on.", 60000).isEmpty())
            return {};
        if (orca_->state() == QProcess::NotRunning)
            return QStringLiteral("Orca ended (exit code %1) before it spoke; it printed: %2")
                .arg(orca_->exitCode())
                .arg(QString::fromLocal8Bit(orca_->readAllStandardOutput() +
                                            orca_->readAllStandardError()));
        return QStringLiteral("Orca did not say \"Screen reader on.\" within a minute");
    }

    void stopOrca()
    {
        if (!orca_)
            return;
        orca_->terminate();
        if (!orca_->waitForFinished(5000)) {
            orca_->kill();
            orca_->waitForFinished(2000);
        }
        orca_.reset();
    }

    // Waits up to timeoutMs for Orca to say something that matches; what it said up to that
    // is used up, the match is returned. Empty if Orca said no such thing in time.
    QString heardFromOrca(const QRegularExpression &what, int timeoutMs)
    {
        QString heard;
        orcaPassedOver_.clear();
        (void)QTest::qWaitFor(
            [&] {
                QFile log(orcaLog());
                if (log.open(QIODevice::ReadOnly) && log.seek(orcaLogRead_)) {
                    QByteArray lines = log.readAll();
                    lines.truncate(lines.lastIndexOf('\n') + 1); // whole lines only
                    orcaLogRead_ += lines.size();
                    for (const QByteArray &line : lines.split('\n')) {
                        const QRegularExpressionMatch said =
                            orcaSpeech.match(QString::fromUtf8(line));
                        if (said.hasMatch())
                            orcaSaid_.append(said.captured(1));
                    }
                }
                while (!orcaSaid_.isEmpty()) {
                    const QString said = orcaSaid_.takeFirst();
                    if (what.match(said).hasMatch()) {
                        heard = said;
                        return true;
                    }
                    orcaPassedOver_.append(said);
                }
                return !orca_ || orca_->state() == QProcess::NotRunning; // nothing more to come
            },
            timeoutMs);
        return heard;
    }
    QString heardFromOrca(const QString &exactly, int timeoutMs)
    {
        return heardFromOrca(QRegularExpression(QRegularExpression::anchoredPattern(
                                 QRegularExpression::escape(exactly))),
                             timeoutMs);
    }

    void prepareTest() override
    {
        QVERIFY2(!objects(mainTitle).isEmpty(),
                 "the program never appeared on the accessibility bus");
    }

    void finishSuite() override { stopOrca(); }

private slots:
    void controlsAsAReaderFindsThem_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("pressKey"); // null: no Press action

        const QString none;
        const QString noKey = QStringLiteral("");
        QTest::newRow("main window") << mainTitle << "frame" << mainTitle << "" << none;
        QTest::newRow("memo") << mainTitle << "text"
                              << "Identifiers"
                              << "" << none;
        QTest::newRow("New") << mainTitle << "push button"
                             << "New"
                             << ""
                             << "Alt+N";
        QTest::newRow("About") << mainTitle << "push button"
                               << "About"
                               << ""
                               << "Alt+A";
        QTest::newRow("Close") << mainTitle << "push button"
                               << "Close"
                               << ""
                               << "Alt+C";
        QTest::newRow("About window") << "About"
                                      << "dialog"
                                      << "About"
                                      << "" << none;
        QTest::newRow("picture") << "About"
                                 << "image"
                                 << "Stampwell icon"
                                 << "" << none;
        QTest::newRow("contact line")
            << "About"
            << "link" << contactLine << "MailTo:\n" + contactLine << noKey;
        QTest::newRow("OK") << "About"
                            << "push button"
                            << "OK"
                            << "" << noKey;
    }

    void controlsAsAReaderFindsThem()
    {
        QFETCH(QString, window);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        QFETCH(QString, pressKey);
        if (window == QLatin1String("About"))
            QVERIFY(openAbout());
        const QJsonArray all = objects(window);
        const QJsonObject object = find(all, window, role, name);
        QVERIFY2(!object.isEmpty(), dump(all).constData());
        QCOMPARE(object["description"].toString(), description);
        QCOMPARE(PressKey(object), pressKey);
        if (role == QLatin1String("dialog") || role == QLatin1String("frame"))
            QCOMPARE(HasState(object, "modal"), role == QLatin1String("dialog"));
    }

    // Every control has a name; between a window and its controls there are only containers
    // a reader passes by, and those do not offer themselves for the focus.
    void nothingUnnamedInTheWay_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << mainTitle;
        QTest::newRow("About window") << "About";
    }

    void nothingUnnamedInTheWay()
    {
        QFETCH(QString, window);
        if (window == QLatin1String("About"))
            QVERIFY(openAbout());
        const QJsonArray all = objects(window);
        int controls = 0;
        for (const QJsonValue &value : all) {
            const QJsonObject object = value.toObject();
            if (object["window"].toString() != window)
                continue;
            const QString role = object["role"].toString();
            const QByteArray what = QJsonDocument(object).toJson(QJsonDocument::Compact);
            for (const QJsonValue &ancestor : object["ancestors"].toArray())
                QVERIFY2(layoutRoles.contains(ancestor.toString()), what.constData());
            if (layoutRoles.contains(role) || role == QLatin1String("separator")) {
                QVERIFY2(object["name"].toString().isEmpty(), what.constData());
                QVERIFY2(!HasState(object, "focusable"), what.constData());
                continue;
            }
            QVERIFY2(!object["name"].toString().isEmpty(), what.constData());
            ++controls;
        }
        QVERIFY2(controls >= 4, dump(all).constData()); // the window and at least three controls
    }

    // The identifier each press of New adds reaches the reader twice, wherever the focus is:
    // as the text inserted into the memo, and as the name of the window's notice as it shows,
    // which a reader speaks (see readerSpeaksTheNewIdentifier).
    void newIdentifierReachesTheReader_data()
    {
        QTest::addColumn<QStringList>("before"); // keys that place the focus
        QTest::addColumn<QString>("press");
        QTest::newRow("Enter on New") << QStringList{} << "Return";
        QTest::newRow("N on New") << QStringList{} << "n";
        QTest::newRow("Alt+N in the memo") << QStringList{"shift+Tab"} << "alt+n";
    }

    void newIdentifierReachesTheReader()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, press);
        if (!before.isEmpty())
            QVERIFY(desk_->key(before));
        std::unique_ptr<QProcess> listener = desk_->startTool(
            STAMPWELL_E2E_PYTHON, probeArguments({"listen", applicationName, "60"}));
        QVERIFY(listener->waitForStarted(5000));
        QVERIFY(QTest::qWaitFor([&] { return listener->canReadLine(); }, 15000));
        QCOMPARE(listener->readLine().trimmed(), QByteArray("ready"));

        for (int pressing = 1; pressing <= 2; ++pressing) {
            QVERIFY(desk_->key(press));
            QString inserted;
            QString noticed;
            const bool heard = QTest::qWaitFor(
                [&] {
                    while (listener->canReadLine()) {
                        const QJsonObject event =
                            QJsonDocument::fromJson(listener->readLine()).object();
                        const QString type = event["type"].toString();
                        if (type == QLatin1String("object:text-changed:insert") &&
                            event["name"].toString() == QLatin1String("Identifiers"))
                            inserted = event["data"].toString().trimmed();
                        if (type == QLatin1String("object:state-changed:showing") &&
                            event["role"].toString() == QLatin1String("notification") &&
                            event["detail"].toInt() == 1)
                            noticed = event["name"].toString();
                    }
                    return !inserted.isEmpty() && !noticed.isEmpty();
                },
                15000);
            QVERIFY2(heard, qPrintable("inserted: " + inserted + ", noticed: " + noticed));
            QVERIFY2(wholeIdentifier.match(inserted).hasMatch(),
                     qPrintable("inserted: " + inserted));
            QCOMPARE(noticed, inserted);
        }
        listener->kill();
        listener->waitForFinished(2000);
    }

    // What Orca says for each press of New: the identifier the press adds, whether the focus
    // is on New or in the memo, and nothing moves the focus meanwhile.
    void readerSpeaksTheNewIdentifier_data()
    {
        QTest::addColumn<QStringList>("before"); // keys that place the focus
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("focusSaid"); // what Orca says when the focus gets there
        QTest::newRow("Enter on New") << QStringList{} << "Return"
                                      << "";
        QTest::newRow("N on New") << QStringList{} << "n"
                                  << "";
        QTest::newRow("Alt+N on New") << QStringList{} << "alt+n"
                                      << "";
        QTest::newRow("click on New") << QStringList{} << "click"
                                      << "";
        QTest::newRow("Alt+N in the memo") << QStringList{"shift+Tab"} << "alt+n"
                                           << "Identifiers text.";
    }

    void readerSpeaksTheNewIdentifier()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, press);
        QFETCH(QString, focusSaid);
        if (!orca_) {
            // Orca first, as on a desktop where it runs, so that it sees the window appear.
            desk_->stopProgram();
            const QString orcaTrouble = startOrca();
            QVERIFY2(orcaTrouble.isEmpty(), qPrintable(orcaTrouble));
            QVERIFY2(launchMainWindow(), qPrintable(desk_->lastError()));
        }
        // Orca follows this program: the focus on New as the window appeared.
        QVERIFY2(!heardFromOrca("New push button.", 30000).isEmpty(),
                 qPrintable("Orca said: " + orcaPassedOver_.join(" | ")));
        if (!before.isEmpty()) {
            QVERIFY(desk_->key(before));
            QVERIFY(!heardFromOrca(focusSaid, 15000).isEmpty());
        }

        QPoint newButton; // in the window, where a reader finds New
        if (press == QLatin1String("click")) {
            const DesktopSession::ToolResult centre = desk_->runTool(
                STAMPWELL_E2E_PYTHON,
                probeArguments({"centre", applicationName, "push button", "New"}), 10000);
            const QList<QByteArray> xy = centre.out.trimmed().split(' ');
            QVERIFY2(centre.ok() && xy.size() == 2, centre.err.constData());
            newButton = QPoint(xy[0].toInt(), xy[1].toInt()) - desk_->clientGeometry().topLeft();
        }
        QStringList spoken;
        for (int pressing = 1; pressing <= 2; ++pressing) {
            QVERIFY(newButton.isNull() ? desk_->key(press) : desk_->click(newButton));
            const QString said = heardFromOrca(spokenIdentifier, 15000);
            QVERIFY2(!said.isEmpty(), "Orca said no identifier");
            spoken.append(spokenIdentifier.match(said).captured());
        }
        const DesktopSession::ToolResult memo =
            desk_->runTool(STAMPWELL_E2E_PYTHON,
                           probeArguments({"text", applicationName, "text", "Identifiers"}), 10000);
        QVERIFY2(memo.ok(), memo.err.constData());
        QCOMPARE(spoken, QString::fromUtf8(memo.out).split('\n', Qt::SkipEmptyParts));
    }

    // A window that took the focus before its program joined the accessibility bus is heard
    // all the same once the program has joined: the bus's launcher is held while the program
    // starts, until the program has shown that the focus is on New by copying the identifier
    // a click on New adds.
    void readerHearsAFocusTakenBeforeTheBus()
    {
        if (!orca_) {
            desk_->stopProgram();
            const QString orcaTrouble = startOrca();
            QVERIFY2(orcaTrouble.isEmpty(), qPrintable(orcaTrouble));
        } else {
            // What Orca says of the program started for this test comes first.
            QVERIFY2(!heardFromOrca("New push button.", 30000).isEmpty(),
                     qPrintable("Orca said: " + orcaPassedOver_.join(" | ")));
            desk_->stopProgram();
        }
        QVERIFY2(desk_->holdAccessibilityBus(), qPrintable(desk_->lastError()));
        QVERIFY2(launchMainWindow(), qPrintable(desk_->lastError()));
        // Ctrl+C on a button copies the newest identifier, which the program can do only
        // after it has taken the focus there.
        const std::optional<QString> copied = desk_->copyAllFrom(newButtonPoint);
        QVERIFY2(copied && wholeIdentifier.match(*copied).hasMatch(),
                 qPrintable(copied.value_or(desk_->lastError())));
        const DesktopSession::ToolResult tree =
            desk_->runTool(STAMPWELL_E2E_PYTHON, probeArguments({"tree", applicationName}), 10000);
        QVERIFY2(tree.finished && tree.err.contains("no application named"),
                 "the program was on the accessibility bus before its launcher was let go");
        desk_->releaseAccessibilityBus();
        QVERIFY2(!heardFromOrca("New push button.", 30000).isEmpty(),
                 qPrintable("Orca said: " + orcaPassedOver_.join(" | ")));
    }

    // The contact line's Press action does what a click does: the mail link goes to the
    // launcher, and the About window stays open.
    void contactLinePressOpensTheMailLink()
    {
        QVERIFY(openAbout());
        const DesktopSession::ToolResult pressed =
            desk_->runTool(STAMPWELL_E2E_PYTHON,
                           probeArguments({"press", applicationName, "link", contactLine}), 10000);
        QVERIFY2(pressed.ok(), pressed.err.constData());
        QTRY_COMPARE_WITH_TIMEOUT(launchesRecorded(),
                                  QStringLiteral("1|") + mailLink + QLatin1Char('\n'), 5000);
        QVERIFY(!find(objects("About"), "About", "dialog", "About").isEmpty());
    }
};

QTEST_GUILESS_MAIN(AccessibilityE2E)
#include "tst_e2e_accessibility.moc"
