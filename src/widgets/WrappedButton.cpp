/*
 * Paints a push button in two passes: the style draws it without a caption, then the caption is
 * drawn word-wrapped on top.
 */
#include "WrappedButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace filbrac::widgets {

WrappedButton::WrappedButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void WrappedButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Kept aside before clearing, or the style would draw it unwrapped beneath the second pass.
    const QString caption = option.text;
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
    p.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(), caption, QPalette::ButtonText);
}

} // namespace filbrac::widgets
