#pragma once
// A table's rows to and from CSV text (CsvText.h): a header row with the
// stored fields' names, then one record per row; texts as they are, numbers
// as plain numbers with a decimal comma, null as an empty cell.
#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

class TClientDataSet;

// The table's visible rows in the table's order, as a whole CSV file (with
// its byte-order mark). Numbers are written with the fewest digits that read
// back to the same double, never with an exponent; an empty text is written
// as "" so that it does not read back as null; a text a spreadsheet would
// run as a formula goes behind an apostrophe (withFormulaGuard). A text
// holding a control character (findUnwritableControl), which readCsv would
// refuse, raises CsvError with the line and column it would have had.
// Moves the table's cursor; the table must be open (closed-table error).
std::string tableToCsv(TClientDataSet& table);

// Adds each record of a CSV file to the table as a new row, by Append, field
// assignments and Post, so the rows enter its change history and its order as
// any new row does. The header names the columns: any of the table's stored
// fields, in any order, each once; a field without a column stays null. A
// cell reads as null when it is empty and unquoted; a quoted empty cell is an
// empty text, and null in a number field. Numbers take a decimal comma or a
// decimal point. A text keeps its blanks, leading and trailing, and loses
// the apostrophe an export put before a formula-like text. Every record is
// checked before the first Append: on any fault (CsvError: an unknown,
// calculated or repeated field name, a text longer than its field, a number
// that does not read, a currency without a 64-bit amount, a cell beyond the
// header's columns, or what readCsv refuses) the table is left as it was.
// Characters that Windows-1252 lacks are stored as "?", as in the data
// files; each cell where that happened is named in the returned notices.
struct CsvImport {
    int rows = 0;
    std::vector<std::string> notices;
};
CsvImport appendCsvRows(TClientDataSet& table, std::string_view csv);

} // namespace filbrac::data
