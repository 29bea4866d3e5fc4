#pragma once
// Field objects: typed access to one column of a table's active row.
#include "DataPacket.h"
#include "Errors.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace filbrac::data {

class TClientDataSet;

enum class FieldKind { String, Currency, Float };
// The name a field kind goes by in the table's errors ("String", ...).
const char* tableTypeName(FieldKind kind);
// The family of packet fields that a field of this kind can read.
FieldFamily familyOf(FieldKind kind);
enum class Alignment { Left, Right, Center };

class TField {
public:
    TField(TClientDataSet& dataSet, std::string name, FieldKind kind, int size, bool calculated);
    virtual ~TField() = default;
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TClientDataSet& DataSet() const { return m_dataSet; }
    const std::string& FieldName() const { return m_name; }
    FieldKind Kind() const { return m_kind; }
    int Size() const { return m_size; }            // bytes, text fields only
    void setSize(int size) { m_size = size; }
    bool Calculated() const { return m_calculated; }
    int Index() const { return m_index; }          // position in Fields()
    Alignment DefaultAlignment() const;            // text left, numbers right

    // The active row's value (pending row while editing).
    Value value() const;
    // The value in one of the table's stored rows (null for a calculated field).
    Value valueIn(const Row& row) const
    {
        const auto column = static_cast<std::size_t>(m_defIndex);
        return m_defIndex < 0 || column >= row.size() ? Value{} : row[column];
    }
    bool IsNull() const;
    // Assigns the value; the table must be in dsEdit or dsInsert (not-editing error).
    void setValue(Value v);
    void Clear() { setValue(Value{}); }

    // UTF-8 text of the value; null reads as "".
    std::string AsString() const;
    // Converts and assigns: text cut to NUL and Size bytes, trailing blanks removed;
    // numbers parsed with the locale's separator ("" gives null) or the number error.
    void setAsString(std::string_view utf8);
    // A text typed into a bound control: as setAsString, but a character
    // below U+0020 other than tab, line feed and carriage return, which an
    // XML data file cannot hold, raises the field's text error instead.
    void setTypedText(std::string_view utf8);
    // Assigns a text already in the ANSI code page as it is, trailing blanks
    // kept, as an import that must give back what was exported does; the
    // caller keeps it within Size.
    void setStoredText(std::string ansi);
    double AsFloat() const;                        // null reads 0
    void setAsFloat(double v);
    // Ten-thousandths, ties to even; null reads 0. A value that has no such
    // amount (past the 64-bit range, not finite) raises the number error with its text.
    std::int64_t AsCurrency() const;

    // Texts of a given value, as bound widgets show and edit it.
    std::string displayText(const Value& v) const;
    std::string editText(const Value& v) const;
    std::string DisplayText() const { return displayText(value()); }
    std::string EditText() const { return editText(value()); }
    // Whether a typed character is accepted (numbers: digits + - E e separator).
    bool isValidChar(char32_t c) const;
    // Asks the bound widgets to focus this field.
    void FocusControl();

    // Converts a UTF-8 text to this field's stored value (may throw the number error).
    Value valueFromText(std::string_view utf8) const;
    // The number error for the UTF-8 text `utf8` and this field.
    DatabaseError numberError(std::string_view utf8) const;
    // The text error for a typed text holding a control character.
    DatabaseError controlCharacterError(std::string_view utf8) const;

private:
    friend class TClientDataSet;
    TClientDataSet& m_dataSet;
    std::string m_name;
    FieldKind m_kind;
    int m_size;
    bool m_calculated;
    int m_index = -1;
    int m_defIndex = -1; // column in the table's rows; -1 for calculated fields
};

class TStringField : public TField {
public:
    TStringField(TClientDataSet& ds, std::string name, int size)
        : TField(ds, std::move(name), FieldKind::String, size, false) {}
};

class TCurrencyField : public TField {
public:
    TCurrencyField(TClientDataSet& ds, std::string name, bool calculated = false)
        : TField(ds, std::move(name), FieldKind::Currency, 0, calculated) {}
};

class TFloatField : public TField {
public:
    TFloatField(TClientDataSet& ds, std::string name, bool calculated = false)
        : TField(ds, std::move(name), FieldKind::Float, 0, calculated) {}
};

} // namespace filbrac::data
