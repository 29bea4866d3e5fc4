#pragma once
// Draws one prepared page: a white sheet and its texts, scaled from design
// pixels to the target rectangle. Used by the preview on screen and by printing.
#include <QRectF>

class QPainter;

namespace filbrac::report {

struct PreparedPages;

// `highlighted` is the index of a text to mark (a find match), or -1.
void drawPage(QPainter& painter, const PreparedPages& pages, int pageIndex, const QRectF& target, int highlighted = -1);

} // namespace filbrac::report
