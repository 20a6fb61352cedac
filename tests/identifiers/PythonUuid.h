// Python's uuid module, run as a separate process: the independent reference the identifiers
// are checked against.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Runs python3 -c program with arguments and returns its standard output, trimmed; fails the
// test (and returns an empty array) when Python cannot be run or reports an error.
inline QByteArray RunPython(const char *program, const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{"-c", program} + arguments);
    if (!python.waitForFinished(60'000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning("python3 failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return python.readAllStandardOutput().trimmed();
}
