// What the suites that start programs of their own share: waiting for a condition with a
// deadline, the first line a starting program announces itself with, and children that do not
// outlive the test.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>

// Whether condition came true within timeoutMs, asked again every few milliseconds while the
// test's event loop runs.
template <typename Condition> bool WaitUntil(Condition condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The first line a starting program writes to its standard output (its address, its display
// number, "ready"), trimmed; empty when none comes within timeoutMs or it ends first.
inline QByteArray FirstLineOf(QProcess &process, int timeoutMs = 15000)
{
    QByteArray out;
    const QDeadlineTimer deadline(timeoutMs);
    while (!out.contains('\n') && process.state() != QProcess::NotRunning &&
           !deadline.hasExpired()) {
        process.waitForReadyRead(50);
        out += process.readAllStandardOutput();
    }
    out += process.readAllStandardOutput();
    return out.contains('\n') ? out.left(out.indexOf('\n')).trimmed() : QByteArray();
}

// For QProcess::setChildProcessModifier: the child is killed when the test ends, even when the
// test itself is killed (a ctest timeout, a crash), so that no server is left behind holding a
// display or a bus.
inline void DieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}
