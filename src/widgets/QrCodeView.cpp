/*
 * Keeps the modules of one code and builds the picture anew at each paint: one pixel per module,
 * enlarged by the whole factor from modulePixels, then drawn in device pixels. No scaled image is
 * stored, so a new size or screen scale is taken up by the next paint.
 */
#include "QrCodeView.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace filbrac::widgets {

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole view itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void QrCodeView::setModules(QrModules modules)
{
    m_modules = std::move(modules);
    update();
}

int QrCodeView::modulePixels() const
{
    if (m_modules.size == 0)
        return 0;
    const int side = static_cast<int>(std::floor(std::min(width(), height()) * devicePixelRatioF()));
    // 117 modules make 125 with both margins: a side of 600 device pixels gives 4 each, 500 in
    // all. A view too small still gets 1, and the edges are cut off.
    return std::max(1, side / (m_modules.size + 2 * quietZone));
}

void QrCodeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int module = modulePixels();
    if (module == 0)
        return;
    const int modules = m_modules.size + 2 * quietZone;
    QImage image(modules, modules, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < m_modules.size; ++y) {
        uchar* line = image.scanLine(y + quietZone);
        for (int x = 0; x < m_modules.size; ++x)
            if (m_modules.at(x, y))
                line[x + quietZone] = 0;
    }
    // Drawn in device pixels, each module scaled by a whole number, at a
    // whole device pixel: no module is ever spread over two pixels.
    image = image.scaled(modules * module, modules * module, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const qreal ratio = devicePixelRatioF();
    const QPointF origin = painter.deviceTransform().map(QPointF(0, 0));
    // An origin at device pixel 10.5 rounds to 11, so the image shifts by 0.5.
    const QPointF snap(std::round(origin.x()) - origin.x(), std::round(origin.y()) - origin.y());
    const int deviceWidth = static_cast<int>(std::floor(width() * ratio));
    const int deviceHeight = static_cast<int>(std::floor(height() * ratio));
    const QPointF at((deviceWidth - image.width()) / 2 + snap.x(), (deviceHeight - image.height()) / 2 + snap.y());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Cancels the painter's device pixel ratio, so that the position and the image count in device
    // pixels.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.drawImage(at, image);
}

} // namespace filbrac::widgets
