/*
 * Paints one page by mapping design pixels onto the target rectangle, so the texts can be drawn at
 * their stored positions; the painter's state is put back afterwards.
 */
#include "PagePainter.h"

#include "PreparedPages.h"

#include <QFontMetricsF>
#include <QPainter>

namespace filbrac::report {

void drawPage(QPainter& painter, const PreparedPages& pages, int pageIndex, const QRectF& target, int highlighted)
{
    painter.save();
    painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    // Comes after the translation, so the target's corner is not scaled itself. A target 397 wide
    // for a 794-pixel page gives a factor of 0.5.
    painter.scale(target.width() / pages.designSize.width(), target.height() / pages.designSize.height());
    painter.setFont(pages.font);
    painter.setPen(Qt::black);

    const auto& texts = pages.pages.at(std::size_t(pageIndex)).texts;
    const QFontMetricsF metrics(pages.font, painter.device());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    for (int i = 0; i < int(texts.size()); ++i) {
        const DrawnText& t = texts[std::size_t(i)];
        // The box grows with its text (a pixel size does not depend on the device's resolution).
        const QRectF box(t.at, QSizeF(metrics.horizontalAdvance(t.text) + 1.0, 16.0));
        // Filled before the text is drawn, so the mark lies behind the letters.
        if (i == highlighted)
            painter.fillRect(box.adjusted(-1, 0, 1, 0), QColor(255, 230, 0));
        painter.drawText(box, flags, t.text);
    }
    painter.restore();
}

} // namespace filbrac::report
