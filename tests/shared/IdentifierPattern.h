// The registry form of a fresh identifier as the program writes it: braces, upper-case
// hexadecimal digits, version 4 and variant 10. Shared by every suite that reads one back.
#pragma once

#include <QString>

inline const QString IdentifierPattern =
    QStringLiteral(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
