// What the widget tests share: main() with the program's own application object instead
// of Qt Test's, so the tests see the same error display and event delivery as the
// program; and ways to answer the error box and modal windows.
#pragma once

#include "StampwellVersion.h"
#include "toolkit/Application.h"
#include "toolkit/qt/Dialogs.h"
#include "toolkit/qt/ExtCtrls.h"
#include "toolkit/qt/Forms.h"
#include "toolkit/qt/StdCtrls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMessageBox>
#include <QTest>
#include <utility>

// While it lives, answers every modal window the program shows (message boxes included)
// through the toolkit's hook, from inside the window's own loop.
class ModalAnswer {
public:
    explicit ModalAnswer(toolkit::TModalAnswer answer)
        : previous_(toolkit::SetModalAnswer(std::move(answer)))
    {
    }
    ~ModalAnswer() { toolkit::SetModalAnswer(std::move(previous_)); }
    ModalAnswer(const ModalAnswer &) = delete;
    ModalAnswer &operator=(const ModalAnswer &) = delete;

private:
    toolkit::TModalAnswer previous_;
};

// While it lives, answers the error box: records what it shows and presses its OK button.
struct AnsweredBox {
    ModalAnswer answer{[this](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY2(box, "a modal window other than the error box");
        shown = true;
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    }};
    bool shown = false;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
};

// The names of a window's notices (what a screen reader says without the focus moving).
inline QStringList NoticesOf(QWidget *window)
{
    QStringList names;
    for (QObject *child : window->children()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(child);
        if (accessible && accessible->role() == QAccessible::Notification &&
            accessible->parent() == QAccessible::queryAccessibleInterface(window))
            names.append(accessible->text(QAccessible::Name));
    }
    return names;
}

#define STAMPWELL_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        qputenv("QT_QPA_PLATFORM", "offscreen");                                                   \
        toolkit::TApplication application(argv[0]);                                                \
        application.Initialize();                                                                  \
        application.SetTitle(toolkit::FromUtf8(stampwell::version::ProductTitle));                 \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
