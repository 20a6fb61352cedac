/*
 * Passes text between the toolkit's UTF-16 strings and the system clipboard; every caller shares
 * one clipboard object, made on first use.
 */
#include "toolkit/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace toolkit {

void TClipboard::SetAsText(const String &text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

String TClipboard::AsText() const
{
    return QGuiApplication::clipboard()->text().toStdU16String();
}

TClipboard *Clipboard()
{
    static TClipboard clipboard;
    return &clipboard;
}

} // namespace toolkit
