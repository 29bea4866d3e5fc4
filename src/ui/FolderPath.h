#pragma once
// The store's program folder as the windows pass it to the folder operations.
#include "Udm.h"

#include <QString>

inline QString programFolderOf(const filbrac::data::Tdm& store)
{
    return QString::fromStdString(store.programFolder());
}
