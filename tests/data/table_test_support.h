#pragma once
// Shared by the table tests: a data store under French settings, and short
// ways to fill tables and read what their views show.
#include "Udm.h"
#include "error_text.h"
#include "pinned_settings.h"
#include "table_inspector.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace filbrac::test {

using namespace filbrac::data;

// What a grid would show of one field: the text of every display row.
inline std::vector<std::string> column(const TClientDataSet& table, const TField& field)
{
    std::vector<std::string> texts;
    for (int row = 0; row < table.displayRowCount(); ++row)
        texts.push_back(field.displayText(table.valueAt(row, field)));
    return texts;
}

// The change log as one run of numbers, as a data file writes it.
inline std::vector<unsigned> flatLog(const TClientDataSet& table)
{
    std::vector<unsigned> numbers;
    for (const ChangeLogEntry& e : changeLog(table)) {
        numbers.push_back(e.slot);
        numbers.push_back(e.original);
        numbers.push_back(e.kind);
    }
    return numbers;
}

inline std::vector<int> statuses(const TClientDataSet& table)
{
    return {slotStatuses(table).begin(), slotStatuses(table).end()};
}

class DataStoreFixture {
protected:
    PinnedSettings settings;
    Tdm store{"/nowhere/"};

    void addCategory(const std::string& name)
    {
        store.tcategories.Append();
        store.tcategoriesCategories->setAsString(name);
        store.tcategories.Post();
    }
    // Appends a product; its category is whatever is current unless given.
    void addProduct(const std::string& category, const std::string& name, double price)
    {
        store.tproduits.Append();
        store.tproduitsCategories->setAsString(category);
        store.tproduitsProduits->setAsString(name);
        store.tproduitsPrix->setAsFloat(price);
        store.tproduits.Post();
    }
    // Moves the categories table to the row showing `name`.
    void chooseCategory(const std::string& name)
    {
        TClientDataSet& t = store.tcategories;
        for (int row = 0; row < t.displayRowCount(); ++row)
            if (store.tcategoriesCategories->displayText(t.valueAt(row, *store.tcategoriesCategories)) == name) {
                t.setRecNo(row);
                return;
            }
        throw std::runtime_error("no category " + name);
    }
    std::vector<std::string> categories() const { return column(store.tcategories, *store.tcategoriesCategories); }
    std::vector<std::string> products() const { return column(store.tproduits, *store.tproduitsProduits); }
};

} // namespace filbrac::test
