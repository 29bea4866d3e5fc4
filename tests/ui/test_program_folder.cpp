// The program folder for data: the executable's own folder when run from
// anywhere but its install folder, the user's data folder (with its starter
// data) when run from there.
#include "ErrorBox.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace filbrac::ui;
using namespace filbrac::widgets;

namespace {

// Builds a throwaway tree with an install folder and a build folder, and points the user's data
// folder into it, so no test touches the real one. Errors are collected instead of shown.
class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath(QStringLiteral("prefix/bin"));
        QDir(tmp.path()).mkpath(QStringLiteral("build/src/app"));
        // Read before it is overwritten, so that TearDown() can put it back for the tests that
        // follow in the same process.
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", (tmp.path() + QStringLiteral("/home/.local/share")).toLocal8Bit());
        setErrorSink([this](const QString&, const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        // The sink captures this, so it has to go before the fixture object does.
        setErrorSink(nullptr);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }
    QString path(const QString& relative) const { return tmp.path() + u'/' + relative; }
    // Ends in a slash because programFolderForData() returns its folder that way.
    std::string userFolder() const { return path(QStringLiteral("home/.local/share/filbrac/")).toStdString(); }

    // A new folder for each test, removed with the fixture.
    QTemporaryDir tmp;
    QByteArray oldDataHome;
    QStringList errors;
};

} // namespace

TEST_F(ProgramFolder, InstalledOnlyInTheInstallFolder)
{
    // The same folder under a second name: the comparison has to look at where a path leads and
    // not at how it is spelled.
    QFile::link(path(QStringLiteral("prefix/bin")), path(QStringLiteral("bin-link")));
    const QString install = path(QStringLiteral("prefix/bin"));
    struct Case {
        QString executableFolder;
        bool installed;
    } cases[] = {
        {install, true},
        {install + u'/', true},
        {path(QStringLiteral("prefix/bin/../bin")), true},
        {path(QStringLiteral("bin-link")), true},  // e.g. /bin linked to /usr/bin
        {path(QStringLiteral("prefix")), false},
        {path(QStringLiteral("build/src/app")), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runsInstalled(c.executableFolder, install), c.installed) << c.executableFolder.toStdString();
    // With no install folder given, nothing counts as installed.
    EXPECT_FALSE(runsInstalled(install, QString()));
}

TEST_F(ProgramFolder, OutsideTheInstallFolderTheExecutablesFolderAsItIs)
{
    const QString build = path(QStringLiteral("build/src/app"));
    EXPECT_EQ(programFolderForData(build, path(QStringLiteral("prefix/bin"))), (build + u'/').toStdString());
    // Nothing is laid anywhere: a missing Data folder stays missing.
    EXPECT_FALSE(QFileInfo::exists(build + QStringLiteral("/Data")));
    // Not even the parent of the user's data folder has been created.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home"))));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ProgramFolder, InstalledTheUserDataFolderWithStarterDataLaidOnce)
{
    const QString install = path(QStringLiteral("prefix/bin"));
    // Passing the same folder twice is what makes the program count as installed.
    ASSERT_EQ(programFolderForData(install, install), userFolder());
    const QString courses = QString::fromStdString(userFolder()) + QStringLiteral("Data/Courses.xml");
    ASSERT_TRUE(QFileInfo::exists(courses));
    EXPECT_TRUE(QDir(install).isEmpty());

    // The user's data stays as the user left it at the next start.
    QFile::remove(courses);
    EXPECT_EQ(programFolderForData(install, install), userFolder());
    EXPECT_FALSE(QFileInfo::exists(courses));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ProgramFolder, StarterDataThatCannotBeLaidIsShownAndStartUpGoesOn)
{
    // A plain file takes the name of a folder that the data path needs, so nothing can be created
    // below it, whatever rights the tests run with.
    QFile blocker(path(QStringLiteral("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString install = path(QStringLiteral("prefix/bin"));
    EXPECT_EQ(programFolderForData(install, install), userFolder());
    // One error, naming Categories.xml, and not one for each starter file; the folder is returned
    // all the same.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Impossible de cr\u00e9er le fichier \"")
                                     + QString::fromStdString(userFolder()) + QStringLiteral("Data/Categories.xml\". ")))
        << errors[0].toStdString();
}
