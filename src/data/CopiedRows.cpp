/*
 * Checks rows copied from elsewhere against a table, laying each out in the table's column order
 * and refusing one with a value that typing could not have stored, unless the table already holds
 * it. checkCopiedRows makes the test; checkCopiedFile feeds it a file's visible rows, and
 * checkCopiedPacket all the slots of a packet, so that an older version can stand in for a refused
 * line. A missing or mistyped column throws for the whole copy, while a bad value costs only its
 * own row.
 */
#include "CopiedRows.h"

#include "AnsiText.h"
#include "ClientDataSet.h"
#include "Errors.h"
#include "FieldName.h"
#include "FileBytes.h"
#include "PacketFormat.h"
#include "RowMerge.h"
#include "FormatSettings.h"
#include "NumberText.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <unordered_set>

namespace filbrac::data {

namespace {

// A value as a key of the values a column holds: a double by its bits, so
// that an infinity the file holds is its own again.
std::string valueKey(const Value& v)
{
    // The leading letter keeps the kinds apart: a null gives "n", the text "n" gives "sn".
    if (const std::string* s = std::get_if<std::string>(&v))
        return "s" + *s;
    if (const double* d = std::get_if<double>(&v)) {
        char bits[sizeof(double)];
        std::memcpy(bits, d, sizeof bits);
        return "d" + std::string(bits, sizeof bits);
    }
    return "n";
}

// Each value's key follows its length, so that text cannot slide between columns: "ab", "c" gives
// "3:sab2:sc", while "a", "bc" gives "2:sa3:sbc".
std::string rowKey(const Row& row)
{
    std::string key;
    for (const Value& v : row) {
        const std::string one = valueKey(v);
        key += std::to_string(one.size()) + ":" + one;
    }
    return key;
}

// What typing could not have stored in `field`, or nothing.
std::optional<std::string> valueFault(const TField& field, const Value& v)
{
    if (const std::string* s = std::get_if<std::string>(&v)) {
        if (findUnwritableControl(*s) != std::string::npos)
            return field.controlCharacterError(*s).what();
        // A Size of 0 sets no limit. The stored text has one byte per character, so its size is
        // the character count shown.
        if (field.Size() > 0 && s->size() > static_cast<std::size_t>(field.Size()))
            return "texte de " + std::to_string(s->size()) + " caract\u00e8res, plus long que les "
                   + std::to_string(field.Size()) + " du champ '" + field.FieldName() + "'";
        return std::nullopt;
    }
    if (const double* d = std::get_if<double>(&v)) {
        // Infinities and NaN are refused in every number field; a Currency field also needs
        // currencyAmount to accept the number.
        if (std::isfinite(*d) && (field.Kind() != FieldKind::Currency || currencyAmount(*d)))
            return std::nullopt;
        return field.numberError(formatGeneral(*d, formatSettings().decimalSeparator)).what();
    }
    return std::nullopt;
}

struct Column {
    const TField* field = nullptr;  // none: a column of the file that no field shows
    int from = -1;                  // the copy's column, -1 when it has none
    std::unordered_set<std::string> held;  // its texts in the table
};

} // namespace

CopiedRows checkCopiedRows(const TClientDataSet& table, const std::vector<FieldDef>& fields,
                           const std::vector<Row>& rows)
{
    const DataPacket own = table.packet();
    std::vector<Column> columns(own.fields.size());
    for (std::size_t c = 0; c < own.fields.size(); ++c) {
        Column& column = columns[c];
        const FieldDef& def = own.fields[c];
        column.field = table.FindField(def.name);
        // A calculated field is treated as no field: its column is carried along unchecked and may
        // be missing from the copy.
        if (column.field && column.field->Calculated())
            column.field = nullptr;
        for (std::size_t f = 0; f < fields.size() && column.from < 0; ++f)
            if (sameFieldName(fields[f].name, def.name))
                column.from = static_cast<int>(f);
        if (column.field && column.from < 0)
            throw DatabaseError(table.Name() + ": Champ '" + def.name + "' non trouv\u00e9");
        if (column.field && fields[static_cast<std::size_t>(column.from)].family() != familyOf(column.field->Kind()))
            throw DatabaseError(table.Name() + ": Type inad\u00e9quat pour le champ '" + def.name + "', attendu : "
                                + tableTypeName(column.field->Kind()) + " actuel : "
                                + fields[static_cast<std::size_t>(column.from)].typeName());
        // Only texts are gathered. A text already in this column passes in any row, while an odd
        // number passes only if its whole row is in heldRows.
        for (const Row& row : own.rows)
            if (std::holds_alternative<std::string>(row[c]))
                column.held.insert(valueKey(row[c]));
    }
    std::unordered_set<std::string> heldRows;
    for (const Row& row : own.rows)
        heldRows.insert(rowKey(row));

    CopiedRows result;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        Row row;
        std::optional<std::string> fault;
        for (const Column& column : columns) {
            const std::size_t from = static_cast<std::size_t>(column.from);
            // An absent column or a short row gives null, so each built row has exactly the
            // table's columns.
            Value v = column.from >= 0 && from < rows[r].size() ? rows[r][from] : Value{};
            // The first fault becomes the row's reason, but the row is still built to its end
            // because rowKey needs it whole.
            if (!fault && column.field && !column.held.contains(valueKey(v)))
                fault = valueFault(*column.field, v);
            row.push_back(std::move(v));
        }
        // A row identical to one in the table brings in nothing new, so its fault is dropped.
        if (fault && heldRows.contains(rowKey(row)))
            fault.reset();
        if (fault)
            result.refused.push_back({r, std::move(*fault)});
        else
            result.accepted.push_back(std::move(row));
    }
    return result;
}

CopiedRows checkCopiedFile(const TClientDataSet& table, const std::string& path, std::string* bytesRead)
{
    // With ec passed, a path that cannot be examined does not throw here but counts as no link,
    // and goes on to readFileBytes.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec))
        throw FileError("\"" + path + "\" est un lien symbolique, pas un fichier");
    std::string bytes = readFileBytes(path);
    // Copied out now, because reading the packet in place uses the bytes up.
    if (bytesRead)
        *bytesRead = bytes;
    const StoredPacket copy = readPacketInPlace(bytes);
    return checkCopiedRows(table, copy.fields, visibleRows(copy.rows));
}

std::string frenchPacketError(std::string message)
{
    static constexpr std::pair<std::string_view, std::string_view> kFrench[] = {
        {"Mismatch in datapacket.", "ce n'est pas un paquet de donn\u00e9es lisible"},
        {"Invalid field type.", "un de ses champs est d'un type inconnu"},
    };
    // Only the known phrase is swapped: the text around it stays, and a message with neither
    // phrase comes back unchanged.
    for (const auto& [english, french] : kFrench)
        if (const std::size_t at = message.find(english); at != std::string::npos)
            message.replace(at, english.size(), french);
    return message;
}

std::string describeRefusals(const std::vector<RefusedRow>& refused)
{
    std::string text;
    for (const RefusedRow& row : refused)
        text += (text.empty() ? "" : " ; ") + std::string("ligne ") + std::to_string(row.index + 1) + " : " + row.reason;
    return text;
}

// Hidden slots are checked along with the visible ones, since a refused line may fall back on the
// version it replaced.
CopiedPacket checkCopiedPacket(const TClientDataSet& table, const DataPacket& copy)
{
    CopiedRows checked = checkCopiedRows(table, copy.fields, copy.rows);
    std::vector<std::optional<Row>> slots(copy.rows.size());
    std::vector<std::string> reasons(copy.rows.size());
    std::size_t next = 0;
    for (RefusedRow& refused : checked.refused)
        reasons[refused.index] = std::move(refused.reason);
    // The accepted rows come in slot order but without their indexes, so each slot with no reason
    // takes the next one.
    for (std::size_t s = 0; s < slots.size(); ++s)
        if (reasons[s].empty())
            slots[s] = std::move(checked.accepted[next++]);
    // For each slot, the 0-based slot it modified; the row count, never a valid slot, means none.
    // The log counts from 1: an entry with slot 5 and original 2 sets replaced[4] to 1.
    std::vector<std::size_t> replaced(copy.rows.size(), copy.rows.size());
    for (const ChangeLogEntry& entry : copy.changeLog)
        if (entry.kind == ckModify && entry.slot >= 1 && entry.slot <= replaced.size() && entry.original >= 1)
            replaced[entry.slot - 1] = entry.original - 1;

    CopiedPacket result;
    std::vector<RefusedRow> refusedLines;
    std::string olderVersion;
    std::size_t line = 0;
    for (std::size_t s = 0; s < slots.size(); ++s) {
        // A slot with no recorded state counts as visible.
        const bool visible = s >= copy.rowStates.size() || isVisibleStatus(copy.rowStates[s]);
        if (!visible) {
            // Only the first refused hidden version is reported, and without a line number, as it
            // is no line of the copy.
            if (!reasons[s].empty() && olderVersion.empty())
                olderVersion = "version ant\u00e9rieure d'une ligne : " + reasons[s];
            continue;
        }
        // Reported even when an older version takes the line's place below.
        if (!reasons[s].empty())
            refusedLines.push_back({line, reasons[s]});
        ++line;
        // Walks back to the nearest version that passed: if slot 4 is refused and replaced[4] is
        // 1, slot 1 is tried, then whatever slot 1 replaced. When none passed, the line is left
        // out.
        std::size_t taken = s;
        // A cycle in a damaged log ends after as many steps as there are slots.
        for (std::size_t steps = 0; !slots[taken] && replaced[taken] < slots.size() && steps < slots.size(); ++steps)
            taken = replaced[taken];
        // Copied rather than moved, because two lines may fall back on the same slot.
        if (slots[taken])
            result.rows.push_back(*slots[taken]);
    }
    result.refusals = describeRefusals(refusedLines);
    if (!olderVersion.empty())
        result.refusals += (result.refusals.empty() ? "" : " ; ") + olderVersion;
    return result;
}

} // namespace filbrac::data
