// Loading and saving data files, start-up loading, and every file error with
// the state it leaves behind.
#include "ContentHash.h"
#include "Errors.h"
#include "FormatSettings.h"
#include "PacketIO.h"
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "Udm.h"
#include "error_text.h"
#include "table_inspector.h"
#include "pinned_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

// Opening words of the two file errors. The tests append the path, a closing quote, a full stop
// and the system's reason, so these stop right after the opening quote. Saves use the first and
// loads the second.
const char* kCreateError = "Impossible de cr\u00e9er le fichier \"";
const char* kOpenError = "Impossible d'ouvrir le fichier \"";

// Reads one field of the visible rows, in the order the table shows them, by moving the table's
// own cursor. The cursor is left past the last row, so a caller that needs a current record must
// position it again.
std::vector<std::string> column(TClientDataSet& table, int field = 0)
{
    std::vector<std::string> values;
    for (table.First(); !table.Eof(); table.Next())
        values.push_back(table.Fields()[static_cast<std::size_t>(field)]->AsString());
    return values;
}

// The names are sorted because a directory iterator gives no fixed order. Everything in the folder
// is listed, so a temporary file left behind by a save makes the comparison fail.
std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DataFiles : public ::testing::Test {
protected:
    PinnedSettings settings;
    void SetUp() override
    {
        // The stores are built on the temporary folder and expect their files in Data below it.
        // Without this folder the saves would fail with the missing-folder error.
        fs::create_directory(tmp / "Data");
    }
    std::string dataFile(const std::string& name) const { return tmp / ("Data/" + name); }
    void putFixture(const std::string& fixtureName, const std::string& fileName) const
    {
        // The bytes are copied unchanged, so a test can later compare the file with the same
        // fixture to prove that nothing touched it.
        writeBytes(dataFile(fileName), fixture(fixtureName));
    }
    // A categories table edited as in the history example.
    void fillCategoriesWithHistory(Tdm& store) const
    {
        // Leaves one visible row, Agrumes, out of two insertions, one modification and one
        // deletion. The steps and their order matter: the saved history is compared byte for byte
        // with categories_history.xml.
        TClientDataSet& t = store.tcategories;
        t.Append();
        store.tcategoriesCategories->setAsString("Fruits");
        t.Post();
        t.Append();
        store.tcategoriesCategories->setAsString("L\u00e9gumes");
        t.Post();
        // Posting the second row left the cursor on it, so the edit must go back to reach Fruits.
        t.First();
        t.Edit();
        store.tcategoriesCategories->setAsString("Agrumes");
        t.Post();
        // First then Next lands on the second row, so it is Légumes that gets deleted and Agrumes
        // that stays.
        t.First();
        t.Next();
        t.Delete();
    }

    TempFolder tmp;
};

} // namespace

TEST_F(DataFiles, FolderAndPaths)
{
    // The base folder is given with its trailing slash, as in the other tests, and the data folder
    // comes back without one. The test creates neither folder: it checks how the paths are put
    // together.
    Tdm store("/opt/filbrac/");
    EXPECT_EQ(store.dataFolder(), "/opt/filbrac/Data");
    EXPECT_EQ(store.dataFilePath("Courses.xml"), "/opt/filbrac/Data/Courses.xml");
}

TEST_F(DataFiles, SaveWritesTheWorkedExampleAndLoadingGivesItBack)
{
    Tdm store(tmp.path() + "/");
    fillCategoriesWithHistory(store);
    store.tcategories.SaveToFile(dataFile("Categories.xml"));
    EXPECT_EQ(readBytes(dataFile("Categories.xml")), fixture("categories_history.xml"));
    // The save leaves the table open in browse state, and the deleted row stays hidden from a
    // normal walk through it.
    EXPECT_EQ(store.tcategories.State(), DataSetState::dsBrowse);
    EXPECT_EQ(column(store.tcategories), std::vector<std::string>{"Agrumes"});

    Tdm other(tmp.path() + "/");
    other.tcategories.LoadFromFile(dataFile("Categories.xml"));
    // The visible rows alone would not show a lost history, so the change log and the status of
    // each slot are compared too.
    EXPECT_EQ(changeLog(other.tcategories), changeLog(store.tcategories));
    EXPECT_EQ(slotStatuses(other.tcategories), slotStatuses(store.tcategories));
    // Saving what was just loaded must give the same bytes again, which shows that loading dropped
    // nothing the format carries.
    other.tcategories.SaveToFile(dataFile("Again.xml"));
    EXPECT_EQ(readBytes(dataFile("Again.xml")), fixture("categories_history.xml"));
    // The folder holds the two files and nothing left over.
    EXPECT_EQ(folderEntries(tmp / "Data"), (std::vector<std::string>{"Again.xml", "Categories.xml"}));
}

TEST_F(DataFiles, SavePostsAPendingChangeFirstAndChoosesTheFormByExtension)
{
    Tdm store(tmp.path() + "/");
    // The row is deliberately left unposted. The save has to post it, otherwise Fruits would be
    // missing from the file and the table would still be in insert state.
    store.tcategories.Append();
    store.tcategoriesCategories->setAsString("Fruits");
    // The capitals check that the extension is compared without regard to case: a.XML gets the XML
    // form, while a.dat below gets the binary one.
    store.tcategories.SaveToFile(dataFile("a.XML"));
    EXPECT_EQ(store.tcategories.State(), DataSetState::dsBrowse);
    EXPECT_EQ(readBytes(dataFile("a.XML")).substr(0, 5), "<?xml");
    store.tcategories.SaveToFile(dataFile("a.dat"));
    const std::string binary = readBytes(dataFile("a.dat"));
    // The binary form is recognised here by its first four bytes, as the XML form is by the start
    // of its declaration.
    EXPECT_EQ(binary.substr(0, 4), "\x96\x19\xE0\xBD");

    Tdm other(tmp.path() + "/");
    other.tcategories.LoadFromFile(dataFile("a.dat"));
    EXPECT_EQ(column(other.tcategories), std::vector<std::string>{"Fruits"});
    // The binary form carries the history as well: the one appended row comes back with its one
    // change log entry.
    EXPECT_EQ(changeLog(other.tcategories), (std::vector<ChangeLogEntry>{{1, 0, 4}}));
}

// A table remembers which bytes its file held when it last read or wrote it,
// so that a later write can tell whether someone else changed the file.
TEST_F(DataFiles, TheTableRemembersTheFingerprintOfItsFile)
{
    Tdm store(tmp.path() + "/");
    // A table that has neither read nor written a file has no fingerprint, which is different from
    // having the fingerprint of an empty file.
    EXPECT_FALSE(store.tcategories.fileHash());
    fillCategoriesWithHistory(store);
    store.tcategories.SaveToFile(dataFile("Categories.xml"));
    EXPECT_EQ(store.tcategories.fileHash(), contentHash(readBytes(dataFile("Categories.xml"))));
    // Saving under another name moves the fingerprint to the new file. The two forms have
    // different bytes, so a value kept from the XML save would not match.
    store.tcategories.SaveToFile(dataFile("Categories.dat"));
    EXPECT_EQ(store.tcategories.fileHash(), contentHash(readBytes(dataFile("Categories.dat"))));

    Tdm other(tmp.path() + "/");
    putFixture("categories_history.xml", "Other.xml");
    other.tcategories.LoadFromFile(dataFile("Other.xml"));
    // Loading sets the fingerprint from the bytes as they were on disk, so it can be compared with
    // the fixture directly.
    EXPECT_EQ(other.tcategories.fileHash(), contentHash(fixture("categories_history.xml")));
    // Guards the equalities above: they would also hold if the hash gave one value for everything.
    EXPECT_NE(contentHash("a"), contentHash("b"));
}

// A save formats the table's slots in place; its bytes must be those of the
// packet the table gives, with history and without (where only visible slots
// travel, even when the packet that filled the table had hidden ones).
TEST_F(DataFiles, SavedBytesAreThoseOfTheTablesPacket)
{
    Tdm store(tmp.path() + "/");
    DataPacket loaded;
    // Of these three slots only Poires, with state 0, is visible. Pommes is marked as an original
    // and the third row as deleted, so neither should reach the file.
    loaded.fields = produitsDefs();
    loaded.rows = {{std::string("Fruits"), std::string("Pommes"), 2.5},
                   {std::string("Fruits"), std::string("Poires"), 3.0},
                   {std::string("L\xE9gumes"), std::string("Pain & \"Co\""), Value{}}};
    loaded.rowStates = {rsOriginal, 0, rsDeleted};
    // The packet is moved into the table, so the test must not read it after this line and asks
    // the table for its packet instead.
    store.tproduits.openFromPacket(std::move(loaded));
    store.tproduits.SaveToFile(dataFile("Produits.xml"));
    EXPECT_EQ(readBytes(dataFile("Produits.xml")), writeXmlPacket(store.tproduits.packet()));
    // One row out of three shows that the hidden slots were left out. Comparing the two outputs
    // alone would not show it if both kept them.
    EXPECT_EQ(store.tproduits.packet().rows.size(), 1u);

    // The other half of the check: this table has a change log, so its hidden slots do have to be
    // written.
    fillCategoriesWithHistory(store);
    store.tcategories.SaveToFile(dataFile("Categories.xml"));
    EXPECT_EQ(readBytes(dataFile("Categories.xml")), writeXmlPacket(store.tcategories.packet()));
}

TEST_F(DataFiles, AFileHoldingControlCharactersLoadsAndIsWrittenBackAsItWas)
{
    // Typed text and CSV imports refuse them; files that hold them stay usable.
    DataPacket p;
    // The file is made straight from a packet, because setting the text through a field would go
    // through the check that refuses these characters.
    p.fields = {textDef("Categories", 30)};
    // One value mixes control characters with letters and the other is nothing but one, so a
    // reader that strips them would change the first and empty the second.
    p.rows = {{std::string("Fru\x01its\x0B")}, {std::string("\x1F")}};
    p.rowStates = {0, 0};
    const std::string bytes = writeXmlPacket(p);
    writeBytes(dataFile("Categories.xml"), bytes);
    Tdm store(tmp.path() + "/");
    store.tcategories.LoadFromFile(dataFile("Categories.xml"));
    EXPECT_EQ(column(store.tcategories), (std::vector<std::string>{"Fru\x01its\x0B", "\x1F"}));
    store.tcategories.SaveToFile(dataFile("Categories.xml"));
    EXPECT_EQ(readBytes(dataFile("Categories.xml")), bytes);
}

TEST_F(DataFiles, ClosedTableSaveDoesNothing)
{
    Tdm store(tmp.path() + "/");
    // The other tests use a new store's tables without opening them, so this one has to be closed
    // explicitly.
    store.tcourses.setActive(false);
    // errorOf gives "(no error)" when nothing is thrown, so the silent return is checked as a
    // result, together with the absence of a file.
    EXPECT_EQ(errorOf<Error>([&] { store.tcourses.SaveToFile(dataFile("Courses.xml")); }), "(no error)");
    EXPECT_FALSE(fs::exists(dataFile("Courses.xml")));
}

TEST_F(DataFiles, SaveErrorsLeaveTheOldFileAndThePendingChange)
{
    struct Case {
        const char* name;
        std::string path;
        // Run after the table is loaded and its edit begun, just before the save, so that the
        // obstacle affects the save and not the set-up.
        std::function<void()> prepare;
        const char* systemText;
    };
    const std::string target = dataFile("Categories.xml");
    const Case cases[] = {
        {"missing folder", tmp / "Nowhere/Categories.xml", [] {}, "Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable"},
        {"read-only folder", target, [&] { fs::permissions(tmp / "Data", fs::perms::owner_read | fs::perms::owner_exec); },
         "Acc\u00e8s refus\u00e9"},
        {"read-only file", target, [&] { fs::permissions(target, fs::perms::owner_read); }, "Acc\u00e8s refus\u00e9"},
        {"folder in the file's place", tmp / "Data/Dir.xml", [&] { fs::create_directory(tmp / "Data/Dir.xml"); },
         "Acc\u00e8s refus\u00e9"},
    };
    // Each round starts from a fresh file and a new store, so no state passes from one error to
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFixture("categories.xml", "Categories.xml");
        Tdm store(tmp.path() + "/");
        store.tcategories.LoadFromFile(target);
        store.tcategories.Edit();
        store.tcategoriesCategories->setAsString("Chang\u00e9");
        c.prepare();
        // The message names the path that was asked for, followed by the system's reason. A
        // temporary name used on the way must not show up in it.
        EXPECT_EQ(errorOf<Error>([&] { store.tcategories.SaveToFile(c.path); }),
                  kCreateError + c.path + "\". " + c.systemText);
        // A successful save posts the pending change and ends in browse state. A failed one must
        // leave the edit open with the typed text, so that the user can correct the cause and save
        // again.
        EXPECT_EQ(store.tcategories.State(), DataSetState::dsEdit);
        EXPECT_TRUE(store.tcategories.Modified());
        EXPECT_EQ(store.tcategoriesCategories->AsString(), "Chang\u00e9");
        // The permissions are put back in every round, whether the case changed them or not: the
        // next putFixture must be able to write the file, and a later case creates Dir.xml in this
        // folder.
        fs::permissions(tmp / "Data", fs::perms::owner_all);
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(readBytes(target), fixture("categories.xml"));
        // The folder must hold the old file, plus Dir.xml in the case that makes it. Anything else
        // would be a leftover of the failed save.
        std::vector<std::string> expected = {"Categories.xml"};
        if (fs::exists(tmp / "Data/Dir.xml"))
            expected.push_back("Dir.xml");
        EXPECT_EQ(folderEntries(tmp / "Data"), expected);
        // Removing a path that does not exist is not an error, so this line serves the cases
        // without Dir.xml too.
        fs::remove(tmp / "Data/Dir.xml");
    }
}

TEST_F(DataFiles, AFailedWriteIsReportedAndLeavesTheOldFile)
{
    putFixture("categories.xml", "Categories.xml");
    Tdm store(tmp.path() + "/");
    const std::string target = dataFile("Categories.xml");
    store.tcategories.LoadFromFile(target);
    store.tcategories.Append();
    // The posted row makes the table differ from its file, so finding the old bytes afterwards
    // proves that the failed save did not replace them.
    store.tcategoriesCategories->setAsString(std::string(30, 'x'));
    store.tcategories.Post();

    // A file-size limit below the packet's size fails the write as a full disk would.
    struct rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default the system ends a process that writes past its file-size limit. With the signal
    // ignored, the write returns an error instead, which is what the save must report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Starting from the old values keeps the hard limit as it was. Only the soft limit is lowered,
    // so the process is allowed to raise it again afterwards.
    struct rlimit small = old;
    small.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The error is kept in a string and checked after the limit is restored, because the limit
    // covers the whole process, including any file the test run itself writes to. The limit goes
    // back before the signal handler.
    const std::string error = errorOf<Error>([&] { store.tcategories.SaveToFile(target); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(error, kCreateError + target + "\". Espace insuffisant sur le disque");
    EXPECT_EQ(readBytes(target), fixture("categories.xml"));
    EXPECT_EQ(folderEntries(tmp / "Data"), std::vector<std::string>{"Categories.xml"});
}

TEST_F(DataFiles, SaveKeepsTheFilesPermissions)
{
    putFixture("categories.xml", "Categories.xml");
    // The mode is 0640, neither the 0600 of a private temporary file nor the 0644 a new file gets
    // under the common umask of 022, so a save that does not carry the mode over would show.
    fs::permissions(dataFile("Categories.xml"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    Tdm store(tmp.path() + "/");
    store.tcategories.SaveToFile(dataFile("Categories.xml"));
    EXPECT_EQ(fs::status(dataFile("Categories.xml")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(DataFiles, OpenErrorsCloseTheTableWhichReopensWithItsOldContent)
{
    struct Case {
        const char* name;
        std::string path;
        const char* systemText;
    };
    fs::create_directory(tmp / "Data/Dir.xml");
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // The load must therefore refuse it by its type before such a wait.
    ASSERT_EQ(::mkfifo(dataFile("Pipe.xml").c_str(), 0600), 0);
    // The link has an ordinary name inside the data folder, so the type has to be checked on what
    // it points to, not on the link itself.
    fs::create_symlink("/dev/zero", dataFile("Zero.xml"));
    // A pipe or a device would make a read wait or never end.
    const Case cases[] = {
        {"missing file", dataFile("Categories.xml"), "Le fichier sp\u00e9cifi\u00e9 est introuvable"},
        {"missing folder", tmp / "Nowhere/Categories.xml", "Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable"},
        {"a folder", dataFile("Dir.xml"), "Acc\u00e8s refus\u00e9"},
        {"a pipe", dataFile("Pipe.xml"), "Acc\u00e8s refus\u00e9"},
        {"a device", "/dev/zero", "Acc\u00e8s refus\u00e9"},
        {"a link to a device", dataFile("Zero.xml"), "Acc\u00e8s refus\u00e9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tdm store(tmp.path() + "/");
        // A posted row gives the table some content to lose. The failed load closes the table but
        // must not discard that content, which reopening then shows.
        store.tcategories.Append();
        store.tcategoriesCategories->setAsString("Avant");
        store.tcategories.Post();
        EXPECT_EQ(errorOf<Error>([&] { store.tcategories.LoadFromFile(c.path); }), kOpenError + c.path + "\". " + c.systemText);
        EXPECT_FALSE(store.tcategories.Active());
        store.tcategories.setActive(true);
        EXPECT_EQ(column(store.tcategories), std::vector<std::string>{"Avant"});
    }
}

TEST_F(DataFiles, ErrorsNameTheExpandedPath)
{
    Tdm store(tmp.path() + "/");
    const std::string cwd = fs::current_path().string();
    // A relative path is resolved against the current folder, which is set so that
    // Data/../Data//Absent.xml becomes Data/Absent.xml in the temporary folder. The message must
    // give that absolute, tidied form.
    fs::current_path(tmp.path());
    const std::string error = errorOf<Error>([&] { store.tcategories.LoadFromFile("Data/../Data//Absent.xml"); });
    // The current folder belongs to the whole process, so it goes back before the check and before
    // the temporary folder is removed.
    fs::current_path(cwd);
    EXPECT_EQ(error, kOpenError + dataFile("Absent.xml") + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable");
}

TEST_F(DataFiles, PacketErrorsCloseTheTableAndReopeningFailsAgain)
{
    struct Case {
        const char* name;
        std::string bytes;
        // Chooses the table that loads the file: the products' one for the field checks, the
        // categories' one for the others.
        bool products;
        std::string error;
    };
    // These two fields are what the products' table expects, so each products case differs only in
    // its third field: absent, text, or integer.
    const std::string produitsFields = "<FIELD attrname=\"Categories\" fieldtype=\"string\" WIDTH=\"30\"/>"
                                       "<FIELD attrname=\"Produits\" fieldtype=\"string\" WIDTH=\"50\"/>";
    // The packet has no rows, so an error can come only from its fields.
    const auto packet = [](const std::string& fields) {
        return "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>";
    };
    // The first three cases fail while the packet itself is read, and their messages name no
    // table. The last three are readable packets that do not fit the table's fields, so the
    // message starts with the table's name. An integer price is refused although it is a number:
    // the field must be Currency.
    const Case cases[] = {
        {"hello", "hello", false, "Mismatch in datapacket."},
        {"no rows element", fixture("no_rowdata.xml"), false, "Mismatch in datapacket."},
        {"unknown field type", fixture("invalid_field_type.xml"), false, "Invalid field type."},
        {"missing field", packet(produitsFields), true, "tproduits: Champ 'Prix' non trouv\u00e9"},
        {"wrong family", packet(produitsFields + "<FIELD attrname=\"Prix\" fieldtype=\"string\" WIDTH=\"10\"/>"), true,
         "tproduits: Type inad\u00e9quat pour le champ 'Prix', attendu : Currency actuel : String"},
        {"integer price", packet(produitsFields + "<FIELD attrname=\"Prix\" fieldtype=\"i4\"/>"), true,
         "tproduits: Type inad\u00e9quat pour le champ 'Prix', attendu : Currency actuel : Integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dataFile("File.xml"), c.bytes);
        Tdm store(tmp.path() + "/");
        TClientDataSet& table = c.products ? store.tproduits : store.tcategories;
        EXPECT_EQ(errorOf<Error>([&] { table.LoadFromFile(dataFile("File.xml")); }), c.error);
        EXPECT_FALSE(table.Active());
        // Unlike after a file that could not be opened, the old content does not come back:
        // activating the table meets the same packet error again and leaves it closed.
        EXPECT_EQ(errorOf<Error>([&] { table.setActive(true); }), c.error);
        EXPECT_FALSE(table.Active());
    }
}

TEST_F(DataFiles, AnEmptyFileGivesBackWhatTheTableHeld)
{
    // Zero bytes are neither an open error nor a bad packet. A plain load then keeps the table
    // open with its rows, whereas ReloadDataFiles, tested below, ends with none.
    writeBytes(dataFile("Empty.xml"), "");
    Tdm store(tmp.path() + "/");
    store.tcategories.Append();
    store.tcategoriesCategories->setAsString("Avant");
    store.tcategories.Post();
    store.tcategories.LoadFromFile(dataFile("Empty.xml"));
    EXPECT_TRUE(store.tcategories.Active());
    EXPECT_EQ(column(store.tcategories), std::vector<std::string>{"Avant"});
}

TEST_F(DataFiles, BinaryFilesLoadWithTheirRows)
{
    putFixture("courses_history.bin", "Courses.dat");
    Tdm store(tmp.path() + "/");
    store.tcourses.LoadFromFile(dataFile("Courses.dat"));
    // One visible row but two change log entries: the history in the binary file is loaded too,
    // not just the current values.
    EXPECT_EQ(column(store.tcourses, 3), std::vector<std::string>{"3"});
    EXPECT_EQ(changeLog(store.tcourses).size(), 2u);
}

TEST_F(DataFiles, StartUpLoadsTheThreeFilesInOrder)
{
    putFixture("categories.xml", "Categories.xml");
    writeBytes(dataFile("Produits.xml"),
               writeXmlPacket([] {
                   DataPacket p;
                   p.fields = produitsDefs();
                   // The file starts with a product of another category, so the check below can
                   // tell a filtered list from a complete one.
                   p.rows = {{std::string("L\xE9gumes"), std::string("Ail"), 3.0},
                             {std::string("Fruits"), std::string("Pommes"), 2.5},
                             {std::string("Fruits"), std::string("Poires"), 2.75}};
                   p.rowStates = {0, 0, 0};
                   return p;
               }()));
    putFixture("courses_history.xml", "Courses.xml");
    Tdm store(tmp.path() + "/");
    // Rethrowing in the handler makes any loading error end the test, since all three files are
    // present and valid.
    store.DataModuleCreate([](std::exception_ptr error) { std::rethrow_exception(error); });
    EXPECT_EQ(store.tcategoriesCategories->AsString(), "Fruits");
    // Only the products of the current category, Fruits, are shown, so Ail is absent. Pommes
    // before Poires is the file's order, not the alphabetical one.
    EXPECT_EQ(column(store.tproduits, 1), (std::vector<std::string>{"Pommes", "Poires"}));
    EXPECT_EQ(column(store.tcourses, 3), std::vector<std::string>{"3"});
}

TEST_F(DataFiles, StartUpLoadsEachFileOnItsOwn)
{
    struct Case {
        const char* name;
        const char* categories;  // fixture, or nullptr for no file
        const char* produits;
        // Expected messages in loading order, categories before products. An empty list means that
        // the handler must not be called.
        std::vector<std::string> errors;
        bool categoriesOpen, produitsOpen;
        // Compared only when the categories' table is open; in the cases where it stays closed the
        // number is not used.
        int categoriesRows;
    };
    // A missing or unreadable file leaves its own table closed. An empty categories file is
    // different: it gives no error, and the table is open with no rows because it held none
    // before.
    const Case cases[] = {
        {"products missing", "categories.xml", nullptr,
         {kOpenError + dataFile("Produits.xml") + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable"}, true, false, 2},
        {"categories not a packet", "hello.xml", "produits.xml", {"Mismatch in datapacket."}, false, true, 0},
        {"categories missing, products not a packet", nullptr, "hello.xml",
         {kOpenError + dataFile("Categories.xml") + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable",
          "Mismatch in datapacket."},
         false, false, 0},
        {"categories empty", "empty.xml", "produits.xml", {}, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied in each round, otherwise a file from the previous case would stand
        // in for one that this case wants missing.
        fs::remove_all(tmp / "Data");
        fs::create_directory(tmp / "Data");
        if (c.categories)
            putFixture(c.categories, "Categories.xml");
        if (c.produits)
            putFixture(c.produits, "Produits.xml");
        putFixture("courses_history.xml", "Courses.xml");
        Tdm store(tmp.path() + "/");
        std::vector<std::string> errors;
        // This handler records the message and returns instead of rethrowing, which lets the
        // loading go on to the next file.
        store.DataModuleCreate([&](std::exception_ptr error) { errors.push_back(errorOf<Error>([&] { std::rethrow_exception(error); })); });
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(store.tcategories.Active(), c.categoriesOpen);
        EXPECT_EQ(store.tproduits.Active(), c.produitsOpen);
        if (c.categoriesOpen) {
            EXPECT_EQ(store.tcategories.RecordCount(), c.categoriesRows);
        }
        // Whatever failed before it, the list is read, and a save writes it back whole.
        ASSERT_TRUE(store.tcourses.Active());
        EXPECT_EQ(column(store.tcourses, 3), std::vector<std::string>{"3"});
        // The bytes are read before the save overwrites them. The list has a history, so equality
        // also shows that its hidden slots survived.
        const std::string listBytes = readBytes(dataFile("Courses.xml"));
        store.tcourses.SaveToFile(dataFile("Courses.xml"));
        EXPECT_EQ(readBytes(dataFile("Courses.xml")), listBytes);
    }
}

// After a restore: the tables hold what the files hold, exactly as after a
// start, and nothing of what they held before.
TEST_F(DataFiles, ReloadingTheFilesIsStartUpLoadingAgain)
{
    putFixture("categories.xml", "Categories.xml");
    putFixture("produits.xml", "Produits.xml");
    putFixture("courses_history.xml", "Courses.xml");
    Tdm store(tmp.path() + "/");
    store.DataModuleCreate([](std::exception_ptr error) { std::rethrow_exception(error); });
    store.tcourses.Append();   // a line no save has written
    store.tcoursesProduits->setAsString("Cerises");
    store.tcourses.Post();
    store.tcategories.Edit();   // a change still being typed
    store.tcategoriesCategories->setAsString("Agrumes");

    // Each file now differs in its own way: categories is empty, products is gone and the list is
    // a packet without rows. None of the rows loaded at the start may remain.
    putFixture("empty.xml", "Categories.xml");   // 0 bytes
    fs::remove(dataFile("Produits.xml"));
    putFixture("courses_empty.xml", "Courses.xml");
    std::vector<std::string> errors;
    // The reload runs with an edit still open in the categories. It must neither stop on it nor
    // post it.
    store.ReloadDataFiles([&](std::exception_ptr error) { errors.push_back(errorOf<Error>([&] { std::rethrow_exception(error); })); });

    // Only the missing file is reported. The empty file and the list without rows are normal
    // content.
    EXPECT_EQ(errors, std::vector<std::string>{kOpenError + dataFile("Produits.xml") + "\". Le fichier sp\u00e9cifi\u00e9 est introuvable"});
    ASSERT_TRUE(store.tcategories.Active());
    EXPECT_EQ(store.tcategories.RecordCount(), 0);   // not the rows held before the load
    EXPECT_FALSE(store.tproduits.Active());
    ASSERT_TRUE(store.tcourses.Active());
    // The loaded line and the unsaved Cerises are both gone, so the list comes from the file
    // alone.
    EXPECT_EQ(store.tcourses.RecordCount(), 0);
    // The products' table, reopened, has its fields and no rows, as after a start without its file.
    store.tproduits.setActive(true);
    EXPECT_EQ(store.tproduits.RecordCount(), 0);
}
