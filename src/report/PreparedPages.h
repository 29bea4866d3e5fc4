#pragma once
// The result of preparing a report: its pages, each a list of texts at
// design-pixel positions, with the paper, the font and the print job's title.
// The preview and the printer both draw from this one list, so screen and
// paper agree.
#include <QFont>
#include <QPageLayout>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <vector>

namespace filbrac::report {

// Design pixels are 1/96 inch.
inline constexpr double designPixelsPerInch = 96.0;

struct DrawnText {
    QPoint at;       // top-left of the text box, in design pixels from the page's top-left corner
    QString text;    // drawn left-aligned on one line, never cut
};

struct PreparedPage {
    std::vector<DrawnText> texts;
};

struct PreparedPages {
    QSizeF paperMillimetres{210.0, 297.0};
    QSize designSize{794, 1123};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QFont font;
    QString jobTitle;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
};

// The report font: Arial (Liberation Sans where Arial is missing), regular, black.
QFont reportFont(int pixelSize);

} // namespace filbrac::report
