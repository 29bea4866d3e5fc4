/*
 * Converts between a table's stored values (null, ANSI text or double) and the UTF-8 texts,
 * numbers and amounts callers work with. Reads go through value(), which asks the table for the
 * active row. Writes end in the table's assignValue, after any conversion, so one that throws
 * assigns nothing. Decimal separator and currency format are taken from formatSettings() at each
 * call, so the same double can give another text once these change.
 */
#include "Field.h"

#include "AnsiText.h"
#include "ClientDataSet.h"
#include "Errors.h"
#include "FormatSettings.h"
#include "NumberText.h"

#include <cstdio>

namespace filbrac::data {

namespace {

// A stored text: cut to the field's size, trailing blanks dropped.
std::string storedText(std::string ansi, int size)
{
    if (const auto nul = ansi.find('\0'); nul != std::string::npos)
        ansi.resize(nul);
    if (size > 0 && ansi.size() > static_cast<std::size_t>(size))
        ansi.resize(static_cast<std::size_t>(size));
    // Blanks go after the cut, so one that the cut leaves at the end is dropped too: "Rue du Bac"
    // with size 4 becomes "Rue " and is stored as "Rue".
    while (!ansi.empty() && ansi.back() == ' ')
        ansi.pop_back();
    return ansi;
}

char decimalSeparator() { return formatSettings().decimalSeparator; }

} // namespace

const char* tableTypeName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return "String";
    case FieldKind::Currency: return "Currency";
    case FieldKind::Float: return "Float";
    }
    return "Unknown";
}

FieldFamily familyOf(FieldKind kind)
{
    return kind == FieldKind::String ? FieldFamily::Text : FieldFamily::Number;
}

TField::TField(TClientDataSet& dataSet, std::string name, FieldKind kind, int size, bool calculated)
    : m_dataSet(dataSet), m_name(std::move(name)), m_kind(kind), m_size(size), m_calculated(calculated)
{
}

Alignment TField::DefaultAlignment() const
{
    return m_kind == FieldKind::String ? Alignment::Left : Alignment::Right;
}

Value TField::value() const
{
    return m_dataSet.activeValue(*this);
}

bool TField::IsNull() const
{
    return isNull(value());
}

void TField::setValue(Value v)
{
    if (m_kind == FieldKind::String) {
        // A double becomes text here and then meets the next test as well, so it is also cut to
        // m_size bytes. Null matches neither test and stays null.
        if (const double* d = std::get_if<double>(&v))
            v = formatGeneral(*d, decimalSeparator());
        if (std::string* s = std::get_if<std::string>(&v))
            v = storedText(std::move(*s), m_size);
    } else if (const std::string* s = std::get_if<std::string>(&v)) {
        // Stored text is ANSI while valueFromText parses UTF-8. s points into v, which is
        // overwritten only once the conversion has returned.
        v = valueFromText(ansiToUtf8(*s));
    }
    m_dataSet.assignValue(*this, std::move(v));
}

Value TField::valueFromText(std::string_view utf8) const
{
    if (m_kind == FieldKind::String) {
        // Without a NUL, find gives npos and substr keeps the whole text. The size limit applies
        // after conversion, to ANSI bytes: "Été" takes 5 bytes in UTF-8 but 3 in an 8-bit code
        // page, so it fits size 3.
        const std::string_view beforeNul = utf8.substr(0, utf8.find('\0'));
        return storedText(utf8ToAnsi(beforeNul), m_size);
    }
    if (utf8.empty())
        return Value{};
    if (const auto number = parseFieldNumber(utf8, decimalSeparator()))
        return *number;
    throw numberError(utf8);
}

std::string TField::AsString() const
{
    const Value v = value();
    if (const std::string* s = std::get_if<std::string>(&v))
        return ansiToUtf8(*s);
    if (const double* d = std::get_if<double>(&v))
        return formatGeneral(*d, decimalSeparator());
    return {};
}

void TField::setAsString(std::string_view utf8)
{
    // Converted first, so a bad number leaves the field as it was.
    m_dataSet.assignValue(*this, valueFromText(utf8));
}

void TField::setTypedText(std::string_view utf8)
{
    if (findUnwritableControl(utf8) != std::string_view::npos)
        throw controlCharacterError(utf8);
    setAsString(utf8);
}

void TField::setStoredText(std::string ansi)
{
    m_dataSet.assignValue(*this, Value{std::move(ansi)});
}

double TField::AsFloat() const
{
    const Value v = value();
    if (const double* d = std::get_if<double>(&v))
        return *d;
    if (const std::string* s = std::get_if<std::string>(&v)) {
        // An empty text reads as 0, like null, and never reaches the parser.
        if (s->empty())
            return 0.0;
        const std::string text = ansiToUtf8(*s);
        if (const auto number = parseFieldNumber(text, decimalSeparator()))
            return *number;
        throw numberError(text);
    }
    return 0.0;
}

void TField::setAsFloat(double v)
{
    setValue(Value{v});
}

std::int64_t TField::AsCurrency() const
{
    // A text that is not a number already throws inside AsFloat; the error below is for numbers
    // without a valid amount.
    if (const auto amount = currencyAmount(AsFloat()))
        return *amount;
    throw numberError(AsString());
}

DatabaseError TField::numberError(std::string_view utf8) const
{
    return DatabaseError("'" + std::string(utf8) + "' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ '"
                         + m_name + "'");
}

DatabaseError TField::controlCharacterError(std::string_view utf8) const
{
    // The character is named by its code, since it has no visible form.
    const std::size_t at = findUnwritableControl(utf8);
    // Going through unsigned char keeps the code between 0 and 255, so the name has six
    // characters, as U+0007 for byte 7, and fits the buffer with its final NUL.
    const unsigned code = at == std::string_view::npos ? 0 : static_cast<unsigned char>(utf8[at]);
    char name[8];
    std::snprintf(name, sizeof name, "U+%04X", code);
    return DatabaseError(std::string("Le texte contient le caract\u00e8re de contr\u00f4le ") + name
                         + ", qui n'est pas admis dans le champ '" + m_name + "'");
}

std::string TField::displayText(const Value& v) const
{
    if (const std::string* s = std::get_if<std::string>(&v))
        return ansiToUtf8(*s);
    if (const double* d = std::get_if<double>(&v)) {
        if (m_kind == FieldKind::Currency)
            return formatCurrency(*d, formatSettings());
        return formatGeneral(*d, decimalSeparator());
    }
    return {};
}

std::string TField::editText(const Value& v) const
{
    // Only a currency number is edited differently from its display; null falls through and edits
    // as "".
    if (const double* d = std::get_if<double>(&v); d && m_kind == FieldKind::Currency)
        return formatFixed(*d, formatSettings().currencyDecimals, decimalSeparator());
    return displayText(v);
}

bool TField::isValidChar(char32_t c) const
{
    if (m_kind == FieldKind::String)
        return true;
    // Each character is judged alone; whether the whole text is a number is settled in
    // valueFromText. The unsigned char cast keeps a separator above 127 from turning into a huge
    // code where char is signed.
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'E' || c == U'e'
        || c == static_cast<char32_t>(static_cast<unsigned char>(decimalSeparator()));
}

void TField::FocusControl()
{
    m_dataSet.focusControl(this);
}

} // namespace filbrac::data
