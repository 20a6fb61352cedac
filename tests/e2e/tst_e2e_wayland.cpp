// The program under a Wayland compositor: weston's headless back end on a socket and runtime
// directory of the test's own. The program's Wayland requests, as WAYLAND_DEBUG=client lists
// them, show its window mapped with its title and app id.

#include "DesktopSession.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

namespace {

const QString kSocket = QStringLiteral("stampwell-test");

void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

class WaylandE2E : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_runtime; // XDG_RUNTIME_DIR: Wayland sockets live there, private to the user
    QProcess m_weston;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", m_runtime.path());
        env.insert("LANG", "C.UTF-8");
        env.insert("XDG_RUNTIME_DIR", m_runtime.path());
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
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // No display of any kind: the headless back end draws into memory. This works as root
        // too, which is how CI runs.
        m_weston.setProcessEnvironment(environment());
        m_weston.setChildProcessModifier(dieWithParent);
        m_weston.setStandardOutputFile(m_runtime.filePath("weston.log"));
        m_weston.setStandardErrorFile(m_runtime.filePath("weston.log"), QIODevice::Append);
        m_weston.start("weston", {"--backend=headless-backend.so", "--socket=" + kSocket,
                                  "--no-config", "--idle-time=0"});
        QVERIFY2(m_weston.waitForStarted(5000), qPrintable(m_weston.errorString()));
        const bool listening = QTest::qWaitFor(
            [&] {
                return QFileInfo::exists(m_runtime.filePath(kSocket)) ||
                       m_weston.state() == QProcess::NotRunning;
            },
            10000);
        QFile log(m_runtime.filePath("weston.log"));
        log.open(QIODevice::ReadOnly);
        QVERIFY2(listening && m_weston.state() == QProcess::Running, log.readAll().constData());
    }

    void cleanupTestCase()
    {
        m_weston.terminate();
        if (!m_weston.waitForFinished(3000))
            m_weston.kill();
        m_weston.waitForFinished(2000);
    }

    void windowMapsWithItsTitleAndAppId()
    {
        QProcessEnvironment env = environment();
        env.insert("WAYLAND_DISPLAY", kSocket);
        env.insert("QT_QPA_PLATFORM", "wayland");
        env.insert("WAYLAND_DEBUG", "client");
        QProcess program;
        program.setProcessEnvironment(env);
        program.setChildProcessModifier(dieWithParent);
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
