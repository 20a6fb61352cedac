// What the widget tests share: main() with the program's own application object instead
// of Qt Test's, so the tests see the same error display and event delivery as the
// program; and a way to answer the error box.
#pragma once

#include "StampwellVersion.h"
#include "toolkit/Application.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// While it lives, watches for the next modal message box, records what it shows and
// presses its OK button.
struct AnsweredBox {
    AnsweredBox()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            shown = true;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
    }

    QTimer timer;
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
};

#define STAMPWELL_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        toolkit::TApplication application(argv[0]);                                                \
        application.Initialize();                                                                  \
        application.SetTitle(QString::fromUtf8(stampwell::version::ProductTitle));                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
