// Memory status: 32-bit byte counts that saturate, and the real machine's figures.
#include "platform/Kernel.h"

#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

class TestKernel : public QObject {
    Q_OBJECT

private slots:
    void saturation_data();
    void saturation();
    void machineStatus();
    void nullStatusIsIgnored();
};

void TestKernel::saturation_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<quint32>("expected");

    constexpr quint64 GiB = quint64{1} << 30;
    QTest::newRow("0") << quint64{0} << quint32{0};
    QTest::newRow("1023") << quint64{1023} << quint32{1023};
    QTest::newRow("1024") << quint64{1024} << quint32{1024};
    QTest::newRow("3 GiB") << 3 * GiB << quint32{0xC0000000};
    QTest::newRow("4 GiB - 1") << 4 * GiB - 1 << quint32{0xFFFFFFFF};
    QTest::newRow("4 GiB") << 4 * GiB << quint32{0xFFFFFFFF};
    QTest::newRow("4 GiB + 1") << 4 * GiB + 1 << quint32{0xFFFFFFFF};
    QTest::newRow("5 GiB (would wrap to 1 GiB)") << 5 * GiB << quint32{0xFFFFFFFF};
    QTest::newRow("64 GiB (would wrap to 0)") << 64 * GiB << quint32{0xFFFFFFFF};
    QTest::newRow("largest") << ~quint64{0} << quint32{0xFFFFFFFF};
}

void TestKernel::saturation()
{
    QFETCH(quint64, bytes);
    QFETCH(quint32, expected);
    QCOMPARE(SaturatedByteCount(bytes), expected);
}

void TestKernel::machineStatus()
{
    MEMORYSTATUS status;
    std::memset(&status, 0xA5, sizeof status); // stale bytes must all be replaced
    GlobalMemoryStatus(&status);

    QCOMPARE(status.dwLength, quint32{32});
    QVERIFY(status.dwMemoryLoad <= 100);
    QVERIFY(status.dwTotalPhys > 0);
    QVERIFY(status.dwAvailPhys <= status.dwTotalPhys);
    QVERIFY(status.dwTotalPageFile >= status.dwTotalPhys); // memory plus swap
    QVERIFY(status.dwAvailPageFile <= status.dwTotalPageFile);
    QVERIFY(status.dwAvailVirtual <= status.dwTotalVirtual);
    QVERIFY(status.dwTotalVirtual > 0);

    // The C library counts physical memory on its own path (pages times page size).
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    QVERIFY(pages > 0 && pageSize > 0);
    const quint64 physical = quint64(pages) * quint64(pageSize);
    QCOMPARE(status.dwTotalPhys, SaturatedByteCount(physical));
    if (physical >= (quint64{1} << 32))
        QCOMPARE(status.dwTotalPhys, quint32{0xFFFFFFFF});
}

void TestKernel::nullStatusIsIgnored()
{
    // In a child process, so that a write through the null pointer fails this case with the
    // signal that ended the child instead of ending the whole run.
    const pid_t child = fork();
    QVERIFY2(child >= 0, strerror(errno));
    if (child == 0) {
        GlobalMemoryStatus(nullptr);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(!WIFSIGNALED(status),
             qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0); // ASan reports a bad write by exiting with 1
}

QTEST_APPLESS_MAIN(TestKernel)
#include "tst_kernel.moc"
