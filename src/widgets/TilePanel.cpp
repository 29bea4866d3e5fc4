#include "TilePanel.h"

#include <QPainter>

namespace filbrac::widgets {

TilePanel::TilePanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::NoFrame);
    setContentsMargins(frameSize, frameSize, frameSize, frameSize);
}

void TilePanel::setFillColor(std::optional<QColor> color)
{
    m_fill = color;
    update();
}

void TilePanel::place(QWidget* child, const QRect& client)
{
    child->setParent(this);
    child->setGeometry(client.translated(frameSize, frameSize));
}

void TilePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect outer = rect();
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (m_fill)
        p.fillRect(outer.adjusted(frameSize, frameSize, -frameSize, -frameSize), *m_fill);

    // One-pixel line: `topLeft` colour on the top and left edges, `bottomRight` on the others.
    // Filled as pixel-wide rectangles, not drawn as lines: at a fractional
    // scale a line's pixels may fall where a child's background is filled
    // after it (the right and bottom edges beside a grid), a rectangle's
    // never do, since both round the same way.
    auto line = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    line(outer, pal.color(QPalette::Dark), pal.color(QPalette::Light));   // sunken
    line(inner, pal.color(QPalette::Light), pal.color(QPalette::Dark));   // raised
}

} // namespace filbrac::widgets
