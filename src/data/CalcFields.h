#pragma once
// A table's calculated fields: their values for a row come from the table's
// OnCalcFields handler, run with the table in dsCalcFields while the row
// being calculated and the values it receives are held here; the values of
// one stored slot are kept until the content changes.
#include "ClientDataSet.h"
#include "DataPacket.h"

namespace filbrac::data {

class ChangeHistory;

class CalcFields {
public:
    // `calc` gets one value per field of the table (null where the handler
    // sets none); `state` is the table's, dsCalcFields while the handler
    // runs and restored after it, also when it throws.
    void compute(TClientDataSet& table, DataSetState& state, const Row& stored, Row& calc);
    // The calculated values of a stored slot.
    const Row& ofSlot(TClientDataSet& table, DataSetState& state, const ChangeHistory& history, int slot);
    void invalidate() { m_slot = -1; }

    // While the handler runs: the stored row it reads and the values it sets.
    const Row& stored() const { return *m_stored; }
    Row& target() { return *m_target; }

private:
    const Row* m_stored = nullptr;
    Row* m_target = nullptr;
    int m_slot = -1;
    Row m_row;
};

} // namespace filbrac::data
