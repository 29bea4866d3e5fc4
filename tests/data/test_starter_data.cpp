// The starter Data folder: laid once where nothing exists, read back by the
// data store, never laid over user data, and a clear error when it cannot be written.
#include "Errors.h"
#include "StarterData.h"
#include "Udm.h"

#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "pinned_settings.h"
#include "table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(StarterData, LaidBelowMissingFoldersAndLoadedByTheDataStore)
{
    PinnedSettings french;
    TempFolder tmp;
    const std::string programFolder = tmp / "share/filbrac/";
    ASSERT_TRUE(layStarterData(programFolder + "Data"));

    // Only the Data folder: the staging folder is gone.
    EXPECT_EQ(entries(tmp / "share/filbrac"), std::vector<std::string>{"Data"});
    EXPECT_EQ(entries(programFolder + "Data"), (std::vector<std::string>{"Categories.xml", "Courses.xml", "Produits.xml"}));
    // Private: whoever can open the folder can hold its lock.
    EXPECT_EQ(fs::status(programFolder + "Data").permissions(), fs::perms::owner_all);

    Tdm store(programFolder);
    store.DataModuleCreate([](std::exception_ptr error) { std::rethrow_exception(error); });
    EXPECT_EQ(store.tcategories.RecordCount(), 6);
    EXPECT_EQ(column(store.tcategories, *store.tcategoriesCategories).at(1), "Légumes");
    EXPECT_EQ(column(store.tproduits, *store.tproduitsProduits),
              (std::vector<std::string>{"Pommes", "Bananes", "Oranges", "Poires"}));
    EXPECT_EQ(store.tcourses.RecordCount(), 0);
    EXPECT_TRUE(changeLog(store.tcourses).empty());
}

TEST(StarterData, NeverLaidOverWhatExists)
{
    TempFolder tmp;
    const std::string data = tmp / "Data";
    fs::create_directory(data);
    writeBytes(data + "/Courses.xml", "user list");
    EXPECT_FALSE(layStarterData(data));
    EXPECT_EQ(entries(data), std::vector<std::string>{"Courses.xml"});
    EXPECT_EQ(readBytes(data + "/Courses.xml"), "user list");

    // An empty folder of the user's counts too, and so does a trailing separator.
    fs::create_directory(tmp / "Empty");
    EXPECT_FALSE(layStarterData(tmp / "Empty/"));
    EXPECT_TRUE(fs::is_empty(tmp / "Empty"));
}

TEST(StarterData, UnwritableFolderRaisesTheFileCreationError)
{
    TempFolder tmp;
    writeBytes(tmp / "share", "a file where a folder should be");
    try {
        layStarterData(tmp / "share/filbrac/Data");
        FAIL() << "no error";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Impossible de cr\u00e9er le fichier \"" + (tmp / "share/filbrac/Data/Categories.xml")
                                             + "\". Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable");
    }
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"share"});
}
