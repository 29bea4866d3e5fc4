#pragma once
// Copying a row from one table into another by field position.
#include "ClientDataSet.h"
#include "Errors.h"

#include <string>

namespace filbrac::data {

// Raises an error naming the first field of `from` that does not stand, by
// name, at the same position of `to`: only then does a copy by position put
// each value into its own field.
inline void requireLeadingFields(const TClientDataSet& from, const TClientDataSet& to)
{
    const auto& source = from.Fields();
    const auto& target = to.Fields();
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::string& name = source[i]->FieldName();
        if (i >= target.size() || target[i] != to.FindField(name))
            throw Error(to.Name() + ": champ '" + name + "' de " + from.Name() + " absent en position "
                        + std::to_string(i));
    }
}

} // namespace filbrac::data
