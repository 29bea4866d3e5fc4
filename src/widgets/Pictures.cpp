#include "Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>

namespace filbrac::widgets {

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

    QImage image;
    if (devicePixelRatio == 1.0)
        image = readDrawnPicture(drawnPicturePath(resource, size), size);
    if (image.isNull())
        image = drawPicture(resource, size * devicePixelRatio);
    if (image.isNull())
        return {};
    pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QImage drawPicture(const QString& resource, QSize pixels)
{
    if (pixels.isEmpty())
        return {};
    // Through Qt's SVG image plugin, which loads the SVG library at the first
    // drawing: at start-up every picture is read drawn ahead, and the library
    // would only cost the first paint its loading. The view box is stretched
    // to the size, as the windows want. Parsed for each drawing rather than
    // kept: a parsed picture holds its paths, several hundred kilobytes for
    // the trolley, while each size is drawn once and then found in the pixmap cache.
    QImageReader reader(resource, "svg");
    reader.setScaledSize(pixels);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QString drawnPicturePath(const QString& resource, QSize size)
{
    const QString name = QFileInfo(resource).completeBaseName();
    return QStringLiteral(":/filbrac/drawn/%1-%2x%3.rgba").arg(name).arg(size.width()).arg(size.height());
}

bool isDrawnAhead(const QString& resource, QSize size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return ratio == 1.0 && QResource(drawnPicturePath(resource, size)).isValid();
}

QImage readDrawnPicture(const QString& path, QSize size)
{
    // Stored uncompressed, the pixels are read in place, without a copy.
    const QByteArray bytes = QResource(path).uncompressedData();
    const qsizetype rowBytes = qsizetype(size.width()) * 4;
    if (size.isEmpty() || bytes.size() != rowBytes * size.height())
        return {};
    // Byte order fixed whatever the machine's; the converted copy owns its pixels.
    const QImage pixels(reinterpret_cast<const uchar*>(bytes.constData()), size.width(), size.height(), rowBytes,
                        QImage::Format_RGBA8888_Premultiplied);
    return pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// Draws the picture on first use: most buttons are built at start-up in
// windows that stay hidden, and their pictures would hold up the main
// window's first paint. Every request goes to the icon of the drawn pixmap,
// so the states (disabled, active) look as they would with that icon.
class DeferredPictureEngine : public QIconEngine {
public:
    DeferredPictureEngine(const QString& resource, QSize size) : m_resource(resource), m_size(size) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().pixmap(size, 1.0, mode, state);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return drawn().availableSizes(mode, state);
    }
    void virtual_hook(int id, void* data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto& arg = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            const qreal scale = arg.scale > 0 ? arg.scale : 1.0;
            arg.pixmap = drawn().pixmap(arg.size / scale, scale, arg.mode, arg.state);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }
    QIconEngine* clone() const override { return new DeferredPictureEngine(*this); }
    QString key() const override { return QStringLiteral("filbrac-picture"); }

private:
    const QIcon& drawn()
    {
        if (!m_drawn) {
            m_icon = QIcon(renderPicture(m_resource, m_size));
            m_drawn = true;
        }
        return m_icon;
    }

    QString m_resource;
    QSize m_size;
    QIcon m_icon;
    bool m_drawn = false;
};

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

QIcon pictureIcon(const QString& resource, QSize size)
{
    return QIcon(new DeferredPictureEngine(resource, size));
}

QIcon programIcon()
{
    if (!QFile::exists(trolleyPicture))
        return {};
    return QIcon(new TrolleyIconEngine);
}

} // namespace filbrac::widgets
