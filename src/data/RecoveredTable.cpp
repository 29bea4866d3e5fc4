// A table taking back rows that no write had reached, from a recovery copy.
#include "ClientDataSet.h"

#include <optional>

namespace filbrac::data {

void TClientDataSet::tellStoredChange()
{
    if (OnStoredChange)
        OnStoredChange(*this);
}

void TClientDataSet::openUnwritten(const DataPacket& recovered)
{
    // A packet the fields refuse would leave the table closed, and a later
    // save would then write nothing of what it held: it goes back to that.
    std::optional<DataPacket> before;
    if (Active())
        before = packet();
    try {
        openFromPacket(recovered);
    } catch (...) {
        if (before)
            openFromPacket(*before);
        throw;
    }
    markUnwritten();
    tellStoredChange();
}

} // namespace filbrac::data
