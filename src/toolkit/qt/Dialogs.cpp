#include "toolkit/qt/Dialogs.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace toolkit {

namespace {

TModalAnswer modalAnswer;

} // namespace

int ExecModal(QWidget *window, const std::function<int()> &run)
{
    if (modalAnswer) {
        // Posted now, delivered by the window's own loop once run has shown it.
        QTimer::singleShot(0, window, [window, answer = modalAnswer] { answer(window); });
    }
    return run();
}

TModalAnswer SetModalAnswer(TModalAnswer answer)
{
    return std::exchange(modalAnswer, std::move(answer));
}

} // namespace toolkit
