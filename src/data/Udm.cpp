/*
 * Sets up three linked tables (categories, their products and the shopping list) and fills them
 * from the program's embedded packets, then from the files in the Data folder. Products are shown
 * for the current category, and renaming a category carries its products along. The constructor
 * leaves the tables open and empty; reading the files is a separate step that reports failures
 * table by table.
 */
#include "Udm.h"

#include "FileBytes.h"
#include "OrderKeys.h"
#include "PacketIO.h"

#include <utility>

namespace filbrac::data {

Tdm* dm = nullptr;

// Fields are added before the links and handlers that use them. The handlers capture `this` and
// the sources point at member tables, so the object must stay at its address.
Tdm::Tdm(std::string programFolder) : m_programFolder(std::move(programFolder))
{
    tcategoriesCategories = &tcategories.addField<TStringField>("Categories", 30);
    tcoursesCategories = &tcourses.addField<TStringField>("Categories", 30);
    tcoursesProduits = &tcourses.addField<TStringField>("Produits", 50);
    tcoursesPrix = &tcourses.addField<TCurrencyField>("Prix");
    tcoursesQte = &tcourses.addField<TFloatField>("Qte");
    tcoursesPrix_Total = &tcourses.addField<TCurrencyField>("Prix_Total", true);
    tproduitsCategories = &tproduits.addField<TStringField>("Categories", 30);
    tproduitsProduits = &tproduits.addField<TStringField>("Produits", 50);
    tproduitsPrix = &tproduits.addField<TCurrencyField>("Prix");

    dscategories.setDataSet(&tcategories);
    dsproduits.setDataSet(&tproduits);
    dscourses.setDataSet(&tcourses);
    tproduits.setIndexFieldNames("Categories");
    tproduits.setMasterSource(&dscategories, "Categories");
    tcourses.OnCalcFields = [this](TClientDataSet& dataSet) { tcoursesCalcFields(dataSet); };
    // Runs with the row as it was before the change, so the old name comes from `before` and the
    // new one from the field.
    tcategories.OnRowModified = [this](TClientDataSet&, const Row& before) {
        carryRenamedCategory(tcategoriesCategories->valueIn(before), tcategoriesCategories->value());
    };

    // Open and empty, from the packets the program carries.
    for (TClientDataSet* table : {&tcategories, &tcourses, &tproduits}) {
        table->setClosedPacketBytes(std::string(embeddedPacket(table->Name())));
        table->setActive(true);
    }
}

// Puts the embedded packets back first, because loading an empty file restores what the table held
// before; without this the old rows would return.
void Tdm::ReloadDataFiles(const LoadErrorReporter& report)
{
    // In the closing order, so that the products close after their categories.
    for (TClientDataSet* table : {&tcategories, &tproduits, &tcourses})
        table->setClosedPacketBytes(std::string(embeddedPacket(table->Name())));
    DataModuleCreate(report);
}

void Tdm::tcoursesCalcFields(TClientDataSet& DataSet)
{
    (void)DataSet;
    // A price of 2.5 and a quantity of 3 give a total of 7.5.
    tcoursesPrix_Total->setAsFloat(tcoursesPrix->AsFloat() * tcoursesQte->AsFloat());
}

// Gives the products of a renamed category its new name, unless another category still bears the
// old one.
void Tdm::carryRenamedCategory(const Value& from, const Value& to)
{
    // Names match as the products follow their category: by order key.
    const std::string oldKey = OrderKeys::keyOf(from);
    // Equal keys need no change, and the loop below relies on them differing: a posted product
    // must stop matching the old key, or the restart would never end.
    if (oldKey == OrderKeys::keyOf(to) || !tproduits.Active())
        return;
    for (int row = 0; row < tcategories.displayRowCount(); ++row)
        if (!tcategories.isPendingRow(row) && OrderKeys::keyOf(tcategories.valueAt(row, *tcategoriesCategories)) == oldKey)
            return;
    // The products follow the current category: for the time of the rename
    // they follow none, so that every product can be reached.
    tproduits.setMasterSource(nullptr, {});
    try {
        for (int row = 0; row < tproduits.displayRowCount(); ++row) {
            if (OrderKeys::keyOf(tproduits.valueAt(row, *tproduitsCategories)) != oldKey)
                continue;
            tproduits.setRecNo(row);
            tproduits.Edit();
            tproduitsCategories->setValue(to);
            tproduits.Post();
            // The loop's increment makes this 0, so the scan starts again from the top. Each pass
            // leaves one product fewer under the old key.
            row = -1;   // the product moved in the category order
        }
    } catch (...) {
        // The link to the categories must come back on failure as well, or the products would stay
        // unfiltered.
        tproduits.setMasterSource(&dscategories, "Categories");
        throw;
    }
    tproduits.setMasterSource(&dscategories, "Categories");
}

void Tdm::DataModuleCreate(const LoadErrorReporter& report)
{
    // Temporary files that writes killed midway left in the folder go first.
    removeAbandonedTemporaryFiles(dataFolder());
    // Each load has its own try, so a file that fails is reported and the others are still read.
    for (const auto& [table, fileName] : tableFiles()) {
        try {
            table->LoadFromFile(dataFilePath(fileName));
        } catch (...) {
            report(std::current_exception());
        }
    }
}

std::array<Tdm::TableFile, 3> Tdm::tableFiles()
{
    // Categories come before products, which follow the current category.
    return {{{&tcategories, "Categories.xml"}, {&tproduits, "Produits.xml"}, {&tcourses, "Courses.xml"}}};
}

std::string Tdm::dataFolder() const
{
    // "/opt/app" and "/opt/app/" both give "/opt/app/Data".
    std::string folder = m_programFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + "Data";
}

std::string Tdm::dataFilePath(const std::string& fileName) const
{
    return dataFolder() + "/" + fileName;
}

} // namespace filbrac::data
