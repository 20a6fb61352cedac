// Desktop notifications as a notification service on a private session bus receives them.
#include "ChildProcesses.h"
#include "notification/CopiedText.h"
#include "notification/Notification.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Kills the process if it is still running and waits up to three seconds for it to end, then
// releases it; a null or finished process is only reset.
void Stop(std::unique_ptr<QProcess> &process)
{
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(3000);
    }
    process.reset();
}

// The message every test sends; serviceReceivesTheMessage swaps in its row's body and keeps the
// other fields, which the service is expected to log unchanged.
const notification::Message copied{"New identifier copied",
                                   "{0F8FAD5B-D9CB-469F-A165-70867728950E}", "stampwell",
                                   "org.example.NuveltStampwell", "org.example.NuveltStampwell"};

} // namespace

// Each test runs against its own session bus, started in init and stopped with any service in
// cleanup.
class NotificationTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serviceReceivesTheMessage_data();
    void serviceReceivesTheMessage();
    void noServiceIsQuiet();
    void noBusIsQuiet();
    void bodyOfLinesNamesTheFirstAndCountsTheRest_data();
    void bodyOfLinesNamesTheFirstAndCountsTheRest();

private:
    bool startService(const QStringList &capabilities);
    QList<QJsonObject> received();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> bus_;
    std::unique_ptr<QProcess> service_;
};

void NotificationTest::init()
{
    QVERIFY(dir_.isValid());
    // dir_ lives across tests, so the previous test's log is removed before any service writes a
    // new one.
    QFile::remove(dir_.filePath("received.jsonl"));
    bus_ = std::make_unique<QProcess>();
    // Starts a private session bus with its socket in the temporary directory; its address is
    // printed as the first line of its output.
    bus_->start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                "--address=unix:dir=" + dir_.path()});
    const QByteArray address = FirstLineOf(*bus_);
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not announce its address");
    // Exporting the address makes Notify reach this bus rather than the desktop session's.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

void NotificationTest::cleanup()
{
    // The service is stopped before the bus it is connected to.
    Stop(service_);
    Stop(bus_);
}

bool NotificationTest::startService(const QStringList &capabilities)
{
    service_ = std::make_unique<QProcess>();
    service_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs the Python service with the log path followed by the capabilities it should announce;
    // its error output goes to the test's own.
    service_->start(STAMPWELL_PYTHON,
                    QStringList{STAMPWELL_NOTIFICATION_SERVICE, dir_.filePath("received.jsonl")} +
                        capabilities);
    // Waits for the service's "ready" line, so no notification is sent before it is listening.
    return FirstLineOf(*service_) == "ready";
}

QList<QJsonObject> NotificationTest::received()
{
    // One JSON object per log line, one line per notification received; a missing log gives an
    // empty list.
    QList<QJsonObject> calls;
    QFile log(dir_.filePath("received.jsonl"));
    if (log.open(QIODevice::ReadOnly)) {
        while (!log.atEnd())
            calls << QJsonDocument::fromJson(log.readLine()).object();
    }
    return calls;
}

void NotificationTest::serviceReceivesTheMessage_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shownBody");

    // The service is expected to log the body as it would show it: unchanged without body-markup,
    // with <, > and & escaped when it announces body-markup.
    const QString define = "DEFINE_GUID(<<name>>, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, "
                           "0x70, 0x86, 0x77, 0x28, 0x95, 0x0e);";
    QTest::newRow("plain service") << QStringList{"body"} << define << define;
    QTest::newRow("service reading markup")
        << QStringList{"body", "body-markup"} << define
        << "DEFINE_GUID(&lt;&lt;name&gt;&gt;, 0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, "
           "0x86, 0x77, 0x28, 0x95, 0x0e);";
    QTest::newRow("ampersand, markup") << QStringList{"body-markup"} << "a & b"
                                       << "a &amp; b";
    // With no capabilities the body still arrives with its line break.
    QTest::newRow("several lines") << QStringList{} << "one\ntwo"
                                   << "one\ntwo";
}

void NotificationTest::serviceReceivesTheMessage()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    QFETCH(QString, shownBody);
    QVERIFY(startService(capabilities));

    notification::Message message = copied;
    message.body = body.toStdString();
    QVERIFY(notification::Notify(message));

    const QList<QJsonObject> calls = received();
    QCOMPARE(calls.size(), 1);
    const QJsonObject call = calls.first();
    QCOMPARE(call["summary"].toString(), QString("New identifier copied"));
    QCOMPARE(call["body"].toString(), shownBody);
    QCOMPARE(call["app"].toString(), QString("stampwell"));
    QCOMPARE(call["icon"].toString(), QString("org.example.NuveltStampwell"));
    QCOMPARE(call["hints"].toObject()["desktop-entry"].toString(),
             QString("org.example.NuveltStampwell"));
    // A timeout of -1 leaves the display time to the service.
    QCOMPARE(call["timeout"].toInt(), -1);
}

void NotificationTest::noServiceIsQuiet()
{
    // The bus runs but no service was started: Notify reports failure and no log is written.
    QVERIFY(!notification::Notify(copied));
    QVERIFY(received().isEmpty());
}

void NotificationTest::noBusIsQuiet()
{
    // Points the address at a socket path nothing listens on, so connecting to the bus itself
    // fails.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir_.filePath("no-bus-here").toUtf8());
    QVERIFY(!notification::Notify(copied));
}

void NotificationTest::bodyOfLinesNamesTheFirstAndCountsTheRest_data()
{
    // The body names the first line and counts the others; a line end, LF or CRLF, is not part of
    // the text, and a last line without its end still counts. Counts from 1,000 up are grouped
    // with commas; empty text gives an empty body.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("body");
    const QByteArray id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    QTest::newRow("one, as copied") << id << id;
    QTest::newRow("one with its line end") << id + "\n" << id;
    QTest::newRow("two") << id + "\nB\n" << id + " and 1 more";
    QTest::newRow("one with a CRLF line end") << id + "\r\n" << id;
    QTest::newRow("two with CRLF line ends") << id + "\r\nB\r\n" << id + " and 1 more";
    QTest::newRow("two, the last without its line end") << id + "\nB" << id + " and 1 more";
    QTest::newRow("a thousand") << id + "\n" + QByteArray("B\n").repeated(999)
                                << id + " and 999 more";
    QTest::newRow("a thousand and one")
        << id + "\n" + QByteArray("B\n").repeated(1000) << id + " and 1,000 more";
    QTest::newRow("a million") << id + "\n" + QByteArray("B\n").repeated(999999)
                               << id + " and 999,999 more";
    QTest::newRow("nothing") << QByteArray() << QByteArray();
}

void NotificationTest::bodyOfLinesNamesTheFirstAndCountsTheRest()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, body);
    QCOMPARE(QByteArray::fromStdString(notification::BodyOfLines(text.toStdString())), body);
}

QTEST_GUILESS_MAIN(NotificationTest)
#include "tst_notification.moc"
