// The Wayland clipboard in real compositors, without X: sway (wlroots, which offers data
// control) on its headless back end, read back with wl-clipboard's wl-paste and replaced with
// its wl-copy; weston, which offers no data control; and no compositor at all.
//
// sway refuses to run as root, which is how CI runs: the test then starts it as an
// unprivileged account of its own (made here the first time), in a runtime directory that
// only that account can enter. Our programs and wl-clipboard stay root and reach the socket
// as root reaches any file; run as anyone else, everything runs as that user.

#include "ChildProcesses.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const testAccount = "stampwell-test";
const QStringList textTypes{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "STRING",
                            "TEXT"};
const QString fakeSocket = QStringLiteral("stampwell-fake");
const QString noDataControl =
    QStringLiteral("the Wayland compositor offers no way to set the clipboard (data-control)");

// Deadlines, generous for a loaded machine: they only decide how long a failure takes.
constexpr int startTime = 20000;
constexpr int answerTime = 10000;
// What the program promises: its server ends this soon after another program copies.
constexpr qint64 replacedWithin = 1000;

struct Account {
    uid_t uid;
    gid_t gid;
};

QByteArray ManyIdentifiers(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "{" + QByteArray::number(0x10000000 + i, 16).toUpper() +
                "-CA47-1067-B31D-00DD010662DA}\n";
    return text;
}

// How many files a process has open.
int OpenFiles(qint64 pid)
{
    return static_cast<int>(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                                .size());
}

QByteArray LogOf(const QString &path)
{
    QFile log(path);
    return log.open(QIODevice::ReadOnly) ? log.readAll().right(3000) : QByteArray("(no log)");
}

struct Finished {
    bool inTime = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class WaylandClipboardTest : public QObject {
    Q_OBJECT

private:
    // sway's XDG_RUNTIME_DIR, entered only by the account it runs as: under /tmp, which that
    // account can pass through whatever TMPDIR root has.
    QTemporaryDir runtime_{QStringLiteral("/tmp/stampwell-sway-XXXXXX")};
    QProcess sway_;
    QString display_;

    QProcessEnvironment environment(const QString &runtime, const QString &display) const
    {
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        env.insert("HOME", runtime);
        env.insert("LANG", "C.UTF-8");
        env.insert("XDG_RUNTIME_DIR", runtime);
        if (!display.isEmpty())
            env.insert("WAYLAND_DISPLAY", display);
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                env.insert(name, qEnvironmentVariable(name));
        }
        return env;
    }
    QProcessEnvironment swayClients() const { return environment(runtime_.path(), display_); }

    // Runs a program to its end, or kills it at the deadline.
    Finished run(const QString &program, const QStringList &arguments,
                 const QProcessEnvironment &env, const QByteArray &input = {})
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.setChildProcessModifier(DieWithParent);
        process.start(program, arguments);
        Finished result;
        if (!process.waitForStarted(answerTime)) {
            result.err = process.errorString().toUtf8();
            return result;
        }
        process.write(input);
        process.closeWriteChannel();
        result.inTime = process.waitForFinished(answerTime);
        if (!result.inTime) {
            process.kill();
            process.waitForFinished(answerTime);
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    Finished paste(const QStringList &arguments)
    {
        return run("wl-paste", arguments, swayClients());
    }

    // wl-copy returns once its own background process holds the clipboard.
    bool copy(const QStringList &arguments)
    {
        QProcess process;
        process.setProcessEnvironment(swayClients());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start("wl-copy", arguments);
        return process.waitForFinished(answerTime) &&
               process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Starts the driver with the text and waits until it says the clipboard is its own.
    bool startDriver(QProcess &driver, const QByteArray &text, const QProcessEnvironment &env)
    {
        driver.setProcessEnvironment(env);
        driver.setChildProcessModifier(DieWithParent);
        driver.start(STAMPWELL_WAYLAND_COPY_DRIVER, {});
        if (!driver.waitForStarted(answerTime))
            return false;
        driver.write(text);
        driver.closeWriteChannel();
        QByteArray said;
        const bool answered = QTest::qWaitFor(
            [&] {
                said += driver.readAllStandardOutput();
                return said.contains('\n') || driver.state() == QProcess::NotRunning;
            },
            answerTime);
        return answered && said == "ready\n";
    }

    // Starts our own compositor offering the given forms of data control; its reports
    // collect in said.
    bool startFake(QProcess &fake, const QTemporaryDir &runtime, const QStringList &arguments,
                   QByteArray &said)
    {
        fake.setProcessEnvironment(environment(runtime.path(), {}));
        fake.setChildProcessModifier(DieWithParent);
        fake.start(STAMPWELL_FAKE_COMPOSITOR, QStringList{fakeSocket} + arguments);
        return fake.waitForStarted(startTime) && saysLine(fake, said, "listening");
    }

    // Waits until the process has said that line (or has ended).
    static bool saysLine(QProcess &process, QByteArray &said, const QByteArray &line)
    {
        const auto has = [&] { return said.split('\n').contains(line); };
        return QTest::qWaitFor(
                   [&] {
                       said += process.readAllStandardOutput();
                       return has() || process.state() == QProcess::NotRunning;
                   },
                   answerTime) &&
               has();
    }

    static void stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished(answerTime);
    }

    // The account sway runs as when we are root: made once, with no home and no login.
    static std::optional<Account> unprivilegedAccount(QString &error)
    {
        if (::geteuid() != 0)
            return std::nullopt;
        if (!::getpwnam(testAccount)) {
            qInfo("Making the account %s to run sway as (sway refuses to run as root)",
                  testAccount);
            QProcess useradd;
            // root's PATH under a CI runner may lack /usr/sbin
            useradd.start(QFileInfo::exists("/usr/sbin/useradd") ? "/usr/sbin/useradd" : "useradd",
                          {"--system", "--user-group", "--no-create-home", "--home-dir",
                           "/nonexistent", "--shell", "/usr/sbin/nologin", testAccount});
            useradd.waitForFinished(answerTime);
            // Another test run may have made it meanwhile: what counts is that it exists now.
            if (!::getpwnam(testAccount)) {
                error =
                    QStringLiteral("could not make the account %1: %2")
                        .arg(testAccount, QString::fromLocal8Bit(useradd.readAllStandardError()));
                return std::nullopt;
            }
        }
        const passwd *account = ::getpwnam(testAccount);
        return Account{account->pw_uid, account->pw_gid};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(STAMPWELL_WAYLAND_COPY_DRIVER).isExecutable(),
                 STAMPWELL_WAYLAND_COPY_DRIVER);
        QVERIFY(runtime_.isValid());
        QString error;
        const std::optional<Account> account = unprivilegedAccount(error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QByteArray runtime = QFile::encodeName(runtime_.path());
        QVERIFY(::chmod(runtime.constData(), 0700) == 0);
        QFile config(runtime_.filePath("sway.conf"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("# Nothing but the compositor: no X server, no bar, no background.\n"
                     "xwayland disable\n");
        config.close();
        if (account) {
            QVERIFY(::chown(runtime.constData(), account->uid, account->gid) == 0);
            QVERIFY(::chown(QFile::encodeName(config.fileName()).constData(), account->uid,
                            account->gid) == 0);
        }

        QProcessEnvironment env = environment(runtime_.path(), {});
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        env.insert("WLR_RENDERER", "pixman"); // no GPU needed
        sway_.setProcessEnvironment(env);
        sway_.setWorkingDirectory(runtime_.path());
        sway_.setChildProcessModifier([account] {
            if (account && (::setgroups(0, nullptr) != 0 || ::setgid(account->gid) != 0 ||
                            ::setuid(account->uid) != 0))
                ::_exit(126);
            // After the change of user, which clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
        sway_.setStandardOutputFile(runtime_.filePath("sway.log"));
        sway_.setProcessChannelMode(QProcess::MergedChannels);
        sway_.start("sway", {"--config", config.fileName()});
        QVERIFY2(sway_.waitForStarted(startTime), qPrintable(sway_.errorString()));

        // sway names its socket itself (wayland-0, -1, ...); the directory is its alone.
        const bool listening = QTest::qWaitFor(
            [&] {
                const QStringList sockets =
                    QDir(runtime_.path()).entryList({"wayland-*"}, QDir::System);
                for (const QString &name : sockets) {
                    if (!name.endsWith(".lock"))
                        display_ = name;
                }
                return !display_.isEmpty() || sway_.state() == QProcess::NotRunning;
            },
            startTime);
        QVERIFY2(listening && sway_.state() == QProcess::Running,
                 LogOf(runtime_.filePath("sway.log")).constData());
    }

    void cleanupTestCase()
    {
        sway_.terminate();
        if (!sway_.waitForFinished(answerTime))
            stop(sway_);
    }

    // Every text type reads back exactly what was copied, as soon as the driver says the
    // clipboard is ours (before, the clipboard holds something else), and the list of types
    // is ours.
    void readsBackWhatWasCopied_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("one identifier, no line end")
            << QByteArray("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
        QTest::newRow("several lines") << ManyIdentifiers(3);
        QTest::newRow("UTF-8") << QByteArray(
            "Grüße, ✓ 识别码\n{6B29FC40-CA47-1067-B31D-00DD010662DA}");
        // More than a pipe holds: the text goes to the reader in pieces.
        QTest::newRow("a hundred thousand lines") << ManyIdentifiers(100000);
    }

    void readsBackWhatWasCopied()
    {
        QFETCH(QByteArray, text);
        QVERIFY(copy({"--", "what was there before"}));
        QCOMPARE(paste({"--no-newline"}).out, QByteArray("what was there before"));

        QProcess driver;
        QVERIFY2(startDriver(driver, text, swayClients()),
                 driver.readAllStandardError().constData());
        for (const QString &type : textTypes) {
            const Finished read = paste({"--no-newline", "--type", type});
            QVERIFY2(read.inTime && read.exitCode == 0, read.err.constData());
            QVERIFY2(read.out == text, qPrintable(QStringLiteral("%1: %2 bytes, \"%3\"")
                                                      .arg(type)
                                                      .arg(read.out.size())
                                                      .arg(QString::fromUtf8(read.out.left(80)))));
        }
        const Finished list = paste({"--list-types"});
        QStringList types = QString::fromUtf8(list.out).split('\n', Qt::SkipEmptyParts);
        types.sort();
        QStringList expected = textTypes;
        expected.sort();
        QCOMPARE(types, expected);
        QVERIFY2(driver.state() == QProcess::Running, driver.readAllStandardError().constData());
        stop(driver);
    }

    // The library's one call (what `stampwell --copy` makes) takes the compositor's clipboard
    // wherever one with data control runs, before any X display the session also has.
    void copyToClipboardChoosesWayland_data()
    {
        QTest::addColumn<QString>("xDisplay");
        QTest::newRow("Wayland alone") << QString();
        QTest::newRow("Wayland, DISPLAY set too") << QStringLiteral(":4093"); // no X server there
    }

    void copyToClipboardChoosesWayland()
    {
        QFETCH(QString, xDisplay);
        const QByteArray text = ManyIdentifiers(3);
        QProcessEnvironment env = swayClients();
        if (!xDisplay.isEmpty())
            env.insert("DISPLAY", xDisplay);
        const Finished copied = run(STAMPWELL_COPY_DRIVER, {QString::fromUtf8(text)}, env);
        QVERIFY2(copied.inTime && copied.exitCode == 0, copied.err.constData());
        QCOMPARE(copied.out, text);
        const Finished read = paste({"--no-newline"});
        QVERIFY2(read.inTime && read.exitCode == 0, read.err.constData());
        QCOMPARE(read.out, text);
        QVERIFY(copy({"--", "next"})); // our background process ends with that
    }

    // The real `stampwell --copy`: what it prints is what wl-paste reads.
    void stampwellCopyPastesWhatItPrinted_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("lines");
        QTest::newRow("one identifier") << QStringList{} << 1;
        QTest::newRow("several, plain") << QStringList{"-C", "3", "-f", "plain"} << 3;
        QTest::newRow("-f define") << QStringList{"-f", "define"} << 1;
    }

    void stampwellCopyPastesWhatItPrinted()
    {
        QFETCH(QStringList, args);
        QFETCH(int, lines);
        const Finished copied = run(STAMPWELL_PROGRAM, QStringList{"--copy"} + args, swayClients());
        QVERIFY2(copied.inTime && copied.exitCode == 0, copied.err.constData());
        QCOMPARE(copied.err, QByteArray());
        QCOMPARE(copied.out.count('\n'), lines);
        const Finished read = paste({"--no-newline"});
        QVERIFY2(read.inTime && read.exitCode == 0, read.err.constData());
        QCOMPARE(read.out, lines == 1 ? copied.out.chopped(1) : copied.out);
        QVERIFY(copy({"--", "next"})); // our background process ends with that
    }

    // Another program's copy ends our server within a second; a change of the primary
    // selection is not the clipboard and does not.
    void endsOnlyWhenTheClipboardIsTaken_data()
    {
        QTest::addColumn<QStringList>("copyArguments");
        QTest::addColumn<bool>("ends");
        QTest::newRow("another text") << QStringList{"--", "something else"} << true;
        QTest::newRow("clipboard cleared") << QStringList{"--clear"} << true;
        QTest::newRow("primary selection") << QStringList{"--primary", "--", "selected"} << false;
    }

    void endsOnlyWhenTheClipboardIsTaken()
    {
        QFETCH(QStringList, copyArguments);
        QFETCH(bool, ends);
        const QByteArray text("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
        QProcess driver;
        QVERIFY2(startDriver(driver, text, swayClients()),
                 driver.readAllStandardError().constData());

        QVERIFY(copy(copyArguments));
        QElapsedTimer sinceCopied;
        sinceCopied.start();
        if (ends) {
            QVERIFY2(driver.state() == QProcess::NotRunning || driver.waitForFinished(answerTime),
                     "still serving");
            const qint64 took = sinceCopied.elapsed();
            qInfo("the server ended %lld ms after the other program's copy", took);
            QCOMPARE(driver.exitStatus(), QProcess::NormalExit);
            QCOMPARE(driver.exitCode(), 0);
            QCOMPARE(driver.readAllStandardOutput(), QByteArray("replaced\n"));
            QVERIFY2(took <= replacedWithin,
                     qPrintable(QStringLiteral("ended after %1 ms").arg(took)));
            return;
        }
        // The primary selection has changed once wl-paste reads it; our clipboard text read
        // after that comes from the driver, which has by then had the compositor's news.
        QCOMPARE(paste({"--primary", "--no-newline"}).out, QByteArray("selected"));
        QCOMPARE(paste({"--no-newline"}).out, text);
        QVERIFY2(driver.state() == QProcess::Running, driver.readAllStandardError().constData());
        stop(driver);
    }

    // A reader that stops reading holds up no other reader, and one that goes away in the
    // middle of the text (a broken pipe) does not end the server.
    void aStalledOrVanishedReaderHoldsUpNoOne()
    {
        const QByteArray text = ManyIdentifiers(100000);
        QProcess driver;
        QVERIFY2(startDriver(driver, text, swayClients()),
                 driver.readAllStandardError().constData());

        // The stalled reader writes into a pipe (a FIFO) that we hold open and never read.
        // wl-paste leaves the copying to a child process (cat): the reader is the process
        // group, which is what goes away.
        const int openBefore = OpenFiles(driver.processId());
        const QString fifo = QDir(runtime_.path()).filePath("stalled");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const int unread =
            ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(unread >= 0);
        const int capacity = ::fcntl(unread, F_GETPIPE_SZ);
        QProcess stalled;
        stalled.setProcessEnvironment(swayClients());
        stalled.setChildProcessModifier([] {
            ::setpgid(0, 0);
            DieWithParent();
        });
        stalled.setStandardOutputFile(fifo);
        stalled.start("wl-paste", {"--no-newline"});
        const bool full = QTest::qWaitFor(
            [&] {
                int queued = 0;
                return (::ioctl(unread, FIONREAD, &queued) == 0 && queued >= capacity) ||
                       stalled.state() == QProcess::NotRunning;
            },
            answerTime);
        QVERIFY2(full && stalled.state() == QProcess::Running,
                 "the stalled reader never filled its pipe");

        const Finished meanwhile = paste({"--no-newline"});
        QVERIFY2(meanwhile.inTime, "a reader that stopped reading held up the next one");
        QCOMPARE(meanwhile.out.size(), text.size());
        QVERIFY(meanwhile.out == text);

        ::kill(-static_cast<pid_t>(stalled.processId()), SIGKILL);
        stalled.waitForFinished(answerTime);
        ::close(unread);
        // The server has seen the broken pipe once it has closed its end of it.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return OpenFiles(driver.processId()) <= openBefore ||
                                driver.state() == QProcess::NotRunning;
                     },
                     answerTime),
                 "the server kept writing to a reader that went away");
        const Finished after = paste({"--no-newline"});
        QVERIFY2(after.inTime && after.out == text, after.err.constData());
        QVERIFY2(driver.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the server ended (exit status %1, code %2): %3")
                                .arg(driver.exitStatus())
                                .arg(driver.exitCode())
                                .arg(QString::fromUtf8(driver.readAllStandardError()))));
        stop(driver);
    }

    // Where nothing can set the clipboard, the driver never says ready and gives one line.
    void unreachableGivesTheReason_data()
    {
        QTest::addColumn<bool>("weston");
        QTest::addColumn<QString>("display"); // WAYLAND_DISPLAY where no compositor runs
        QTest::addColumn<QString>("reason");
        QTest::newRow("no compositor")
            << false << "stampwell-nowhere"
            << "cannot connect to a Wayland compositor at 'stampwell-nowhere': ";
        // What the environment holds is quoted as what the user typed is.
        QTest::newRow("no compositor, escape sequence in the name")
            << false << "nowhere\x1b]0;x\x07"
            << "cannot connect to a Wayland compositor at $'nowhere\\033]0;x\\a': ";
        QTest::newRow("compositor without data control (weston)")
            << true << "stampwell-weston" << noDataControl;
    }

    void unreachableGivesTheReason()
    {
        QFETCH(bool, weston);
        QFETCH(QString, display);
        QFETCH(QString, reason);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcess compositor;
        if (weston) {
            // weston's headless back end runs as root too.
            compositor.setProcessEnvironment(environment(runtime.path(), {}));
            compositor.setChildProcessModifier(DieWithParent);
            compositor.setStandardOutputFile(runtime.filePath("weston.log"));
            compositor.setProcessChannelMode(QProcess::MergedChannels);
            compositor.start("weston", {"--backend=headless-backend.so", "--socket=" + display,
                                        "--no-config", "--idle-time=0"});
            QVERIFY2(compositor.waitForStarted(startTime), qPrintable(compositor.errorString()));
            const bool listening = QTest::qWaitFor(
                [&] {
                    return QFileInfo::exists(runtime.filePath(display)) ||
                           compositor.state() == QProcess::NotRunning;
                },
                startTime);
            QVERIFY2(listening && compositor.state() == QProcess::Running,
                     LogOf(runtime.filePath("weston.log")).constData());
        }

        const Finished driver = run(STAMPWELL_WAYLAND_COPY_DRIVER, {},
                                    environment(runtime.path(), display), "{6B29FC40}");
        if (weston) {
            compositor.terminate();
            if (!compositor.waitForFinished(answerTime))
                stop(compositor);
        }
        QVERIFY(driver.inTime);
        QCOMPARE(driver.exitCode, 1);
        QCOMPARE(driver.out, QByteArray());
        const QString said = QString::fromUtf8(driver.err);
        QVERIFY2(said.startsWith(reason) && said.endsWith('\n') && said.count('\n') == 1,
                 qPrintable(said));
    }
    // Each form of data control a compositor may offer, and the one chosen when it offers
    // both (the stable one), in our own compositor: the text arrives whole, and the
    // clipboard emptied ends the server.
    void eachFormOfDataControl_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QByteArray>("bound");
        QTest::newRow("ext") << QStringList{"ext"} << QByteArray("ext_data_control_manager_v1 1");
        QTest::newRow("ext and wlroots' (ext chosen)")
            << QStringList{"wlr2", "ext"} << QByteArray("ext_data_control_manager_v1 1");
        QTest::newRow("wlroots' at version 2")
            << QStringList{"wlr2"} << QByteArray("zwlr_data_control_manager_v1 2");
        QTest::newRow("wlroots' at version 1")
            << QStringList{"wlr1"} << QByteArray("zwlr_data_control_manager_v1 1");
    }

    void eachFormOfDataControl()
    {
        QFETCH(QStringList, offered);
        QFETCH(QByteArray, bound);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess fake;
        QByteArray reports;
        QVERIFY2(startFake(fake, runtime, offered, reports), reports.constData());

        const QByteArray text("{6B29FC40-CA47-1067-B31D-00DD010662DA}\nGrüße");
        QProcess driver;
        QVERIFY2(startDriver(driver, text, environment(runtime.path(), fakeSocket)),
                 driver.readAllStandardError().constData());
        QVERIFY2(saysLine(fake, reports, "text " + text.toHex()), reports.constData());
        QStringList bindings;
        for (const QByteArray &line : reports.split('\n')) {
            if (line.startsWith("bound "))
                bindings << QString::fromUtf8(line.mid(6));
        }
        QCOMPARE(bindings, QStringList{QString::fromUtf8(bound)});
        QVERIFY2(reports.split('\n').contains("selection " + textTypes.join(',').toUtf8()),
                 reports.constData());

        fake.write("clear\n");
        QVERIFY2(saysLine(fake, reports, "cleared"), reports.constData());
        QVERIFY2(driver.state() == QProcess::NotRunning || driver.waitForFinished(answerTime),
                 "still serving");
        QCOMPARE(driver.readAllStandardOutput(), QByteArray("replaced\n"));
        stop(fake);
    }

    // A compositor that never reports the new selection has not confirmed the copy.
    void unconfirmedCopyFails()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess fake;
        QByteArray reports;
        QVERIFY2(startFake(fake, runtime, {"ext", "--no-echo"}, reports), reports.constData());
        // The driver waits for the compositor as long as the program does, then gives up.
        const Finished driver =
            run(STAMPWELL_WAYLAND_COPY_DRIVER, {}, environment(runtime.path(), fakeSocket), "{x}");
        stop(fake);
        QVERIFY(driver.inTime);
        QCOMPARE(driver.exitCode, 2);
        QCOMPARE(driver.out, QByteArray());
        QCOMPARE(driver.err, QByteArray("the Wayland compositor did not confirm the clipboard\n"));
    }
};

QTEST_GUILESS_MAIN(WaylandClipboardTest)
#include "tst_clipboard_wayland.moc"
