#pragma once
// Rows that reach a table from outside its data file (a recovery copy, a
// sync tool's conflict copy) are input, as a user's typing is: each value
// that the table does not hold already must be one that typing could have
// stored in its field. A text stays within the field's size and holds no
// control character (findUnwritableControl); a number is finite, and a price
// has an amount (TField::AsCurrency). What the table already holds (its
// file's, every slot) is not judged and stays byte for byte as it loads: a
// row it holds as it stands, and a text it holds in that field (a name an
// older version wrote, carried into a changed line). A number outside such
// a row is always judged: an infinity would make every total fail.
#include "DataPacket.h"

#include <cstddef>
#include <string>
#include <vector>

namespace filbrac::data {

class TClientDataSet;

struct RefusedRow {
    std::size_t index = 0;  // into the rows checked
    std::string reason;     // French, names the field and what is wrong
};

struct CopiedRows {
    // The rows that passed, in their order, laid out as the table's packet
    // (TClientDataSet::packet) lays out its fields.
    std::vector<Row> accepted;
    std::vector<RefusedRow> refused;
};

// Checks `rows`, laid out as `fields` (a copy's packet), against `table`'s
// fields, matched by name; a column of the table's packet that the copy
// lacks reads as null. Raises the load's field errors ("Champ '%s' non
// trouvé", "Type inadéquat ...") when a stored field of the table is missing
// from `fields` or of another family, accepting nothing.
CopiedRows checkCopiedRows(const TClientDataSet& table, const std::vector<FieldDef>& fields,
                           const std::vector<Row>& rows);

// A recovery copy's whole content checked slot by slot: the rows to take
// are its visible rows that pass, and for a changed row that does not, the
// version it replaced (back to one that passes). `refusals` is empty when
// every slot passed, so that the packet may be taken as it stands;
// otherwise it describes each refused visible row by its line, and an
// older version by its kind.
struct CopiedPacket {
    std::vector<Row> rows;  // laid out as CopiedRows::accepted
    std::string refusals;
};
CopiedPacket checkCopiedPacket(const TClientDataSet& table, const DataPacket& copy);

// A sync tool's conflict copy at `path`, read and its visible rows checked
// as checkCopiedRows does. Raises FileError for a copy that is not a regular
// file of its own (a symbolic link is refused, wherever it points) or cannot
// be read, and the packet's or the fields' DatabaseError. The file's bytes
// as read go to `bytes` when given.
CopiedRows checkCopiedFile(const TClientDataSet& table, const std::string& path, std::string* bytes = nullptr);

// A copy's reading error in French: the packet readers' English messages
// ("Mismatch in datapacket.", "Invalid field type."), which the data files
// keep, said in French wherever they stand in `message`.
std::string frenchPacketError(std::string message);

// "ligne 2 : <reason>", the refusals joined by " ; ", the line counted from
// 1 among the rows checked.
std::string describeRefusals(const std::vector<RefusedRow>& refused);

} // namespace filbrac::data
