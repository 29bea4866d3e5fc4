#pragma once
// Prints prepared pages on a printer set up by Qt's print dialog: the pages it
// selects (all, a from-to range, a list such as 1,3,5-12, or the current one),
// its copies, under the report's job title, each drawn at the printer's
// resolution at the same millimetre positions as on screen.
#include <vector>

class QPrinter;

namespace filbrac::report {

struct PreparedPages;

// The page numbers (from 1) the printer's settings select, in printing order.
std::vector<int> selectedPages(const QPrinter& printer, int pageCount, int currentPage);

// Prints; raises an Error when the printer cannot be opened.
void printPages(QPrinter& printer, const PreparedPages& pages, int currentPage);

} // namespace filbrac::report
