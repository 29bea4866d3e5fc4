#pragma once
// The tests' window on a table's row slots and change log, which the program
// itself reads only through packets.
#include "ChangeHistory.h"
#include "ClientDataSet.h"

#include <cstdint>
#include <vector>

namespace filbrac::data {

class TableInspector {
public:
    static const ChangeHistory& history(const TClientDataSet& table) { return table.history(); }
};

} // namespace filbrac::data

namespace filbrac::test {

// Every slot's status, the superseded and deleted ones included.
inline const std::vector<std::uint8_t>& slotStatuses(const data::TClientDataSet& table)
{
    return data::TableInspector::history(table).store().statuses();
}

inline const std::vector<data::ChangeLogEntry>& changeLog(const data::TClientDataSet& table)
{
    return data::TableInspector::history(table).log();
}

// Every slot's row, the superseded and deleted ones included.
inline std::vector<data::Row> slotRows(const data::TClientDataSet& table)
{
    const data::RowStore& store = data::TableInspector::history(table).store();
    std::vector<data::Row> rows;
    for (std::size_t s = 0; s < store.size(); ++s)
        rows.push_back(store.row(s));
    return rows;
}

} // namespace filbrac::test
