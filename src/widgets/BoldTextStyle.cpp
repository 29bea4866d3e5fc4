#include "BoldTextStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace filbrac::widgets {

namespace {

// The ink of a sample drawn in `font`, upright: the sum of the coverage of
// every pixel.
qint64 inkOf(QFont font)
{
    font.setItalic(false);
    const QString sample = QStringLiteral("Hlo");
    QImage image(160, 64, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, sample);
    painter.end();
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - line[x];
    }
    return ink;
}

// The ratio of bold to regular ink hardly changes with the size, so the
// sample is drawn at the text's own size (kept where strokes still show and
// the sample fits): the faces that text needs anyway serve, and no face is
// loaded for the measure alone, which cost the first paint a few milliseconds.
QFont sampleFont(const QFont& font)
{
    QFont sample(font);
    sample.setPixelSize(std::clamp(QFontInfo(font).pixelSize(), 11, 48));
    return sample;
}

} // namespace

bool needsSyntheticBold(const QFont& font)
{
    if (!font.bold())
        return false;
    static QHash<QString, bool> measured;
    const QString family = font.family();
    auto found = measured.constFind(family);
    if (found != measured.constEnd())
        return *found;
    QFont regular = sampleFont(font);
    regular.setWeight(QFont::Normal);
    QFont bold = sampleFont(font);
    bold.setWeight(QFont::Bold);
    // A real bold face lays down a third or more ink than the regular one.
    const bool thin = inkOf(bold) * 10 < inkOf(regular) * 12;
    measured.insert(family, thin);
    return thin;
}

BoldTextStyle::BoldTextStyle() = default;

void BoldTextStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                 bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    if (!text.isEmpty() && needsSyntheticBold(painter->font()))
        QProxyStyle::drawItemText(painter, rect.translated(1, 0), flags, palette, enabled, text, textRole);
}

void useBoldTextStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!qobject_cast<BoldTextStyle*>(QApplication::style()))
        QApplication::setStyle(new BoldTextStyle);
}

} // namespace filbrac::widgets
