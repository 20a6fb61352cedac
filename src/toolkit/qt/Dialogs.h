// Modal showing: every message box and modal window of the program runs its loop through
// ExecModal, the one place where a test answers it in place of a user (as KeePassXC's
// MessageBox::setNextAnswer does), instead of watching for windows to appear.
#pragma once

#include <functional>

class QWidget;

namespace toolkit {

// What a test does with a modal window once it is shown and its loop runs: press its
// buttons or keys, read it, close it. It must end the window's showing.
using TModalAnswer = std::function<void(QWidget *window)>;

// Runs the modal loop of window (run shows the window and returns once it has ended) and
// returns what run returns. With an answer set, the answer is called with window from
// inside that loop.
int ExecModal(QWidget *window, const std::function<int()> &run);

// Tests only: answers every modal window from now on; an empty answer leaves them to the
// user again. Returns the answer it replaces.
TModalAnswer SetModalAnswer(TModalAnswer answer);

} // namespace toolkit
