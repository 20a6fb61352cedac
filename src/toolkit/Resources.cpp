/*
 * Finds the executable's artwork among the Qt resources under :/artwork by name and turns it into
 * icons, pictures and cursors.
 */
#include "toolkit/Resources.h"

#include <QFile>
#include <QRegularExpression>

namespace toolkit {

QIcon LoadIcon(const char *name)
{
    QIcon icon;
    // Only the sizes present are added; with none the icon is null.
    for (const int size : {16, 32, 48}) {
        const QString path =
            QStringLiteral(":/artwork/%1-%2.xpm").arg(QLatin1String(name)).arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

QPixmap LoadPicture(const char *name)
{
    return QPixmap(QStringLiteral(":/artwork/%1.xpm").arg(QLatin1String(name)));
}

HCURSOR LoadCursorA(const char *name)
{
    QFile file(QStringLiteral(":/artwork/%1.xpm").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    QPixmap picture;
    if (!picture.loadFromData(data, "XPM"))
        return nullptr;
    // Qt reads the pixels of an XPM but not its hot spot: the values line is
    // "width height colours chars-per-pixel [hot-x hot-y]".
    static const QRegularExpression values(
        QStringLiteral(R"xpm("\s*\d+\s+\d+\s+\d+\s+\d+\s+(\d+)\s+(\d+)\s*")xpm"));
    const QRegularExpressionMatch hotSpot = values.match(QString::fromLatin1(data));
    if (!hotSpot.hasMatch())
        return std::make_shared<const QCursor>(picture);
    return std::make_shared<const QCursor>(picture, hotSpot.captured(1).toInt(),
                                           hotSpot.captured(2).toInt());
}

} // namespace toolkit
