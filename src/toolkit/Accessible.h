// How the toolkit's windows and controls present themselves to screen readers (AT-SPI on
// Linux): the main window as a frame and a modal window as a dialog, buttons with their
// Alt+letter accelerators, a clickable label as a link, decorative panels as panels and rules
// a reader does not stop at.
#pragma once

#include <QString>

namespace toolkit {

// Lets Qt find the toolkit's accessible interfaces; the application object calls it.
void InstallAccessibleInterfaces();

// Tells screen readers where the focus is each time the program's link to them comes up. Qt
// connects to the accessibility bus a while after the program starts, once the bus has
// answered; a window that took the focus before then did so unheard, and a reader would say
// nothing until the focus moved again. The application object calls it.
void AnnounceTheFocusOnConnecting();

// Lets a screen reader say text now, without moving the focus or changing anything on
// screen: the active window's notice (an object only a reader sees) shows with text as its
// name, and a reader speaks a notice as it shows, as Orca does. Qt has no announcement of its
// own before 6.8, and a change of the focused control's description is no way round: Qt 6.4
// sends the changed object instead of the new text with that event, which Orca does not speak.
void Announce(const QString &text);

} // namespace toolkit
