// Running the programs of a clipboard test: a program run with exactly the environment given,
// its output read to its end within a deadline, and the facts of the processes it leaves.
#pragma once

#include "ChildProcesses.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace clipboard_test {

// Long enough for a loaded machine; a fault that holds the caller up shows as a deadline hit.
constexpr int runDeadlineMs = 20000;

struct Ran {
    bool ended = false;       // exited within the deadline
    bool outputEnded = false; // its standard output and error reached their end in time
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program (no shell) with exactly env, input on its standard input, and reads its
// standard output and error to their end, all within deadlineMs. With readOutput false they go
// to /dev/null (for programs that leave a process of theirs behind on purpose, like xclip -i).
// The standard streams named in closed are closed in the child before exec (`>&-`).
inline Ran RunProgram(const QStringList &argv, const QStringList &env, const QByteArray &input = {},
                      bool readOutput = true, int deadlineMs = runDeadlineMs,
                      const QList<int> &closed = {})
{
    Ran ran;
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return ran;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    if (readOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    for (const int fd : closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<QByteArray> storage;
    std::vector<char *> args, envp;
    for (const QString &a : argv)
        storage.push_back(a.toLocal8Bit());
    for (const QString &e : env)
        storage.push_back(e.toLocal8Bit());
    for (qsizetype i = 0; i < argv.size(); ++i)
        args.push_back(storage[i].data());
    args.push_back(nullptr);
    for (qsizetype i = argv.size(); i < qsizetype(storage.size()); ++i)
        envp.push_back(storage[i].data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0 && !input.isEmpty())
        (void)!::write(in[1], input.constData(), input.size());
    ::close(in[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return ran;
    }

    QDeadlineTimer deadline(deadlineMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    QByteArray *sinks[2] = {&ran.out, &ran.err};
    int open = 2;
    while (open > 0 && !deadline.hasExpired()) {
        if (::poll(fds, 2, int(deadline.remainingTime())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, got);
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ran.outputEnded = open == 0;
    for (auto &fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);

    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ran.ended = true;
            break;
        }
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        QTest::qWait(10);
    }
    if (ran.ended && WIFEXITED(status))
        ran.exitCode = WEXITSTATUS(status);
    return ran;
}

// One process's facts from /proc/PID/stat, after the command name.
struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
    pid_t session = 0;
    int terminal = 0;
};

inline std::optional<ProcessStat> StatOf(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 5)
        return std::nullopt;
    return ProcessStat{fields[0].at(0), pid_t(fields[1].toInt()), pid_t(fields[3].toInt()),
                       fields[4].toInt()};
}

inline bool IsAlive(pid_t pid)
{
    const auto stat = StatOf(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

// Our background processes serving the clipboard of display: executable's processes,
// leading a session of its own, started with that display in its environment.
inline QList<pid_t> ServersOn(const QString &display, const QString &executable)
{
    QList<pid_t> found;
    const QString program = QFileInfo(executable).canonicalFilePath();
    const QByteArray displayEntry = "DISPLAY=" + display.toLocal8Bit();
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid || QFile::symLinkTarget("/proc/" + entry + "/exe") != program)
            continue;
        const auto stat = StatOf(pid);
        if (!stat || stat->session != pid || !IsAlive(pid))
            continue;
        QFile environ("/proc/" + entry + "/environ");
        if (environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(displayEntry))
            found.append(pid);
    }
    return found;
}

// A process's peak resident memory (VmHWM), in KiB; -1 when it cannot be read.
inline qint64 PeakMemoryKiB(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

inline QByteArray Describe(const Ran &ran)
{
    return "ended " + QByteArray::number(ran.ended) + ", output ended " +
           QByteArray::number(ran.outputEnded) + ", exit " + QByteArray::number(ran.exitCode) +
           ", stderr: " + ran.err.left(500);
}

// Sanitizer settings of the test's own run go on to the programs it starts, with their reports
// written into reportDir: the background process has no standard error to write them to.
inline QStringList PassedOnVariables(const QString &reportDir)
{
    QStringList passed;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        QString value = qEnvironmentVariable(name);
        if (QByteArrayView(name) != "LSAN_OPTIONS")
            value +=
                (value.isEmpty() ? "" : ":") + QStringLiteral("log_path=") + reportDir + "/report";
        if (!value.isEmpty())
            passed << QString::fromLatin1(name) + '=' + value;
    }
    return passed;
}

// The first sanitizer report written into reportDir (see PassedOnVariables), cut to a
// readable length; empty when there is none.
inline QByteArray FirstSanitizerReport(const QString &reportDir)
{
    const QDir reports(reportDir);
    for (const QString &name : reports.entryList(QDir::Files)) {
        QFile report(reports.filePath(name));
        if (report.open(QIODevice::ReadOnly))
            return report.readAll().left(4000);
        return "unreadable report " + name.toLocal8Bit();
    }
    return {};
}

} // namespace clipboard_test
