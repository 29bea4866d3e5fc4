#include "Pictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <memory>

namespace filbrac::ui {

namespace {

// Each picture is parsed once; the windows and the icon draw it at several sizes.
QSvgRenderer* rendererFor(const QString& resource)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(resource);
    if (it == renderers.end()) {
        auto renderer = std::make_shared<QSvgRenderer>(resource);
        it = renderers.insert(resource, renderer->isValid() ? renderer : nullptr);
    }
    return it->get();
}

} // namespace

QPixmap renderPicture(const QString& resource, QSize size, qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    if (devicePixelRatio <= 0)
        devicePixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;

    const QString key = QStringLiteral("filbrac:%1:%2x%3@%4")
                            .arg(resource).arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;

    QSvgRenderer* renderer = rendererFor(resource);
    if (!renderer)
        return {};
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        // The renderer stretches the view box to these bounds, as the windows want.
        renderer->render(&painter, QRectF(QPointF(0, 0), image.size()));
    }
    pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

namespace {

// Renders the trolley only at the sizes the desktop asks for: drawing every
// size up front cost the start-up several milliseconds.
class TrolleyIconEngine : public QIconEngine {
    static constexpr int kMasterSide = 256;

public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        (void)mode;
        (void)state;
        const int side = qMin(size.width(), size.height());
        // The full picture blurs at 16 px; a simplified one is drawn for it.
        if (side <= 16)
            return renderPicture(trolleySmallPicture, {side, side}, 1.0);
        // The desktop asks for every size at once when the window first shows:
        // one large drawing scaled down costs a fraction of drawing each size.
        const QPixmap master = renderPicture(trolleyPicture, {kMasterSide, kMasterSide}, 1.0);
        if (side >= kMasterSide)
            return side == kMasterSide ? master : renderPicture(trolleyPicture, {side, side}, 1.0);
        return master.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    }
    QIconEngine* clone() const override { return new TrolleyIconEngine; }
    QString key() const override { return QStringLiteral("filbrac-trolley"); }
};

} // namespace

QIcon programIcon()
{
    if (!QFile::exists(trolleyPicture))
        return {};
    return QIcon(new TrolleyIconEngine);
}

} // namespace filbrac::ui
