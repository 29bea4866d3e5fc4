#include "EtchedGroupBox.h"
#include "ShownChildrenAccessible.h"

#include <QPainter>

namespace filbrac::widgets {

EtchedGroupBox::EtchedGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
    // Qt's own group-box interface lists hidden children too, so a screen
    // reader would announce a control the user cannot see or reach.
    filbrac::widgets::installShownChildrenOnly();
}

void EtchedGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics metrics(font());
    const int top = metrics.height() / 2;
    const QRect frame = rect().adjusted(0, top, -1, -1);

    // Etched: a shadow line with a light line one pixel inside and below it.
    const QPalette& pal = palette();
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(pal.color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 0, 0));

    if (title().isEmpty())
        return;
    const QRect caption(8, 0, metrics.horizontalAdvance(title()), metrics.height());
    p.fillRect(caption, pal.color(backgroundRole()));
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, title());
}

} // namespace filbrac::widgets
