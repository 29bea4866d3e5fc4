#pragma once
// A table's whole content as it travels to and from a data file: field
// definitions, change log and row slots with their statuses.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace filbrac::data {

// A field's value: null, an 8-bit ANSI text, or a double.
using Value = std::variant<std::monostate, std::string, double>;
using Row = std::vector<Value>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Family of a field type: values of one family can be read into each other.
enum class FieldFamily { Text, Number, Other };

struct FieldDef {
    std::string name;
    // The XML type name ("string", "r8", "i4", ...) and subtype ("Money" or "").
    std::string xmlType = "string";
    std::string subtype;
    int width = 0;          // text fields: size in bytes
    int attributes = 0;     // 1 hidden, 2 read-only, 4 required, 8 link field

    // A text field of `width` bytes, and a double field (currency when asked).
    static FieldDef text(std::string name, int width) { return {std::move(name), "string", "", width, 0}; }
    static FieldDef number(std::string name, bool currency = false)
    {
        return {std::move(name), "r8", currency ? "Money" : "", 0, 0};
    }

    FieldFamily family() const;
    bool isCurrency() const { return subtype == "Money"; }
    // The type's name as the type-mismatch error words it ("String", "Currency", "Float", ...).
    std::string typeName() const;
};

// Row status flags of a slot.
enum RowStatus : std::uint8_t {
    rsOriginal = 1,
    rsDeleted = 2,
    rsInserted = 4,
    rsModified = 8,
    rsUnused = 32,
};
inline bool isVisibleStatus(std::uint8_t s) { return (s & (rsOriginal | rsDeleted | rsUnused)) == 0; }

// Kinds of change log entries.
enum ChangeKind : std::uint32_t { ckDelete = 2, ckInsert = 4, ckModify = 8 };

struct ChangeLogEntry {
    std::uint32_t slot = 0;      // 1-based slot changed or created
    std::uint32_t original = 0;  // 1-based slot of its original version, or 0
    std::uint32_t kind = 0;      // ChangeKind
    bool operator==(const ChangeLogEntry&) const = default;
};

struct DataPacket {
    std::vector<FieldDef> fields;
    std::vector<ChangeLogEntry> changeLog;
    // Without a change log: the visible rows in default order, statuses all 0.
    // With one: every slot in slot order, slot n at index n-1.
    std::vector<Row> rows;
    std::vector<std::uint8_t> rowStates;  // same length as rows

    // A packet without history: the rows as visible rows, statuses all 0.
    static DataPacket withoutHistory(std::vector<FieldDef> fields, std::vector<Row> rows)
    {
        DataPacket p;
        p.fields = std::move(fields);
        p.rowStates.assign(rows.size(), 0);
        p.rows = std::move(rows);
        return p;
    }
};

} // namespace filbrac::data
