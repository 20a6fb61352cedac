#include "toolkit/Resources.h"

#include <QFile>

namespace toolkit {

QIcon LoadIcon(const char *name)
{
    QIcon icon;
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

} // namespace toolkit
