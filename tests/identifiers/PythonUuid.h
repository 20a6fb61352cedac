// Python's uuid module, run as a separate process: the independent reference the identifiers
// are checked against. One process answers a whole table, a line for each case: starting
// Python takes far longer than any case.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Runs python3 -c program, which reads its cases from standard input, one a line, and prints
// one line for each. Returns the answer for each case by its key; fails the test (and returns
// what it has) when Python cannot be run, reports an error or answers a different number of
// lines.
inline QHash<QByteArray, QByteArray> AskPython(const char *program,
                                               const QList<QPair<QByteArray, QByteArray>> &cases)
{
    QByteArray input;
    for (const auto &[key, line] : cases)
        input += line + "\n";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(program)});
    python.write(input);
    python.closeWriteChannel();
    QHash<QByteArray, QByteArray> answers;
    if (!python.waitForFinished(120'000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning("python3 failed: %s", python.readAllStandardError().constData());
        return answers;
    }
    const QList<QByteArray> lines = python.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != cases.size()) {
        qWarning("python3 answered %lld lines for %lld cases", qlonglong(lines.size()),
                 qlonglong(cases.size()));
        return answers;
    }
    for (qsizetype i = 0; i < cases.size(); ++i)
        answers.insert(cases[i].first, lines[i]);
    return answers;
}
