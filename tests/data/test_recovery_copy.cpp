// Recovery copies: which table operations call for one, what a copy holds and
// gives back, which copies are offered to which data folder, damaged copies
// and a state folder that cannot be written.
#include "Errors.h"
#include "PacketIO.h"
#include "RecoveryCopy.h"
#include "TempFolder.h"
#include "Udm.h"
#include "pinned_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

// Reads the file as raw bytes, with no newline translation, so texts can be compared byte for
// byte. A file that cannot be opened gives an empty string, just as an empty file does.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The default-constructed second iterator marks end of stream, so the pair spans the whole
    // file, whitespace included.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the bytes can be read back by the very next call.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A data folder whose list (Pommes 3, Poires 1) was just written, and a state
// folder for its copies.
class RecoveryCopyTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The store was constructed before this folder existed; it has to be there before
        // SaveToFile writes into it.
        std::filesystem::create_directory(folder / "Data");
        addLine(store, "Pommes", 3);
        addLine(store, "Poires", 1);
        store.tcourses.SaveToFile(store.dataFilePath("Courses.xml"));
        // The tests rely on starting from a list that matches its file, so a failure here stops
        // the test before its body runs.
        ASSERT_FALSE(store.tcourses.HasUnwrittenChanges());
    }
    // Static and given its data module, so tests can also fill modules other than the fixture's
    // store. The line counts as stored only once Post has run.
    static void addLine(Tdm& dm, const char* product, double quantity)
    {
        dm.tcourses.Append();
        dm.tcoursesProduits->setAsString(product);
        dm.tcoursesQte->setAsFloat(quantity);
        dm.tcourses.Post();
    }
    // Two levels deep, and SetUp creates neither, so the first write of a copy has to make both.
    std::string stateFolder() const { return folder / "state/filbrac"; }
    // Builds a new object on each call, so a write and the read after it share no object, only the
    // folder.
    RecoveryCopies copies() const { return RecoveryCopies(stateFolder(), store.dataFolder()); }

    // Declaration order matters: store is initialised from folder's path, so folder must come
    // first, and on destruction store goes before the folder it points into.
    PinnedSettings settings;
    TempFolder folder;
    Tdm store{folder.path() + "/"};
};

} // namespace

TEST_F(RecoveryCopyTest, EveryStoredChangeAndEveryWriteIsToldAndNothingElse)
{
    struct Case {
        const char* name;
        std::function<void(Tdm&)> act;
        bool told;
    };
    // Each case starts from the two lines of the file. The one case that saves does so with the
    // rows just read, so later cases still find the same list. The last case leaves the edit open
    // without a Post.
    const Case cases[] = {
        {"a line posted", [](Tdm& dm) { addLine(dm, "Bananes", 2); }, true},
        {"a quantity posted", [](Tdm& dm) { dm.tcourses.Edit(); dm.tcoursesQte->setAsFloat(5); dm.tcourses.Post(); }, true},
        {"a line deleted", [](Tdm& dm) { dm.tcourses.Delete(); }, true},
        {"the list emptied", [](Tdm& dm) { dm.tcourses.EmptyDataSet(); }, true},
        {"the list written", [](Tdm& dm) { dm.tcourses.SaveToFile(dm.dataFilePath("Courses.xml")); }, true},
        {"the list read", [](Tdm& dm) { dm.tcourses.LoadFromFile(dm.dataFilePath("Courses.xml")); }, true},
        {"a cursor move", [](Tdm& dm) { dm.tcourses.First(); dm.tcourses.Next(); }, false},
        {"an insert cancelled", [](Tdm& dm) { dm.tcourses.Append(); dm.tcoursesQte->setAsFloat(4); dm.tcourses.Cancel(); }, false},
        {"a quantity being typed", [](Tdm& dm) { dm.tcourses.Edit(); dm.tcoursesQte->setAsFloat(7); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tdm dm(folder.path() + "/");
        dm.tcourses.LoadFromFile(dm.dataFilePath("Courses.xml"));
        int told = 0;
        // Attached after the load, because reading the list is itself told and would otherwise
        // count in every case.
        dm.tcourses.OnStoredChange = [&told](TClientDataSet&) { ++told; };
        c.act(dm);
        // Checks only whether the handler was called, not how often, as one action may be told
        // several times.
        EXPECT_EQ(told > 0, c.told);
    }
}

TEST_F(RecoveryCopyTest, ACopyGivesTheTableBackWithItsChangesStillUnwritten)
{
    addLine(store, "Bananes", 2);
    store.tcourses.First();
    store.tcourses.Delete();
    // One line added and one deleted leave two lines, as in the file, so a count would not show
    // the changes; the whole packet text is compared instead.
    const std::string expected = writeXmlPacket(store.tcourses.packet());
    copies().write(store.tcourses, "Courses.xml", 1797541440);
    EXPECT_NE(fileText(copies().pathFor("Courses.xml")).find("<DATAPACKET"), std::string::npos);
    // rfind limited to position 0 is a prefix test. The added slash keeps a sibling folder whose
    // name merely begins the same way from matching.
    EXPECT_EQ(copies().pathFor("Courses.xml").rfind(stateFolder() + "/", 0), 0u);

    // The next start: the file is read again, then the copy.
    Tdm next(folder.path() + "/");
    // Gives the table the fingerprint that the copy's basedOn is compared with below.
    next.tcourses.LoadFromFile(next.dataFilePath("Courses.xml"));
    const std::optional<RecoveryCopy> copy = RecoveryCopies(stateFolder(), next.dataFolder()).read("Courses.xml");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->savedAt, 1797541440);
    EXPECT_EQ(copy->dataFolder, std::filesystem::canonical(store.dataFolder()).string());
    EXPECT_EQ(copy->basedOn, next.tcourses.fileHash());
    next.tcourses.openUnwritten(copy->packet);
    EXPECT_EQ(writeXmlPacket(next.tcourses.packet()), expected);
    EXPECT_TRUE(next.tcourses.HasUnwrittenChanges());
    // Nothing was written: the file still holds the two lines.
    Tdm third(folder.path() + "/");
    third.tcourses.LoadFromFile(third.dataFilePath("Courses.xml"));
    EXPECT_EQ(third.tcourses.RecordCount(), 2);
}

TEST_F(RecoveryCopyTest, ACopyRecordsWhichFileItWasBasedOn)
{
    Tdm fresh(folder.path() + "/");   // never read its file: no fingerprint
    addLine(fresh, "Bananes", 2);
    copies().write(fresh.tcourses, "Courses.xml", 1);
    EXPECT_FALSE(copies().read("Courses.xml")->basedOn);
    addLine(store, "Bananes", 2);
    // Written under the same name, so it replaces the copy made from the fresh module.
    copies().write(store.tcourses, "Courses.xml", 1);
    EXPECT_EQ(copies().read("Courses.xml")->basedOn, store.tcourses.fileHash());
}

// The copy keeps the file's rows as last read or written, and a merge taken
// in from the folder renews them; a copy of an earlier version, without
// them, still reads, its base then being the file's rows when the file has
// not changed since.
TEST_F(RecoveryCopyTest, ACopyKeepsItsBaseRowsAndAMergedFileRenewsThem)
{
    addLine(store, "Bananes", 2);
    copies().write(store.tcourses, "Courses.xml", 1);
    EXPECT_EQ(copies().read("Courses.xml")->baseRows, store.tcourses.fileRows());
    // Bananes is posted but not written: the table has three lines while the file's rows remain
    // two.
    EXPECT_EQ(store.tcourses.fileRows().size(), 2u);

    // Stands for a second program that adds Kiwis to the same file behind the store's back.
    Tdm other(folder.path() + "/");
    other.tcourses.LoadFromFile(other.dataFilePath("Courses.xml"));
    addLine(other, "Kiwis", 1);
    other.tcourses.SaveToFile(other.dataFilePath("Courses.xml"));
    int told = 0;
    // Set only now, so the earlier Bananes line is not counted and the merge alone must be told,
    // exactly once.
    store.tcourses.OnStoredChange = [&told](TClientDataSet&) { ++told; };
    EXPECT_EQ(store.tcourses.takeFileChanges(store.dataFilePath("Courses.xml")), TClientDataSet::FileUpdate::Merged);
    EXPECT_EQ(told, 1);
    copies().write(store.tcourses, "Courses.xml", 2);
    const std::optional<RecoveryCopy> renewed = copies().read("Courses.xml");
    EXPECT_EQ(renewed->basedOn, other.tcourses.fileHash());
    EXPECT_EQ(renewed->baseRows, other.tcourses.fileRows());
    // Pommes, Poires and Kiwis. Bananes is still the store's own unwritten line, so it is no part
    // of the base.
    EXPECT_EQ(recoveryBase(*renewed, other.tcourses).size(), 3u);

    const std::string text = fileText(copies().pathFor("Courses.xml"));
    // Strips only the base rows; the recorded fingerprint stays and still matches the file that
    // other wrote, which is what lets its rows serve as the base below.
    writeText(copies().pathFor("Courses.xml"), std::regex_replace(text, std::regex(" base-rows=\"[0-9a-f ]*\""), ""));
    const std::optional<RecoveryCopy> earlier = copies().read("Courses.xml");
    ASSERT_TRUE(earlier);
    EXPECT_FALSE(earlier->baseRows);
    EXPECT_EQ(recoveryBase(*earlier, other.tcourses), other.tcourses.fileRows());
    const Tdm fresh(folder.path() + "/");   // its file read by no one: no base known
    EXPECT_TRUE(recoveryBase(*earlier, fresh.tcourses).empty());
}

TEST_F(RecoveryCopyTest, ACopyIsOfferedToItsOwnDataFolderOnly)
{
    addLine(store, "Bananes", 2);
    copies().write(store.tcourses, "Courses.xml", 1);
    TempFolder other;
    std::filesystem::create_directory(other / "Data");
    const RecoveryCopies otherCopies(stateFolder(), other / "Data");
    // The path depends on the data folder too, so several data folders can share one state folder
    // without overwriting each other's copies.
    EXPECT_NE(otherCopies.pathFor("Courses.xml"), copies().pathFor("Courses.xml"));
    // A copy that does not exist gives an empty result, not an exception.
    EXPECT_FALSE(otherCopies.read("Courses.xml"));
    // Under its name, a copy recording another folder is not taken, and named.
    std::filesystem::copy_file(copies().pathFor("Courses.xml"), otherCopies.pathFor("Courses.xml"));
    EXPECT_THROW(otherCopies.read("Courses.xml"), DatabaseError);
    // The same folder by another path is the same folder.
    EXPECT_TRUE(RecoveryCopies(stateFolder(), folder.path() + "/./Data/").read("Courses.xml"));
}

TEST_F(RecoveryCopyTest, ADamagedCopyIsRefusedThenSetAsideWithoutLoss)
{
    addLine(store, "Bananes", 2);
    copies().write(store.tcourses, "Courses.xml", 1);
    const std::string good = fileText(copies().pathFor("Courses.xml"));
    // Searched from the end, since the origin follows the packet. Cutting there lets each case
    // below damage one half and keep the other sound.
    const std::size_t trailer = good.rfind("<?filbrac-recovery");
    const std::string packet = good.substr(0, trailer), origin = good.substr(trailer);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The time pattern matches because the copy was written with time 1. Were a replacement to
    // match nothing, the bytes would stay good, the read would succeed and the case would fail as
    // taken.
    const Case cases[] = {
        {"not a packet", "garbage" + origin},
        {"cut short", good.substr(0, good.size() / 2)},
        {"no origin", packet},
        {"an unreadable time", packet + std::regex_replace(origin, std::regex("saved=\"1\""), "saved=\"1x\"")},
        {"an unreadable fingerprint", packet + std::regex_replace(origin, std::regex("based-on=\"[0-9a-f]+\""), "based-on=\"12\"")},
        {"an empty file", ""},
        {"another folder", packet + std::regex_replace(origin, std::regex("folder=\"[^\"]*\""), "folder=\"/elsewhere/Data\"")},
        {"a relative folder", packet + std::regex_replace(origin, std::regex("folder=\"[^\"]*\""), "folder=\"Data\"")},
        {"two origins", packet + origin + origin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(copies().pathFor("Courses.xml"), c.bytes);
        // Caught by hand because the message is checked as well as the throw. ADD_FAILURE does not
        // return, so the setting aside is still tested.
        try {
            (void)copies().read("Courses.xml");
            ADD_FAILURE() << "taken";
        } catch (const Error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("La copie de r\u00e9cup\u00e9ration \"")) << e.what();
        }
        // All the cases pass the same time, 7, so the check goes through the returned path and
        // must find this case's own bytes there.
        const std::string aside = copies().setAside("Courses.xml", 7);
        EXPECT_EQ(fileText(aside), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(copies().pathFor("Courses.xml")));
        EXPECT_FALSE(copies().read("Courses.xml"));
    }
}

TEST_F(RecoveryCopyTest, ACopyTheTableRefusesLeavesTheTableAsItWas)
{
    // A packet of the products table, whose layout is not that of the shopping list.
    DataPacket products = store.tproduits.packet();
    // The refusal must come before the open table is touched: the checks below want it still
    // active, with its two lines and nothing unwritten.
    EXPECT_THROW(store.tcourses.openUnwritten(products), DatabaseError);
    ASSERT_TRUE(store.tcourses.Active());
    EXPECT_EQ(store.tcourses.RecordCount(), 2);
    EXPECT_FALSE(store.tcourses.HasUnwrittenChanges());
}

TEST_F(RecoveryCopyTest, AStateFolderThatCannotBeMadeOrWrittenRaisesTheFileError)
{
    addLine(store, "Bananes", 2);
    // A plain file named state blocks the creation of state/filbrac beneath it. It has to be
    // removed before the second write can succeed.
    writeText(folder / "state", "a file where the folder would go");
    EXPECT_THROW(copies().write(store.tcourses, "Courses.xml", 1), FileError);
    std::filesystem::remove(folder / "state");
    copies().write(store.tcourses, "Courses.xml", 1);
    EXPECT_TRUE(copies().remove("Courses.xml"));
    // True means that no copy is left, not that one was deleted.
    EXPECT_TRUE(copies().remove("Courses.xml"));   // already gone
    EXPECT_FALSE(std::filesystem::exists(copies().pathFor("Courses.xml")));
    // The mask drops set-id and sticky bits, which a folder may inherit. The rest must equal
    // owner_all exactly, so group and others have no access.
    EXPECT_EQ(std::filesystem::status(stateFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST(RecoveryFolder, FollowsXdgStateHomeWhenAbsoluteElseTheHomeFolder)
{
    // Copied into strings before any setenv, which may invalidate the pointers getenv returned.
    // The test for null is needed because a std::string cannot be built from a null pointer.
    const std::string oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_STATE_HOME", "/var/state//x/", 1);
    // The doubled slash is collapsed and the trailing one dropped before filbrac is appended.
    // EXPECT rather than ASSERT lets a failing check go on to the restoring of the environment
    // below.
    EXPECT_EQ(recoveryFolder(), "/var/state/x/filbrac");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    // A relative value is ignored, not resolved against the current folder, and gives the same
    // result as an unset one.
    EXPECT_EQ(recoveryFolder(), "/home/someone/.local/state/filbrac");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(recoveryFolder(), "/home/someone/.local/state/filbrac");
    ::setenv("HOME", oldHome.c_str(), 1);
    // With no earlier value nothing is set, as the variable was already unset above.
    if (!oldState.empty())
        ::setenv("XDG_STATE_HOME", oldState.c_str(), 1);
}
