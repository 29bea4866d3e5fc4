#include "PictureLabel.h"

#include "Pictures.h"

#include <QEvent>
#include <QGuiApplication>

namespace filbrac::widgets {

namespace {

// Until the picture is drawn the label holds a transparent pixmap of the
// picture's size, so that its size hints and its pixmap's size, ratio and
// alpha channel are already those of the picture.
QPixmap transparentPixmap(QSize size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

PictureLabel::PictureLabel(const QString& picture, QSize size, QWidget* parent)
    : QLabel(parent), m_picture(picture), m_size(size)
{
    // A picture drawn ahead is read at once: that costs less than filling a
    // placeholder, which the first paint would replace anyway.
    if (filbrac::widgets::isDrawnAhead(picture, size))
        ensureDrawn();
    else if (!size.isEmpty())
        setPixmap(transparentPixmap(size));
}

void PictureLabel::ensureDrawn()
{
    if (m_drawn)
        return;
    m_drawn = true;
    setPixmap(filbrac::widgets::renderPicture(m_picture, m_size));
}

bool PictureLabel::event(QEvent* event)
{
    // Shown comes before the first paint, so the picture is ready for it.
    if (event->type() == QEvent::Show)
        ensureDrawn();
    return QLabel::event(event);
}

void PictureLabel::paintEvent(QPaintEvent* event)
{
    // A hidden window can still be painted into an image (QWidget::grab).
    ensureDrawn();
    QLabel::paintEvent(event);
}

} // namespace filbrac::widgets
