// main() for widget tests: the program's own application object instead of Qt Test's, so
// the tests see the same error display and event delivery as the program.
#pragma once

#include "toolkit/Application.h"

#include <QTest>

#define STAMPWELL_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        toolkit::TApplication application(argv[0]);                                                \
        application.Initialize();                                                                  \
        application.SetTitle(QStringLiteral("NuveltStampwell"));                                   \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
