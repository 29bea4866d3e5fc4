// The lock on a data folder: who excludes whom, through a link, on a folder
// not made yet, and once its holder lets go.
#include "FolderLock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using filbrac::data::FolderLock;
using filbrac::test::TempFolder;
using Mode = FolderLock::Mode;
using State = FolderLock::State;
namespace fs = std::filesystem;

TEST(FolderLock, TheProgramExcludesEveryoneToolsOnlyTheProgram)
{
    struct Case {
        Mode holder;
        Mode later;
        State expected;
    };
    const Case cases[] = {
        {Mode::Exclusive, Mode::Exclusive, State::HeldElsewhere},   // a second copy of the program
        {Mode::Exclusive, Mode::Shared, State::HeldElsewhere},      // the tool beside the program
        {Mode::Shared, Mode::Exclusive, State::HeldElsewhere},      // the program starting during a tool's run
        {Mode::Shared, Mode::Shared, State::Held},                  // two tools
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.holder) * 2 + int(c.later));
        auto holder = std::make_unique<FolderLock>(tmp.path(), c.holder);
        ASSERT_EQ(holder->state(), State::Held);
        FolderLock later(tmp.path(), c.later);
        EXPECT_EQ(later.state(), c.expected);
        holder.reset();
        EXPECT_EQ(later.retry(), State::Held) << "free once its holder lets go";
    }
}

TEST(FolderLock, ALinkAndAFolderNotMadeYetMeetTheSameLock)
{
    TempFolder tmp;
    fs::create_directories(tmp / "real");
    fs::create_directory_symlink(tmp / "real", tmp / "link");
    FolderLock held(tmp / "real", Mode::Exclusive);
    ASSERT_EQ(held.state(), State::Held);
    EXPECT_EQ(FolderLock(tmp / "link", Mode::Shared).state(), State::HeldElsewhere);
    EXPECT_EQ(FolderLock(tmp / "link/", Mode::Shared).state(), State::HeldElsewhere);

    // A data folder still to be made is guarded by the nearest folder above it.
    FolderLock missing(tmp / "real/New/Data", Mode::Shared);
    EXPECT_EQ(missing.folder(), tmp / "real");
    EXPECT_EQ(missing.state(), State::HeldElsewhere);
    EXPECT_EQ(FolderLock(tmp / "link/New/Data/", Mode::Shared).folder(), tmp / "link");
}
