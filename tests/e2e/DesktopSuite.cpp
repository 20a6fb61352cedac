/*
 * Runs the set-up and tear-down slots that Qt Test calls around a suite's tests, all through the
 * one DesktopSession in desk_. initTestCase creates desk_ and starts the desktop, init and cleanup
 * run around each test function, and cleanupTestCase destroys desk_ after finishSuite. Each suite
 * hook runs only once this class's own set-up steps have passed.
 */
#include "DesktopSuite.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

void DesktopSuite::initTestCase()
{
    QVERIFY2(QFileInfo(ProgramUnderTest()).isExecutable(), qPrintable(ProgramUnderTest()));
    if (needs_.urlLauncher)
        QVERIFY(InstallRecordingLauncher(launcherDir_.path()));
    desk_ = std::make_unique<DesktopSession>(ArtifactDir());
    QVERIFY2(desk_->startDesktop(), qPrintable(desk_->lastError()));
    if (needs_.sessionBus) {
        QVERIFY2(desk_->startSessionBus(), qPrintable(desk_->lastError()));
        // What a desktop with a screen reader running sets up through its settings.
        desk_->setProgramVariable("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    prepareSuite();
}

void DesktopSuite::init()
{
    if (!needs_.launchEachTest)
        return;
    QVERIFY2(launchMainWindow(), qPrintable(desk_->lastError()));
    prepareTest();
}

void DesktopSuite::cleanup()
{
    // With no session there is nothing to save or stop.
    if (!desk_)
        return;
    if (QTest::currentTestFailed()) {
        QString name = QString::fromLatin1(metaObject()->className()) + "-" +
                       QString::fromLatin1(QTest::currentTestFunction());
        if (const char *tag = QTest::currentDataTag())
            name += "-" + QString::fromLatin1(tag);
        // Turns the name into a file-name part, e.g.
        // "AboutWindowE2E-opensFromTheKeyboardAndClosesAgain-OK button" becomes "…-OK_button".
        name.replace(QRegularExpression("[^A-Za-z0-9_-]+"), "_");
        const QString shot = desk_->screenshot("failed-" + name);
        if (!shot.isEmpty())
            qInfo("screen at the failure: %s", qPrintable(shot));
        const QByteArray err = desk_->programStderr();
        if (!err.isEmpty())
            qInfo("program stderr:\n%s", err.constData());
    }
    // Lets go of the bus in case the test held it, so the next test does not start with it held.
    desk_->releaseAccessibilityBus();
    desk_->stopProgram();
}

void DesktopSuite::cleanupTestCase()
{
    finishSuite();
    desk_.reset();
}
