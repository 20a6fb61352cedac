// The written forms of a fresh identifier as regular expressions. Shared by every suite that
// reads one back.
#pragma once

#include <QString>

enum class HexCase { Upper, Lower };

// The 36-character plain form "xxxxxxxx-xxxx-Vxxx-Nxxx-xxxxxxxxxxxx" of an identifier of the
// given version (V) and variant 10 (N is 8, 9, A or B), its hex digits in one case.
inline QString PlainIdentifierPattern(QChar version, HexCase hexCase)
{
    const bool upper = hexCase == HexCase::Upper;
    return QStringLiteral("%1{8}-%1{4}-%2%1{3}-%3%1{3}-%1{12}")
        .arg(upper ? QStringLiteral("[0-9A-F]") : QStringLiteral("[0-9a-f]"), QString(version),
             upper ? QStringLiteral("[89AB]") : QStringLiteral("[89ab]"));
}

// The registry form as the window writes it: braces, upper-case hex digits, version 4.
inline const QString IdentifierPattern =
    QStringLiteral("\\{") + PlainIdentifierPattern(u'4', HexCase::Upper) + QStringLiteral("\\}");
