/*
 * Turns a table into CSV text and CSV records into new rows. Export walks the table from its first
 * row to the end, makes an optional text of each stored value and passes the row to
 * appendCsvRecord, counting output lines so that an error can name its place. Import works in two
 * passes: the header becomes a list of fields and each cell a checked value, and after the last
 * record has passed, the rows are appended, filled and posted. The two directions agree on the
 * stored fields, the decimal comma and the formula guard.
 */
#include "CsvTable.h"

#include "AnsiText.h"
#include "ClientDataSet.h"
#include "CsvText.h"
#include "NumberText.h"

#include <charconv>
#include <cstdio>
#include <cmath>
#include <optional>

namespace filbrac::data {

namespace {

constexpr char kDecimalComma = ',';

// The shortest fixed notation that reads back to the same double: what a
// spreadsheet takes as a plain number, without losing a digit.
std::string plainNumber(double value)
{
    // to_chars would spell an infinity or NaN in its own letters, so these go to formatGeneral.
    if (!std::isfinite(value))
        return formatGeneral(value, kDecimalComma);
    // Negative zero compares equal to 0 and lands here too; to_chars would write it as "-0".
    if (value == 0)
        return "0";
    // The smallest values need more room than the largest: 5e-324 takes "0." and 324 decimals, 326
    // characters before any sign.
    char buffer[400]; // the largest double has 309 integer digits
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    // to_chars writes a point whatever the locale, so 0.5 becomes "0,5" here.
    for (char& ch : text)
        if (ch == '.')
            ch = kDecimalComma;
    return text;
}

// Line breaks as readCsv counts them: CR LF, LF or CR.
int lineBreaks(std::string_view text)
{
    int count = 0;
    // A CR followed by LF is passed over and its LF counted, so "a\r\nb\r" gives 2.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++count;
    return count;
}

// Used for the export's header and for its cells, which keeps both in the same column order. The
// pointers belong to the table.
std::vector<TField*> storedFields(const TClientDataSet& table)
{
    std::vector<TField*> fields;
    for (TField* field : table.Fields())
        if (!field->Calculated())
            fields.push_back(field);
    return fields;
}

std::string fieldNames(const std::vector<TField*>& fields)
{
    std::string names;
    for (const TField* field : fields)
        names += (names.empty() ? "" : ", ") + field->FieldName();
    return names;
}

// Only spaces go. A tab stays in the name, where headerFields takes it as a sign of another
// separator.
std::string trimmedBlanks(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The header's field per column; nullptr for a column without a name, whose
// cells must all be empty.
std::vector<TField*> headerFields(const TClientDataSet& table, const CsvRecord& header)
{
    const std::vector<TField*> stored = storedFields(table);
    std::vector<TField*> columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const int column = static_cast<int>(i) + 1;
        const std::string name = trimmedBlanks(header[i].text);
        if (name.empty()) {
            // The empty slot keeps the index of a column equal to the index of its cells in each
            // record.
            columns.push_back(nullptr);
            continue;
        }
        TField* field = table.FindField(name);
        if (!field) {
            // Cells are split at semicolons only, so a header separated by commas arrives as one
            // cell such as "A,B" and fails the lookup whole.
            std::string hint;
            if (name.find_first_of(",\t") != std::string::npos)
                hint = " ; les cellules doivent \u00eatre s\u00e9par\u00e9es par des points-virgules";
            throw CsvError(header[i].line, column,
                           "'" + name + "' n'est pas un champ de la table " + table.Name() + " (" + fieldNames(stored)
                               + ")" + hint);
        }
        if (field->Calculated())
            throw CsvError(header[i].line, column,
                           "le champ '" + name + "' est calcul\u00e9 et ne s'importe pas");
        // Compares the fields found rather than the names typed. A repeated field would otherwise
        // be assigned twice in each row, the later column replacing the earlier. Unnamed columns
        // are null and never match.
        for (std::size_t j = 0; j < columns.size(); ++j)
            if (columns[j] == field)
                throw CsvError(header[i].line, column,
                               "le champ '" + name + "' figure d\u00e9j\u00e0 en colonne " + std::to_string(j + 1));
        columns.push_back(field);
    }
    return columns;
}

// The comma is tried first, so a text that both readings accept takes the comma's value.
std::optional<double> readNumber(const std::string& text)
{
    if (auto number = parseFieldNumber(text, kDecimalComma))
        return number;
    return parseFieldNumber(text, '.');
}

// A checked value waiting for the second pass of appendCsvRows; the field belongs to the table.
struct Assignment {
    TField* field;
    Value value;
};

// The cell's value for its field, or CsvError naming the cell.
Value cellValue(const CsvCell& cell, const TField& field, int column, std::vector<std::string>& notices)
{
    if (cell.text.empty() && (!cell.quoted || field.Kind() != FieldKind::String))
        return Value{};
    // Numbers bypass the formula guard in both directions: the export writes -3,5 without an
    // apostrophe, and none is taken off here.
    if (field.Kind() != FieldKind::String) {
        if (const auto number = readNumber(cell.text)) {
            // The limit in the message is the largest signed 64-bit integer, 9223372036854775807,
            // counted in ten-thousandths.
            if (field.Kind() == FieldKind::Currency && !currencyAmount(*number))
                throw CsvError(cell.line, column,
                               "'" + cell.text + "' d\u00e9passe les montants que le champ '" + field.FieldName()
                                   + "' peut tenir (\u00b1922337203685477,5807)");
            return *number;
        }
        // The field's own number error, with its wording.
        try {
            (void)field.valueFromText(cell.text);
        } catch (const Error& e) {
            throw CsvError(cell.line, column, e.what());
        }
        // Reached when valueFromText accepts a text that readNumber refused: its value is dropped
        // and the cell is still an error.
        throw CsvError(cell.line, column, "'" + cell.text + "' n'est pas un nombre");
    }
    // The apostrophe comes off before the length is measured, so it doesn't count against the
    // field's size.
    const std::string text = withoutFormulaGuard(cell.text);
    std::string ansi = utf8ToAnsi(text);
    // The length is that of the Windows-1252 bytes: "été" is 5 bytes in UTF-8 but fits a size of
    // 3. A size of 0 sets no limit.
    if (field.Size() > 0 && ansi.size() > static_cast<std::size_t>(field.Size()))
        throw CsvError(cell.line, column,
                       "texte de " + std::to_string(ansi.size()) + " caract\u00e8res, plus long que les "
                           + std::to_string(field.Size()) + " du champ '" + field.FieldName() + "'");
    // Converting back shows whether a character was replaced. A "?" typed as such comes back
    // unchanged and gives no notice.
    if (ansiToUtf8(ansi) != text)
        notices.push_back(csvPlace(cell.line, column)
                          + " : caract\u00e8re absent de la page de code Windows-1252, remplac\u00e9 par \u00ab ? \u00bb");
    return ansi;
}

} // namespace

// When a text is refused, the exception leaves the cursor on the row that holds it.
std::string tableToCsv(TClientDataSet& table)
{
    const std::vector<TField*> fields = storedFields(table);
    std::string out(kUtf8Bom);
    // Reused for each row. The optional keeps a null apart from an empty text, which
    // appendCsvRecord writes differently.
    std::vector<std::optional<std::string>> cells;
    for (const TField* field : fields)
        cells.emplace_back(field->FieldName());
    appendCsvRecord(out, cells);
    int line = 2;
    table.First();
    while (!table.Eof()) {
        cells.clear();
        for (const TField* field : fields) {
            const Value v = field->value();
            if (const double* d = std::get_if<double>(&v)) {
                cells.emplace_back(plainNumber(*d));
            } else if (std::holds_alternative<std::string>(v)) {
                // The variant decides only the kind of cell; the text itself comes from AsString.
                cells.emplace_back(withFormulaGuard(field->AsString()));
                // What readCsv refuses is not written, so that every export reads back.
                if (const std::size_t at = findUnwritableControl(*cells.back()); at != std::string::npos) {
                    char code[8];
                    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>((*cells.back())[at]));
                    // The cell is already in the list, so its size is the column counted from 1.
                    // The line is the row's first line plus the breaks before the character,
                    // including those inside this cell.
                    throw CsvError(line + lineBreaks(cells.back()->substr(0, at)), static_cast<int>(cells.size()),
                                   std::string("caract\u00e8re de contr\u00f4le ") + code + " dans le texte du champ '"
                                       + field->FieldName() + "', qu'un fichier CSV ne peut pas reprendre");
                }
            } else {
                cells.emplace_back(std::nullopt);
            }
        }
        const std::size_t start = out.size();
        appendCsvRecord(out, cells);
        // Counts what was just written, the final CR LF included: a row with one line break inside
        // a cell advances the line by 2.
        line += lineBreaks(std::string_view(out).substr(start));
        table.Next();
    }
    return out;
}

CsvImport appendCsvRows(TClientDataSet& table, std::string_view csv)
{
    const std::vector<CsvRecord> records = readCsv(csv);
    // readCsv skips empty lines, so a file made only of line breaks ends here too.
    if (records.empty())
        throw CsvError(1, 1, "fichier vide : la premi\u00e8re ligne doit nommer les champs");
    const std::vector<TField*> columns = headerFields(table, records.front());

    CsvImport result;
    std::vector<std::vector<Assignment>> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        std::vector<Assignment> row;
        const CsvRecord& record = records[r];
        for (std::size_t i = 0; i < record.size(); ++i) {
            const int column = static_cast<int>(i) + 1;
            // A cell past the header is treated like one in an unnamed column: trailing separators
            // pass, while a quoted empty cell counts as a value and is refused.
            TField* field = i < columns.size() ? columns[i] : nullptr;
            if (!field) {
                if (record[i].text.empty() && !record[i].quoted)
                    continue;
                throw CsvError(record[i].line, column,
                               i < columns.size() ? "valeur dans une colonne sans nom de champ dans l'en-t\u00eate"
                                                  : "valeur au-del\u00e0 de la derni\u00e8re colonne de l'en-t\u00eate");
            }
            Value value = cellValue(record[i], *field, column, result.notices);
            // A null makes no assignment, so an empty cell and a cell missing from a short record
            // have the same effect.
            if (!isNull(value))
                row.push_back({field, std::move(value)});
        }
        // A record without assignments still counts: a line such as ";;" adds a row.
        rows.push_back(std::move(row));
    }

    // Nothing above writes to the table. Checks that can refuse a cell belong before this loop, or
    // earlier rows would already be posted when one fails.
    for (std::vector<Assignment>& row : rows) {
        table.Append();
        for (Assignment& a : row) {
            // A text keeps its blanks, trailing ones included: a field's
            // assignment would drop those.
            if (std::string* text = std::get_if<std::string>(&a.value))
                a.field->setStoredText(std::move(*text));
            else
                a.field->setValue(std::move(a.value));
        }
        table.Post();
        // Counted after Post has returned, so a row whose Post throws is not included.
        ++result.rows;
    }
    return result;
}

} // namespace filbrac::data
