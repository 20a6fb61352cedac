// The memo's "Copy Identifier As" submenu: the identifier on a line of the memo, in any of
// its written forms, copied in another, so that the memo doubles as a converter.
#pragma once

#include "toolkit/Classes.h"
#include "toolkit/Menus.h"

#include <optional>

// Adds the submenu to menu for the identifier that line holds (in any written form, either
// case, blanks around it); disabled when the line holds anything else. Choosing a form puts
// the identifier in that form on the clipboard and changes nothing else.
void AddCopyIdentifierAs(toolkit::TMenuItem *menu, const toolkit::String &line);

// The identifier line holds, as it is written there, without what surrounds it in code
// (blanks, quotes, the comma or semicolon of a list; a DEFINE_GUID keeps its own semicolon),
// where identifiers::ReadOneGuid finds it; nullopt when the line holds anything else.
std::optional<toolkit::String> IdentifierOnLine(const toolkit::String &line);

// Puts identifier on the clipboard and lets a screen reader say that it was copied.
void CopyIdentifier(const toolkit::String &identifier);
