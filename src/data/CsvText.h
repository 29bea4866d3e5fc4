#pragma once
// CSV text as French spreadsheets write and read it: ";" between cells,
// RFC 4180 double quotes around a cell that holds a separator, a quote or a
// line break (a quote inside doubled), records ended by CR LF, UTF-8 with a
// byte-order mark.
#include "Errors.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace filbrac::data {

// A CSV file that cannot be taken as it is, with the place of the fault:
// the file's line (from 1, counting the line breaks inside quoted cells) and
// the cell's column (from 1). The message begins with both.
class CsvError : public Error {
public:
    CsvError(int line, int column, const std::string& what);
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    int m_line;
    int m_column;
};

// "ligne L, colonne C": how messages name a place in a CSV file.
std::string csvPlace(int line, int column);

// One cell as read: its text in UTF-8, whether it stood in quotes, and the
// line where it starts.
struct CsvCell {
    std::string text;
    bool quoted = false;
    int line = 0;
};
using CsvRecord = std::vector<CsvCell>;

// Splits CSV bytes into records. The text is UTF-8 after a byte-order mark;
// without one it is UTF-8 when the whole text is valid UTF-8, and
// Windows-1252 otherwise (what older spreadsheets write). Line ends may be
// CR LF, LF or CR; empty lines are skipped; blanks are part of the cells.
// Raises CsvError for a quote left open, a character after a closing quote,
// a character below U+0020 other than tab and the line breaks (which no data
// file can hold), a UTF-16 byte-order mark (either order) and text that is
// not UTF-8 after a UTF-8 byte-order mark.
std::vector<CsvRecord> readCsv(std::string_view bytes);

// The byte-order mark that starts every CSV file written.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A text that a spreadsheet would run as a formula (starting with "=", "+",
// "-", "@", a tab or a carriage return) goes out behind an apostrophe, which
// Calc and Excel show as part of a text; so does such a text that already
// starts with apostrophes, so that taking one apostrophe off on the way in
// always gives the text back. Other texts, "'" alone or "'abc" among them,
// go as they are.
bool needsFormulaGuard(std::string_view text);
std::string withFormulaGuard(std::string_view text);
std::string withoutFormulaGuard(std::string_view text);

// Appends one record and its CR LF. A null cell (nullopt) is written as
// nothing; an empty text as "" so that it reads back as a text; a cell is
// quoted when it holds ";", a double quote or a line break, or starts with
// an apostrophe.
void appendCsvRecord(std::string& out, const std::vector<std::optional<std::string>>& cells);

} // namespace filbrac::data
