// How the toolkit's windows and controls present themselves to screen readers (AT-SPI on
// Linux): the main window as a frame and a modal window as a dialog, buttons with their
// Alt+letter accelerators, a clickable label as a link, decorative panels as panels and rules
// a reader does not stop at.
#pragma once

#include <QString>

namespace toolkit {

// Lets Qt find the toolkit's accessible interfaces; the application object calls it.
void InstallAccessibleInterfaces();

// Lets a screen reader say text now. Qt has no announcement of its own before 6.8; a reader
// speaks a change of the focused control's accessible description, so text becomes that
// description until the focus moves on, when the control gets its own back. (Qt 6.4's AT-SPI
// bridge sends the changed object instead of the new text with that event; a reader that
// speaks the event's text, as Orca 43 does, stays silent there until Qt is newer.)
void Announce(const QString &text);

} // namespace toolkit
