/*
 * Reads CSV bytes into records of UTF-8 cells and writes records back as text. readCsv settles the
 * byte-order mark, has Splitter cut the raw bytes, then checks or converts the encoding cell by
 * cell. Splitter is a cursor whose position and line number move together: records calls record,
 * which calls cell, and each leaves the cursor where the next one starts. On the way out, the
 * caller applies the formula guard to a text before appendCsvRecord decides on its quotes.
 */
#include "CsvText.h"

#include "AnsiText.h"

#include <cstdio>

namespace filbrac::data {

namespace {

constexpr char kSeparator = ';';
constexpr char kQuote = '"';

// Splits the bytes into records without looking at their encoding: the
// separator, the quote and the line breaks are ASCII, which no byte of a
// multi-byte UTF-8 character or of a Windows-1252 text can be mistaken for.
class Splitter {
public:
    // Keeps a view, not a copy: the bytes must outlive the splitter.
    explicit Splitter(std::string_view bytes) : m_bytes(bytes) {}

    std::vector<CsvRecord> records()
    {
        std::vector<CsvRecord> result;
        while (m_pos < m_bytes.size()) {
            // The cursor is at the start of a line here, so a line break means an empty line. The
            // break that ends the last record leaves nothing to read and adds no record.
            if (atLineEnd()) {
                skipLineEnd();
                continue;
            }
            result.push_back(record());
        }
        return result;
    }

private:
    // Reads the current byte, so callers first check that the cursor is before the end.
    bool atLineEnd() const { return m_bytes[m_pos] == '\r' || m_bytes[m_pos] == '\n'; }

    // One line break: CR LF, LF or CR.
    void skipLineEnd()
    {
        // Expects the cursor on a line break. CR LF moves two bytes but counts as one line.
        if (m_bytes[m_pos] == '\r' && m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    CsvRecord record()
    {
        CsvRecord cells;
        for (;;) {
            // A separator is always followed by another cell, even an empty one: "a;" gives two
            // cells.
            cells.push_back(cell(static_cast<int>(cells.size()) + 1));
            if (m_pos >= m_bytes.size())
                return cells;
            if (m_bytes[m_pos] == kSeparator) {
                ++m_pos;
                continue;
            }
            // cell stops only at a separator, a line break or the end, so a line break is what
            // remains here.
            skipLineEnd();
            return cells;
        }
    }

    CsvCell cell(int column)
    {
        CsvCell c;
        // Taken before the text is read, since line breaks inside quotes move m_line on.
        c.line = m_line;
        // A quote opens a quoted cell only as its first byte. In ab"c, or after a leading blank,
        // it is plain text.
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == kQuote) {
            c.quoted = true;
            ++m_pos;
            for (;;) {
                // Names the line where the quote opened; the cursor is by now at the end of the
                // file.
                if (m_pos >= m_bytes.size())
                    throw CsvError(c.line, column, "guillemet ouvrant sans guillemet fermant");
                const char ch = m_bytes[m_pos];
                if (ch == kQuote) {
                    // A doubled quote stands for one: "a""b" reads as a"b. A single one closes the
                    // cell.
                    if (m_pos + 1 < m_bytes.size() && m_bytes[m_pos + 1] == kQuote) {
                        c.text += kQuote;
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                if (ch == '\r' || ch == '\n') {
                    // The line break is part of the text, as it was written.
                    const std::size_t start = m_pos;
                    // Using skipLineEnd inside quotes too keeps the line number right for later
                    // errors.
                    skipLineEnd();
                    c.text.append(m_bytes.substr(start, m_pos - start));
                    continue;
                }
                checkCharacter(ch, column);
                c.text += ch;
                ++m_pos;
            }
            if (m_pos < m_bytes.size() && m_bytes[m_pos] != kSeparator && !atLineEnd()) {
                const char ch = m_bytes[m_pos];
                // Uses the current line, as the cell may have spanned several. A byte from 0x80 up
                // is not quoted in the message: the encoding is not settled yet, and it may be
                // just part of a character.
                throw CsvError(m_line, column,
                               static_cast<unsigned char>(ch) < 0x80 && ch >= ' '
                                   ? std::string("caract\u00e8re \u00ab ") + ch + " \u00bb apr\u00e8s le guillemet fermant"
                                   : std::string("caract\u00e8re apr\u00e8s le guillemet fermant"));
            }
            return c;
        }
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != kSeparator && !atLineEnd()) {
            checkCharacter(m_bytes[m_pos], column);
            c.text += m_bytes[m_pos++];
        }
        return c;
    }

    // A data file is XML 1.0, which has no place for the characters below
    // U+0020 but tab and the line breaks; the separator and the line breaks
    // are handled before this.
    void checkCharacter(char ch, int column) const
    {
        if (ch == '\0')
            throw CsvError(m_line, column, "caract\u00e8re nul dans le texte");
        if (isUnwritableControl(ch)) {
            char code[8];
            // char may be signed; going through unsigned char keeps the code within two
            // hexadecimal digits. The text is 6 characters and its end mark, within the 8 bytes.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(static_cast<unsigned char>(ch)));
            throw CsvError(m_line, column, std::string("caract\u00e8re de contr\u00f4le ") + code + " dans le texte");
        }
    }

    std::string_view m_bytes;
    std::size_t m_pos = 0;
    int m_line = 1;
};

} // namespace

std::string csvPlace(int line, int column)
{
    return "ligne " + std::to_string(line) + ", colonne " + std::to_string(column);
}

CsvError::CsvError(int line, int column, const std::string& what)
    : Error(csvPlace(line, column) + " : " + what), m_line(line), m_column(column)
{
}

std::vector<CsvRecord> readCsv(std::string_view bytes)
{
    // Named before its zero bytes could be taken for NUL characters.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        throw CsvError(1, 1,
                       std::string("fichier en UTF-16 ") + (bytes[0] == '\xFF' ? "little-endian" : "big-endian")
                           + " : enregistrez-le en UTF-8");
    // substr stops at the end of a shorter text, so an empty file simply has no mark.
    const bool bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (bom)
        bytes.remove_prefix(kUtf8Bom.size());
    // Splitting comes before the encoding check, so a fault in the quotes is reported ahead of a
    // fault in the encoding.
    std::vector<CsvRecord> records = Splitter(bytes).records();
    // Without a mark, one choice holds for the whole file: a lone byte E9 makes every cell read as
    // Windows-1252. With a mark, cells are checked singly so that the error can name one.
    if (bom || isValidUtf8(bytes)) {
        for (const CsvRecord& record : records)
            for (std::size_t i = 0; i < record.size(); ++i)
                if (!isValidUtf8(record[i].text))
                    throw CsvError(record[i].line, static_cast<int>(i) + 1,
                                   "texte qui n'est pas en UTF-8 malgr\u00e9 la marque d'ordre des octets");
    } else {
        for (CsvRecord& record : records)
            for (CsvCell& cell : record)
                cell.text = ansiToUtf8(cell.text);
    }
    return records;
}

namespace {

// What a spreadsheet takes as the start of a formula, after OWASP's list:
// "=", "+", "-", "@", and a tab or a carriage return before one of them.
bool startsLikeFormula(std::string_view text)
{
    // The test for empty comes first because front needs a character.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

} // namespace

bool needsFormulaGuard(std::string_view text)
{
    // Leading apostrophes are looked through: "'=1" needs the guard as "=1" does. A text of
    // apostrophes only leaves nothing to test and needs none.
    const std::size_t first = text.find_first_not_of('\'');
    return first != std::string_view::npos && startsLikeFormula(text.substr(first));
}

std::string withFormulaGuard(std::string_view text)
{
    // "=1" becomes "'=1", and "'=1" becomes "''=1".
    return needsFormulaGuard(text) ? "'" + std::string(text) : std::string(text);
}

std::string withoutFormulaGuard(std::string_view text)
{
    // Tests what would remain: "''=1" gives back "'=1", while "'abc" keeps its apostrophe because
    // "abc" needs no guard.
    return text.starts_with('\'') && needsFormulaGuard(text.substr(1)) ? std::string(text.substr(1)) : std::string(text);
}

void appendCsvRecord(std::string& out, const std::vector<std::optional<std::string>>& cells)
{
    bool first = true;
    for (const std::optional<std::string>& cell : cells) {
        // The separator is written before the null test, so a null keeps its column: null, a, null
        // gives ";a;".
        if (!first)
            out += kSeparator;
        first = false;
        if (!cell)
            continue;
        // Looks at the text as passed, after any guard: "=1" arrives as "'=1" and is quoted
        // because of its apostrophe.
        const bool quote = cell->empty() || cell->find_first_of(";\"\r\n") != std::string::npos
                           || cell->starts_with('\'');
        if (!quote) {
            out += *cell;
            continue;
        }
        out += kQuote;
        for (const char ch : *cell) {
            if (ch == kQuote)
                out += kQuote;
            out += ch;
        }
        out += kQuote;
    }
    out += "\r\n";
}

} // namespace filbrac::data
