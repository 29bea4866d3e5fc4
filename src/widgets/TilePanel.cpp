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
    auto line = [&p](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    line(outer, pal.color(QPalette::Dark), pal.color(QPalette::Light));   // sunken
    line(inner, pal.color(QPalette::Light), pal.color(QPalette::Dark));   // raised
}

} // namespace filbrac::widgets
