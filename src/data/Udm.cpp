#include "Udm.h"

#include "FileBytes.h"
#include "PacketIO.h"

#include <utility>

namespace filbrac::data {

Tdm* dm = nullptr;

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

    // Open and empty, from the packets the program carries.
    for (TClientDataSet* table : {&tcategories, &tcourses, &tproduits}) {
        table->setClosedPacketBytes(std::string(embeddedPacket(table->Name())));
        table->setActive(true);
    }
}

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
    tcoursesPrix_Total->setAsFloat(tcoursesPrix->AsFloat() * tcoursesQte->AsFloat());
}

void Tdm::DataModuleCreate(const LoadErrorReporter& report)
{
    // Temporary files that writes killed midway left in the folder go first.
    removeAbandonedTemporaryFiles(dataFolder());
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
    return {{{&tcategories, "Categories.xml"}, {&tproduits, "Produits.xml"}, {&tcourses, "Courses.xml"}}};
}

std::string Tdm::dataFolder() const
{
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
