#pragma once

#include "DesktopSession.h"

#include <QObject>
#include <QTemporaryDir>
#include <memory>

// What every end-to-end suite does around its tests: before the first, checks that the program
// is there and starts a private desktop (with a stand-in URL launcher or a session bus when the
// suite asks for them); before each test, starts the program on it when the suite wants the
// program running from the start; after a failed test, keeps a screenshot and the program's
// standard error; after each test, stops the program (and lets go of the accessibility bus,
// should the test have held it).
//
// A suite derives from this class and adds its tests as private slots, as with any Qt Test
// class; Qt Test runs the set-up slots declared here. Extra set-up goes into the hooks.
class DesktopSuite : public QObject {
    Q_OBJECT

public:
    struct Needs {
        bool urlLauncher = false;   // xdg-open writes down what it gets (launchesRecorded())
        bool sessionBus = false;    // a D-Bus session bus, and on it the accessibility bus
        bool launchEachTest = true; // each test starts with the main window up and focused
    };

protected:
    explicit DesktopSuite(Needs needs) : needs_(needs) {}

    // Hooks, run after what this class does at that point; they may use QVERIFY and friends.
    virtual void prepareSuite() {}
    virtual void prepareTest() {}
    virtual void finishSuite() {}

    // Starts the program and waits for its main window; a failure is in desk_->lastError().
    bool launchMainWindow() { return desk_->launch(ProgramUnderTest(), mainTitle); }
    // What the stand-in URL launcher was given so far.
    QString launchesRecorded() const { return LaunchesRecordedIn(launcherDir_.path()); }

    std::unique_ptr<DesktopSession> desk_;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    Needs needs_;
    QTemporaryDir launcherDir_; // holds the stand-in URL launcher, first on the program's PATH
};
