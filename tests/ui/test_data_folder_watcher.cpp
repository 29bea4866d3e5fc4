// A data folder written by another computer while the program runs: the
// watched tables take each change at once (reloaded, or merged and kept
// unwritten), write nothing, and ignore the program's own saves; the watch
// outlives the renames that saves make, through a symbolic link too.
#include "DataFolderWatcher.h"

#include "MessageBoxes.h"

#include "PacketTestUtil.h"
#include "Udm.h"
#include "pinned_settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace filbrac::data;
using filbrac::ui::DataFolderWatcher;
namespace fs = std::filesystem;

namespace {

void addLine(Tdm& store, const std::string& product)
{
    store.tcourses.Append();
    store.tcoursesProduits->setAsString(product);
    store.tcoursesQte->setAsFloat(1);
    store.tcourses.Post();
}

std::vector<std::string> products(Tdm& store)
{
    std::vector<std::string> shown;
    for (store.tcourses.First(); !store.tcourses.Eof(); store.tcourses.Next())
        shown.push_back(store.tcoursesProduits->AsString());
    return shown;
}

class Watching : public ::testing::TestWithParam<bool> {
protected:
    filbrac::test::PinnedSettings settings;
    QTemporaryDir tmp;
    std::string program;   // the folder whose Data the program uses

    void SetUp() override
    {
        const std::string root = tmp.path().toStdString();
        program = root + "/program/";
        fs::create_directory(program);
        // Through a symbolic link into a synced folder, or the folder itself.
        if (GetParam()) {
            fs::create_directories(root + "/Sync/Data");
            fs::create_directory_symlink(root + "/Sync/Data", program + "Data");
        } else {
            fs::create_directory(program + "Data");
        }
        Tdm first(program);
        addLine(first, "Pain");
        first.tcourses.SaveToFile(first.dataFilePath("Courses.xml"));
        for (TClientDataSet* t : {&first.tcategories, &first.tproduits})
            t->SaveToFile(first.dataFilePath(t == &first.tcategories ? "Categories.xml" : "Produits.xml"));
    }
    std::unique_ptr<Tdm> computer()
    {
        auto store = std::make_unique<Tdm>(program);
        store->DataModuleCreate([](std::exception_ptr e) { std::rethrow_exception(e); });
        return store;
    }
};

TEST_P(Watching, TablesTakeTheOtherComputersWritesAndIgnoreTheirOwn)
{
    auto here = computer();
    auto there = computer();
    DataFolderWatcher watcher(*here);
    QSignalSpy updated(&watcher, &DataFolderWatcher::tablesUpdated);
    const std::string courses = here->dataFilePath("Courses.xml");

    // Nothing unwritten here: the list is reloaded, nothing is written.
    addLine(*there, "Lait");
    there->tcourses.SaveToFile(courses);
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait"}));
    EXPECT_FALSE(here->tcourses.HasUnwrittenChanges());

    // This program's own save is no change to take.
    updated.clear();
    addLine(*here, "Sucre");
    here->tcourses.SaveToFile(courses);
    EXPECT_FALSE(updated.wait(800));

    // A line typed here and not written stays unwritten through a merge;
    // the watch was armed again after the renames.
    addLine(*here, "Beurre");
    there->tcourses.LoadFromFile(courses);
    addLine(*there, "Oeufs");
    there->tcourses.SaveToFile(courses);
    const std::string written = filbrac::test::readBytes(courses);
    ASSERT_TRUE(updated.wait(5000));
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait", "Sucre", "Oeufs", "Beurre"}));
    EXPECT_TRUE(here->tcourses.HasUnwrittenChanges());
    EXPECT_EQ(filbrac::test::readBytes(courses), written);
}

// A conflict copy is offered on a question naming it: "&Oui" adds its
// missing rows (unwritten) and trashes it, "&Non" keeps it and it is not
// offered again.
TEST_P(Watching, ConflictCopiesAreOfferedAndTrashedOnYes)
{
    const std::string trashHome = tmp.path().toStdString() + "/home-data";
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(trashHome));
    auto here = computer();
    auto there = computer();
    addLine(*there, "Lait");
    const std::string copy = here->dataFolder() + "/Courses.sync-conflict-20261218-010203-ABCDEFG.xml";
    const std::string kept = here->dataFolder() + "/Courses (Marie's conflicted copy 2026-12-18).xml";
    there->tcourses.SaveToFile(copy);
    fs::copy_file(copy, kept);

    std::vector<QString> asked;
    filbrac::widgets::setMessageBoxResponder([&](const filbrac::widgets::MessageBoxRequest& r) {
        asked.push_back(r.text);
        return r.text.contains(QStringLiteral("Marie")) ? filbrac::widgets::MsgButton::No
                                                        : filbrac::widgets::MsgButton::Yes;
    });
    DataFolderWatcher watcher(*here);
    watcher.checkNowWithCopies();
    watcher.checkNowWithCopies();
    filbrac::widgets::setMessageBoxResponder(nullptr);
    qunsetenv("XDG_DATA_HOME");

    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("\u00ab Courses (Marie's conflicted copy 2026-12-18).xml \u00bb")));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("Courses.sync-conflict-20261218-010203-ABCDEFG.xml")));
    EXPECT_EQ(products(*here), (std::vector<std::string>{"Pain", "Lait"}));
    EXPECT_TRUE(here->tcourses.HasUnwrittenChanges());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(trashHome + "/Trash/files/Courses.sync-conflict-20261218-010203-ABCDEFG.xml"));
    EXPECT_TRUE(fs::exists(kept));
}

INSTANTIATE_TEST_SUITE_P(DataFolder, Watching, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "SymlinkedFolder" : "PlainFolder"; });

} // namespace
