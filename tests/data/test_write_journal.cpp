// The journal of this computer's writes: a write is found by the fingerprint
// of its bytes with the base it was merged with, per data file, across a
// restart; a short history per file; a damaged journal knows nothing.
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "WriteJournal.h"

#include <gtest/gtest.h>

using namespace filbrac::data;
using namespace filbrac::test;

namespace {

TEST(WriteJournal, FindsEachWriteWithItsBaseAfterARestart)
{
    TempFolder folder;
    const std::string path = folder / "journal";
    {
        WriteJournal journal(path);
        EXPECT_FALSE(journal.baseOf("Courses.xml", 1));
        journal.record("Courses.xml", 1, {10, 11}, 100);
        journal.record("Produits.xml", 2, {}, 101);
        journal.record("Courses.xml", 3, {12}, 102);
    }
    const WriteJournal journal(path);
    EXPECT_EQ(journal.baseOf("Courses.xml", 1), (RowFingerprints{10, 11}));
    EXPECT_EQ(journal.baseOf("Produits.xml", 2), RowFingerprints{});
    EXPECT_EQ(journal.baseOf("Courses.xml", 3), RowFingerprints{12});
    // A write is one data file's.
    EXPECT_FALSE(journal.baseOf("Produits.xml", 1));
}

TEST(WriteJournal, KeepsTheLastWritesOfEachFile)
{
    TempFolder folder;
    WriteJournal journal(folder / "journal");
    journal.record("Categories.xml", 99, {1}, 1);
    for (std::uint64_t w = 1; w <= WriteJournal::kept + 2; ++w)
        journal.record("Courses.xml", w, {w}, static_cast<std::int64_t>(w));
    const WriteJournal reread(folder / "journal");
    EXPECT_FALSE(reread.baseOf("Courses.xml", 2));
    EXPECT_EQ(reread.baseOf("Courses.xml", 3), RowFingerprints{3});
    EXPECT_EQ(reread.baseOf("Courses.xml", WriteJournal::kept + 2), RowFingerprints{WriteJournal::kept + 2});
    EXPECT_EQ(reread.baseOf("Categories.xml", 99), RowFingerprints{1});
}

TEST(WriteJournal, DamagedLinesAndJournalsKnowNoWrite)
{
    TempFolder folder;
    const std::string path = folder / "journal";
    writeBytes(path, "filbrac-journal 1\nCourses.xml 0000000000000001 5 000000000000000a zz\n"
                     "Courses.xml 0000000000000002 6 000000000000000b\nCourses.xml\n");
    const WriteJournal journal(path);
    EXPECT_FALSE(journal.baseOf("Courses.xml", 1));
    EXPECT_EQ(journal.baseOf("Courses.xml", 2), RowFingerprints{11});
    writeBytes(path, "something else\nCourses.xml 0000000000000002 6 000000000000000b\n");
    EXPECT_FALSE(WriteJournal(path).baseOf("Courses.xml", 2));
}

} // namespace
