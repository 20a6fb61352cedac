// The end of the program's display: when the X server goes away under the running window, the
// program ends and says so in a line of its own, after whatever Qt and Xlib say; when the
// window is closed, nothing of the kind is said.

#include "DesktopSession.h"

#include <QFileInfo>
#include <QTest>
#include <memory>

class DisplayLossE2E : public QObject {
    Q_OBJECT

private slots:
    void endingSaysWhetherTheDisplayWentAway_data()
    {
        QTest::addColumn<bool>("serverEnds"); // else the window is closed
        QTest::newRow("the X server ends") << true;
        QTest::newRow("the window is closed") << false;
    }

    void endingSaysWhetherTheDisplayWentAway()
    {
        QFETCH(bool, serverEnds);
        QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
        DesktopSession desk(ArtifactDir());
        QVERIFY2(desk.startDesktop(), qPrintable(desk.lastError()));
        QVERIFY2(desk.launch(ProgramUnderTest(), mainTitle), qPrintable(desk.lastError()));

        if (serverEnds)
            QVERIFY2(desk.endXServer(), qPrintable(desk.lastError()));
        else
            QVERIFY(desk.closeByWindowManager());
        QVERIFY2(desk.waitForProgramExit(20000), "the program still runs");

        const QByteArray said = desk.programStderr();
        const QByteArray ours = QFileInfo(ProgramUnderTest()).fileName().toLocal8Bit() +
                                ": the display '" + desk.display().toLatin1() +
                                "' went away; closing";
        // no crash on the way out
        QVERIFY2(desk.exitStatus() == QProcess::NormalExit, said.constData());
        if (serverEnds) {
            QVERIFY2(desk.exitCode() != 0, said.constData());
            QVERIFY2(said.split('\n').count(ours) == 1, said.constData());
        } else {
            QVERIFY2(desk.exitCode() == 0, said.constData());
            QVERIFY2(!said.contains("went away"), said.constData());
        }
    }
};

QTEST_GUILESS_MAIN(DisplayLossE2E)
#include "tst_e2e_display_loss.moc"
