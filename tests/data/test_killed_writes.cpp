// The safe save's temporary files: a write killed at any point leaves the
// old file whole, and the next write into the folder (or start-up) removes
// what killed writers left, never the file of a writer still running.
#include "FileBytes.h"
#include "PacketTestUtil.h"
#include "TempFolder.h"
#include "Udm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace filbrac::data;
using namespace filbrac::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void killAndWait(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A process id that no process holds any more.
pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

class KilledWrites : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(data()); }
    void TearDown() override { useUnnamedTemporaryFiles(true); }
    std::string data() const { return tmp / "Data"; }
    std::string target() const { return data() + "/Produits.xml"; }
    TempFolder tmp;
};

TEST_F(KilledWrites, AWriteKilledAtAnyPointLeavesTheOldFileAndTheNextWriteCleansUp)
{
    const std::string before = "ancien contenu";
    const std::string after(24 << 20, 'x');
    std::mt19937 random(20240611);
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        writeBytes(target(), before);
        int leftBehind = 0;
        for (int kill = 0; kill < 20; ++kill) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                useUnnamedTemporaryFiles(unnamed);
                for (;;)
                    replaceFileBytes(target(), after);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(random)));
            killAndWait(child);
            const std::string now = readBytes(target());
            EXPECT_TRUE(now == before || now == after) << "a file of " << now.size() << " bytes";
            leftBehind += static_cast<int>(folderEntries(data()).size()) - 1;
        }
        if (!unnamed) {
            EXPECT_GT(leftBehind, 0) << "no kill landed during a write";
        }
        replaceFileBytes(target(), before);
        EXPECT_EQ(folderEntries(data()), std::vector<std::string>{"Produits.xml"});
        EXPECT_EQ(readBytes(target()), before);
    }
}

TEST_F(KilledWrites, ARunningWritersTemporaryFileStays)
{
    writeBytes(target(), "ancien contenu");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        useUnnamedTemporaryFiles(false);
        ReplacementFile file(data() + "/Courses.xml");
        file.write("en cours");
        (void)::write(ready[1], "!", 1);
        for (;;)
            ::pause();
    }
    char signal = 0;
    ASSERT_EQ(::read(ready[0], &signal, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    const std::vector<std::string> withWriter = folderEntries(data());
    ASSERT_EQ(withWriter.size(), 2u);
    const std::string temp = withWriter.front() == "Produits.xml" ? withWriter.back() : withWriter.front();
    // A name the sync tools skip: Syncthing's own prefix, Nextcloud's and Dropbox's "~*.tmp".
    EXPECT_TRUE(temp.starts_with("~syncthing~Courses.xml.filbrac-" + bootTag() + "-" + std::to_string(writer) + "-")
                && temp.ends_with(".tmp"))
        << temp;

    replaceFileBytes(target(), "nouveau contenu");
    Tdm(tmp.path() + "/").DataModuleCreate([](std::exception_ptr) {});
    removeAbandonedTemporaryFiles(data());
    EXPECT_EQ(folderEntries(data()), withWriter);

    killAndWait(writer);
    replaceFileBytes(target(), "nouveau contenu");
    EXPECT_EQ(folderEntries(data()), std::vector<std::string>{"Produits.xml"});
}

TEST_F(KilledWrites, OnlyTheProgramsFilesOfEndedWritersGo)
{
    const std::string ended = bootTag() + "-" + std::to_string(endedProcessId());
    const std::string self = bootTag() + "-" + std::to_string(::getpid());
    // Another computer sharing the folder: its writers cannot be looked up.
    const std::string otherSystem = std::string(bootTag() == "00000000" ? "00000001" : "00000000") + "-"
                                    + std::to_string(::getpid());
    const std::vector<std::string> gone = {
        "~syncthing~Produits.xml.filbrac-" + ended + "-12345-0.tmp",
        // The name before the sync tools' prefix.
        ".Produits.xml.filbrac-" + ended + "-12345-0.tmp",
        // A running process that took the ended writer's id started later.
        ".Courses.xml.filbrac-" + self + "-1-3.tmp",
        // Earlier versions' name, without the start time.
        ".Categories.xml.tmp-" + std::to_string(endedProcessId()) + "-0",
        // Another computer's, left for over a day.
        ".Courses.xml.filbrac-" + otherSystem + "-7-1.tmp",
    };
    const std::vector<std::string> kept = {
        "Produits.xml",
        "Produits.xml.filbrac-" + ended + "-12345-0.tmp",
        ".Produits.xml.filbrac-" + ended + "-x-0.tmp",
        ".Produits.xml.filbrac-" + ended + "-12345-0.tmp.old",
        ".Produits.xml.tmp-" + std::to_string(::getpid()) + "-0",
        "~syncthing~Categories.xml.tmp-" + std::to_string(endedProcessId()) + "-0",
        // Another computer's, being written now.
        "~syncthing~Produits.xml.filbrac-" + otherSystem + "-7-1.tmp",
        // Syncthing's own, on Linux and on Windows.
        ".syncthing.Produits.xml.tmp",
        "~syncthing~Produits.xml.tmp",
        ".notes.tmp",
    };
    for (const std::string& name : gone)
        writeBytes(tmp / ("Data/" + name), "reste");
    for (const std::string& name : kept)
        writeBytes(tmp / ("Data/" + name), "reste");
    fs::create_directory(tmp / ("Data/.Dossier.filbrac-" + ended + "-1-0.tmp"));
    fs::last_write_time(tmp / ("Data/.Courses.xml.filbrac-" + otherSystem + "-7-1.tmp"),
                        fs::file_time_type::clock::now() - std::chrono::hours(25));

    // Start-up cleans the data folder before reading it.
    Tdm(tmp.path() + "/").DataModuleCreate([](std::exception_ptr) {});
    std::vector<std::string> expected = kept;
    expected.push_back(".Dossier.filbrac-" + ended + "-1-0.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(tmp / "Data"), expected);
}

} // namespace
