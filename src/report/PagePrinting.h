#pragma once
// Prints prepared pages on a printer set up by Qt's print dialog: the pages it
// selects (all, a from-to range, a list such as 1,3,5-12, or the current one),
// its copies, under the report's job title, each drawn at the printer's
// resolution at the same millimetre positions as on screen.
#include <QPageRanges>

#include <optional>
#include <vector>

class QPrinter;
class QString;

namespace filbrac::report {

struct PreparedPages;

// The page numbers (from 1) the printer's settings select, in printing order.
std::vector<int> selectedPages(const QPrinter& printer, int pageCount, int currentPage);

// Reads a page list as the report's print dialog takes it: pages and from-to
// ranges separated by ';' or ',' ("1;3;5-12", "1,3,5-12"), blanks allowed
// around each. Empty when malformed (an empty item, a range running
// backwards, a page 0, anything else).
std::optional<QPageRanges> parsePageList(const QString& text);

// Prints; raises an Error when the printer cannot be opened or, for a CUPS
// queue, when the queue is gone or refuses the job.
void printPages(QPrinter& printer, const PreparedPages& pages, int currentPage);

} // namespace filbrac::report
