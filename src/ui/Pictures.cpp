/*
 * Draws SVG resources into pixmaps at a logical size and screen scale, keeping each success in
 * Qt's application-wide pixmap cache, and builds the program's icon from such pixmaps at scale 1.
 */
#include "Pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

namespace filbrac::ui {

QPixmap renderPicture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    // Settled before the key is made, so a defaulted ratio and the same ratio given outright share
    // one cache entry.
    if (devicePixelRatio <= 0)
        devicePixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;

    const QString key = QStringLiteral("filbrac:%1:%2x%3@%4")
                            .arg(resource).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    QSvgRenderer renderer(resource);
    // A failed load is not cached: the next call tries again.
    if (!renderer.isValid())
        return {};
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, which would show wherever the drawing paints
    // nothing.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The renderer stretches the view box to these bounds, as the windows want.
        renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
    }
    pixmap = QPixmap::fromImage(std::move(image));
    // Set only now, so that the painter above worked in real pixels: 16x16 at ratio 2 is drawn as
    // 32x32 and shown as 16x16.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(renderPicture(trolleySmallPicture, {16, 16}, 1.0));
    for (const int side : {24, 32, 48, 64, 128, 256})
        icon.addPixmap(renderPicture(trolleyPicture, {side, side}, 1.0));
    return icon;
}

} // namespace filbrac::ui
