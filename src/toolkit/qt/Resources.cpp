#include "toolkit/qt/Resources.h"

#include "toolkit/ResourceTable.h"
#include "toolkit/qt/Screen.h"

#include <QGuiApplication>
#include <cstdio>

namespace toolkit {

namespace {

constexpr QByteArrayView DoubleSize("@2x");

const char *const *FindXpm(QByteArrayView name)
{
    for (const TResource &resource : ResourceTable())
        if (name == QByteArrayView(resource.Name))
            return resource.Xpm;
    return nullptr;
}

bool HighDensityScreen()
{
    return qGuiApp && qGuiApp->devicePixelRatio() > 1.0;
}

// The picture NAME, or its double-size variant on a screen that can show it.
QPixmap Picture(QByteArrayView name)
{
    if (HighDensityScreen()) {
        if (const char *const *xpm = FindXpm(name.toByteArray().append(DoubleSize))) {
            QPixmap picture(xpm);
            picture.setDevicePixelRatio(2.0);
            return picture;
        }
    }
    const char *const *xpm = FindXpm(name);
    return xpm ? QPixmap(xpm) : QPixmap();
}

} // namespace

QIcon LoadIcon(const char *name)
{
    // QIcon's own pixmap engine picks among the sizes added; no icon-engine plugin.
    const QByteArray group = QByteArray(name) + '-';
    QIcon icon;
    for (const TResource &resource : ResourceTable()) {
        const QByteArrayView entry(resource.Name);
        if (entry.startsWith(group) && !entry.endsWith(DoubleSize))
            icon.addPixmap(Picture(entry));
    }
    return icon;
}

QPixmap LoadPicture(const QString &name)
{
    return Picture(name.toLatin1());
}

HCURSOR LoadCursorA(const char *name)
{
    const char *const *xpm = FindXpm(name);
    if (!xpm)
        return nullptr;
    const QPixmap picture(xpm);
    // Qt reads the pixels of an XPM but not its hot spot: the values line is
    // "width height colours chars-per-pixel [hot-x hot-y]".
    int width, height, colours, charsPerPixel, hotX, hotY;
    if (std::sscanf(xpm[0], "%d %d %d %d %d %d", &width, &height, &colours, &charsPerPixel, &hotX,
                    &hotY) != 6)
        return std::make_shared<const TCursorPeer>(picture);
    return std::make_shared<const TCursorPeer>(picture, hotX, hotY);
}

} // namespace toolkit
