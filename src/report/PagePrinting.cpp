#include "PagePrinting.h"

#include "Errors.h"

#include "PagePainter.h"
#include "PreparedPages.h"
#include "PrintQueue.h"
#include "ReportTexts.h"

#include <QPageRanges>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>

namespace filbrac::report {

std::vector<int> selectedPages(const QPrinter& printer, int pageCount, int currentPage)
{
    std::vector<int> chosen;
    auto add = [&](int from, int to) {
        for (int p = std::max(from, 1); p <= std::min(to, pageCount); ++p)
            chosen.push_back(p);
    };
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        add(currentPage, currentPage);
        break;
    case QPrinter::PageRange:
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            add(range.from, range.to);
        break;
    default:
        add(1, pageCount);
    }
    return chosen;
}

std::optional<QPageRanges> parsePageList(const QString& text)
{
    static const QRegularExpression item(QStringLiteral(R"(^\s*(\d{1,9})\s*(?:-\s*(\d{1,9})\s*)?$)"));
    QPageRanges ranges;
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QRegularExpressionMatch m = item.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        const int from = m.captured(1).toInt();
        const int to = m.hasCaptured(2) ? m.captured(2).toInt() : from;
        if (from < 1 || to < from)
            return std::nullopt;
        ranges.addRange(from, to);
    }
    return ranges;
}

void printPages(QPrinter& printer, const PreparedPages& pages, int currentPage)
{
    const std::vector<int> chosen = selectedPages(printer, pages.pageCount(), currentPage);
    if (chosen.empty())
        return;   // a range outside the report prints nothing
    printer.setDocName(pages.jobTitle);
    printer.setPageSize(QPageSize(pages.paperMillimetres, QPageSize::Millimeter));
    printer.setPageOrientation(pages.orientation);
    printer.setFullPage(true);   // positions are measured from the paper's corner, not the printable area

    // Copies the printer cannot make itself are printed here.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    std::vector<int> sequence;
    if (collate) {
        for (int c = 0; c < copies; ++c)
            sequence.insert(sequence.end(), chosen.begin(), chosen.end());
    } else {
        for (int p : chosen)
            sequence.insert(sequence.end(), std::size_t(copies), p);
    }

    // A queue removed or set to refuse jobs while the dialog was open: Qt
    // would hand it the pages all the same and report nothing.
    const bool toQueue = printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
    if (toQueue)
        checkQueueTakesJobs(printer.printerName());

    QPainter painter;
    if (!painter.begin(&printer))
        throw filbrac::data::Error(reportTexts().printFailed.toStdString());
    const double scale = printer.resolution() / designPixelsPerInch;
    const QRectF sheet(0, 0, pages.designSize.width() * scale, pages.designSize.height() * scale);
    bool first = true;
    for (int p : sequence) {
        if (!first && !printer.newPage())
            throw filbrac::data::Error(reportTexts().printFailed.toStdString());
        first = false;
        drawPage(painter, pages, p - 1, sheet);
    }
    if (!painter.end())
        throw filbrac::data::Error(reportTexts().printFailed.toStdString());
    // Ending the painter is where Qt hands the job to CUPS, ignoring the answer.
    if (toQueue)
        checkJobHandedOver(printer.printerName());
}

} // namespace filbrac::report
