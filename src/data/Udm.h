#pragma once
// The data store: the three tables, their links and field objects.
//
// Data flow. A window handler calls a table operation (Insert, Post, ...);
// the table changes its pending row or its view and tells its TDataSource,
// whose DataLink observers (the bound widgets) repaint or write the text a
// user is still typing. The products table follows the current category
// through the link `dscategories`. A window's save turns a table into a data
// packet (PacketIO) and writes it to its file in the Data folder; start-up
// reads the three files back the same way.
#include "ClientDataSet.h"
#include "DataSource.h"

#include <array>
#include <exception>
#include <functional>
#include <string>

namespace filbrac::data {

class Tdm {
public:
    // Builds the members in order; the tables come up open and empty.
    // `programFolder` is the executable's folder (ending with a separator).
    explicit Tdm(std::string programFolder);
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Told each load's error, as it happens.
    using LoadErrorReporter = std::function<void(std::exception_ptr)>;
    // Loads Categories.xml, Produits.xml and Courses.xml in this order, each
    // on its own: a file that fails leaves its table closed and goes to
    // `report`, and the next file is loaded all the same, so one damaged file
    // never leaves a table empty that a save would then write over its file.
    void DataModuleCreate(const LoadErrorReporter& report);
    // Opens the three tables again from their files exactly as start-up does
    // (after a restore has replaced them): each table first goes back to the
    // empty content it starts with, then DataModuleCreate loads the files.
    // Pending changes and rows no save has written are dropped.
    void ReloadDataFiles(const LoadErrorReporter& report);
    void tcoursesCalcFields(TClientDataSet& DataSet);
    // A category renamed by a post takes its products along: every product
    // of the old name gets the new one, as posted, unwritten changes of the
    // products table, so that they stay shown under their category. Nothing
    // moves while another category still has the old name.
    void carryRenamedCategory(const Value& from, const Value& to);

    // The folder the store was built with (the executable's, ending with a separator).
    std::string programFolder() const { return m_programFolder; }
    // A table and the data file it is kept in.
    struct TableFile {
        TClientDataSet* table;
        const char* fileName;
    };
    // The three tables with their files, in the order start-up loads them.
    std::array<TableFile, 3> tableFiles();

    // The Data folder below the program folder, and a data file's path in it.
    std::string dataFolder() const;
    std::string dataFilePath(const std::string& fileName) const;

    TClientDataSet tcategories{"tcategories"};
    TStringField* tcategoriesCategories;
    TDataSource dscategories{"dscategories"};
    TDataSource dsproduits{"dsproduits"};
    TClientDataSet tcourses{"tcourses"};
    TStringField* tcoursesCategories;
    TStringField* tcoursesProduits;
    TCurrencyField* tcoursesPrix;
    TFloatField* tcoursesQte;
    TCurrencyField* tcoursesPrix_Total;
    TDataSource dscourses{"dscourses"};
    TClientDataSet tproduits{"tproduits"};
    TStringField* tproduitsCategories;
    TStringField* tproduitsProduits;
    TCurrencyField* tproduitsPrix;

private:
    std::string m_programFolder;
};

// The program's one data store, once built.
extern Tdm* dm;

} // namespace filbrac::data
