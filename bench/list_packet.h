#pragma once
// A shopping list of `rows` lines, all in one category, with varied prices
// and quantities, for the benchmarks that bind a window or a grid to it.
#include "DataPacket.h"

#include <string>

namespace filbrac::bench {

inline filbrac::data::DataPacket listPacket(int rows)
{
    filbrac::data::DataPacket p;
    p.fields = {{"Categories", "string", "", 30, 0},
                {"Produits", "string", "", 50, 0},
                {"Prix", "r8", "Money", 0, 0},
                {"Qte", "r8", "", 0, 0}};
    for (int i = 0; i < rows; ++i) {
        p.rows.push_back({std::string("Fruits"), "Produit " + std::to_string(i), 0.01 * (1 + i % 1000), double(1 + i % 7)});
        p.rowStates.push_back(0);
    }
    return p;
}

} // namespace filbrac::bench
