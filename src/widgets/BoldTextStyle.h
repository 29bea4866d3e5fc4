#pragma once
// The program's widget style: the platform's own, except that bold text is
// drawn bold even where the font's bold face is not. Some bold faces (the
// Tahoma of Debian's fonts-wine among them) have the regular face's strokes on
// wider spacing, so bold labels, titles and totals would read as regular; in
// such a family bold text gets a second pass one pixel to the right, as the
// system draws a bold face it does not have. Families whose bold face is
// really heavier are drawn untouched.
#include <QProxyStyle>

class QFont;

namespace filbrac::widgets {

class BoldTextStyle : public QProxyStyle {
    Q_OBJECT
public:
    BoldTextStyle();

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

// True when `font` asks for bold and its family's bold face draws no heavier
// than its regular face (measured once per family).
bool needsSyntheticBold(const QFont& font);

// Makes BoldTextStyle the application's style, once; later calls do nothing.
void useBoldTextStyle();

} // namespace filbrac::widgets
