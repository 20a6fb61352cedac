// The program under a Wayland compositor: weston's headless back end on a socket and runtime
// directory of the test's own. The program's Wayland requests, as WAYLAND_DEBUG=client lists
// them, show its window mapped with its title and app id.

#include "ChildProcesses.h"
#include "DesktopSession.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString waylandSocket = QStringLiteral("stampwell-test");

} // namespace

class WaylandE2E : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime_; // XDG_RUNTIME_DIR: Wayland sockets live there, private to the user
    QProcess weston_;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", runtime_.path());
        env.insert("LANG", "C.UTF-8");
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        }
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        QVERIFY(runtime_.isValid());
        QVERIFY(QFile::setPermissions(runtime_.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // No display of any kind: the headless back end draws into memory. This works as root
        // too, which is how CI runs.
        weston_.setProcessEnvironment(environment());
        weston_.setChildProcessModifier(DieWithParent);
        weston_.setStandardOutputFile(runtime_.filePath("weston.log"));
        weston_.setStandardErrorFile(runtime_.filePath("weston.log"), QIODevice::Append);
        weston_.start("weston", {"--backend=headless-backend.so", "--socket=" + waylandSocket,
                                 "--no-config", "--idle-time=0"});
        QVERIFY2(weston_.waitForStarted(5000), qPrintable(weston_.errorString()));
        const bool listening = QTest::qWaitFor(
            [&] {
                return QFileInfo::exists(runtime_.filePath(waylandSocket)) ||
                       weston_.state() == QProcess::NotRunning;
            },
            10000);
        QFile log(runtime_.filePath("weston.log"));
        log.open(QIODevice::ReadOnly);
        QVERIFY2(listening && weston_.state() == QProcess::Running, log.readAll().constData());
    }

    void cleanupTestCase()
    {
        weston_.terminate();
        if (!weston_.waitForFinished(3000))
            weston_.kill();
        weston_.waitForFinished(2000);
    }

    void windowMapsWithItsTitleAndAppId()
    {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", waylandSocket);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DEBUG", "client");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setChildProcessModifier(DieWithParent);
        program.start(ProgramUnderTest(), {});
        QVERIFY(program.waitForStarted(5000));

        // The requests in the order they must come: the top-level's title and app id, the
        // answer to the compositor's first configure, then a buffer attached and committed.
        const QList<QRegularExpression> steps{
            QRegularExpression(R"(xdg_toplevel@\d+\.set_title\("NuveltStampwell"\))"),
            QRegularExpression(
                R"(xdg_toplevel@\d+\.set_app_id\("org\.example\.NuveltStampwell"\))"),
            QRegularExpression(R"(xdg_surface@\d+\.ack_configure\()"),
            QRegularExpression(R"(wl_surface@(\d+)\.attach\(wl_buffer@\d+,)"),
            QRegularExpression(R"(wl_surface@(\d+)\.commit\(\))"),
        };
        QByteArray log;
        qsizetype step = 0;
        QString surface;
        const auto follow = [&] {
            log += program.readAllStandardError();
            const QList<QByteArray> lines = log.split('\n');
            step = 0;
            for (const QByteArray &line : lines) {
                if (step == steps.size())
                    break;
                const QRegularExpressionMatch match = steps[step].match(QString::fromUtf8(line));
                if (!match.hasMatch())
                    continue;
                if (step == 3)
                    surface = match.captured(1);
                if (step == 4 && match.captured(1) != surface)
                    continue;
                ++step;
            }
            return step == steps.size() || program.state() == QProcess::NotRunning;
        };
        const bool mapped = QTest::qWaitFor(follow, 10000) && step == steps.size();
        const bool running = program.state() == QProcess::Running;
        program.kill();
        program.waitForFinished(2000);
        QVERIFY2(running, log.right(3000).constData());
        QVERIFY2(mapped, qPrintable(QStringLiteral("stopped before: %1\n%2")
                                        .arg(steps.value(step).pattern(),
                                             QString::fromUtf8(log.right(3000)))));
    }
};

QTEST_GUILESS_MAIN(WaylandE2E)
#include "tst_e2e_wayland.moc"
