/*
 * Runs a table's OnCalcFields handler over one row and collects the values it sets, keeping the
 * last computed slot for repeated reads.
 */
#include "CalcFields.h"

#include "ChangeHistory.h"

namespace filbrac::data {

void CalcFields::compute(TClientDataSet& table, DataSetState& state, const Row& stored, Row& calc)
{
    calc.assign(table.Fields().size(), Value{});
    if (!table.OnCalcFields)
        return;
    const DataSetState saved = state;
    // A calculation started inside another one must give the outer rows back, so the old pointers
    // are saved rather than reset to null.
    const Row* savedStored = m_stored;
    Row* savedTarget = m_target;
    state = DataSetState::dsCalcFields;
    m_stored = &stored;
    m_target = &calc;
    auto restore = [&] {
        state = saved;
        m_stored = savedStored;
        m_target = savedTarget;
    };
    try {
        table.OnCalcFields(table);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

const Row& CalcFields::ofSlot(TClientDataSet& table, DataSetState& state, const ChangeHistory& history, int slot)
{
    if (m_slot != slot) {
        // No slot counts as cached while the handler runs, so one that throws leaves no
        // half-filled row behind.
        m_slot = -1;
        const Row stored = history.row(slot);
        compute(table, state, stored, m_row);
        m_slot = slot;
    }
    return m_row;
}

} // namespace filbrac::data
