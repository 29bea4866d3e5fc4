// The folder copy: what lands where, how paths are read, what it refuses
// before touching anything, how it stops on a failure, and its progress window.
#include "shellops_test_support.h"

#include "CopyProgress.h"
#include "FolderCopy.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressDialog>

#include <sys/fsuid.h>
#include <unistd.h>

using namespace filbrac::shellops;
using filbrac::widgets::MsgIcon;
using shelltest::readFile;
using shelltest::tree;
using shelltest::writeFile;

namespace {

// Every test starts from the same source, prog/Data, with two files at its top, one in a subfolder
// and one subfolder holding nothing. A test then lays out its own target, calls CopiaTodo, and
// checks three results together: the return code, the tree left on disk and the message boxes
// recorded in boxes.
class FolderCopyTest : public shelltest::FolderTest {
protected:
    void SetUp() override
    {
        // This override replaces the base step, so it must be called by hand, and before the first
        // file is written.
        FolderTest::SetUp();
        writeFile(path("prog/Data/Categories.xml"), "new categories");
        writeFile(path("prog/Data/Produits.xml"), "new products");
        writeFile(path("prog/Data/more/notes.txt"), "notes");
        // No file leads to this folder, so it reaches the target only if folders are copied in
        // their own right.
        QDir().mkpath(path("prog/Data/empty"));
    }
    void TearDown() override
    {
        // The delay outlives a test, and one test sets it to 0. Setting it here rather than at the
        // end of that test also covers a test left early by a failed ASSERT.
        setCopyProgressDelay(500);
        FolderTest::TearDown();
    }
};

} // namespace

// Categories.xml is on both sides, kept.txt only in the target and the rest only in the source, so
// one call shows replacing, keeping and adding.
TEST_F(FolderCopyTest, MergesTheFolderUnderItsOwnNameAndTrashesWhatItReplaces)
{
    writeFile(path("backup/Data/Categories.xml"), "old categories");
    writeFile(path("backup/Data/kept.txt"), "kept");

    EXPECT_EQ(CopiaTodo(path("prog/Data"), path("backup")), CopyDone);

    // Keys are paths below the folder given to tree; a folder has the value "/" and a file has its
    // bytes. Comparing the whole map makes an extra entry fail as surely as a missing one.
    const std::map<QString, QByteArray> expected{
        {"/Data", "/"},
        {"/Data/Categories.xml", "new categories"},
        {"/Data/Produits.xml", "new products"},
        {"/Data/empty", "/"},
        {"/Data/kept.txt", "kept"},
        {"/Data/more", "/"},
        {"/Data/more/notes.txt", "notes"},
    };
    EXPECT_EQ(tree(path("backup")), expected);   // no temporary file left either
    EXPECT_EQ(readFile(trashed("Categories.xml")), "old categories");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FolderCopyTest, SpellingsOfTheSamePathsGiveTheSameCopy)
{
    struct Case {
        const char* source;
        const char* destination;
    };
    // Each row has its own destination, so no row can pass thanks to files that an earlier one
    // copied.
    const Case cases[] = {
        {"prog//Data/", "a"},         // the data folder as the backup window spells it
        {"prog/Data", "b/"},
        {"prog/./Data//", "c//"},
        {"prog/Data", "d/new/deeper"},   // missing destination folders are created
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" -> ") + c.destination);
        EXPECT_EQ(CopiaTodo(path(c.source), path(c.destination)), CopyDone);
        // For "b/" this reads b//Data/Produits.xml; a doubled slash counts as one, so the check
        // works for every spelling.
        EXPECT_EQ(readFile(path(c.destination) + "/Data/Produits.xml"), "new products");
    }
    // A link copies under its own name.
    ASSERT_TRUE(QFile::link(path("prog/Data"), path("alias")));
    // The target's name is the last part of the path as given, not of the folder the link leads
    // to: the files land in f/alias, not in f/Data.
    EXPECT_EQ(CopiaTodo(path("alias"), path("f")), CopyDone);
    EXPECT_EQ(readFile(path("f/alias/Produits.xml")), "new products");
    // A target folder that is a link (a data folder linked into a synced folder) is merged into.
    writeFile(path("synced/Data/Courses.xml"), "old list");
    // QFile::link does not create the folder that holds the link, so g has to exist first.
    ASSERT_TRUE(QDir().mkpath(path("g")));
    ASSERT_TRUE(QFile::link(path("synced/Data"), path("g/Data")));
    EXPECT_EQ(CopiaTodo(path("prog/Data"), path("g")), CopyDone);
    EXPECT_EQ(readFile(path("synced/Data/Produits.xml")), "new products");
    // The old file and the link must both survive: putting a real folder in the link's place would
    // cut g off from the synced folder while the copy still looked right.
    EXPECT_EQ(readFile(path("synced/Data/Courses.xml")), "old list");
    EXPECT_TRUE(QFileInfo(path("g/Data")).isSymLink());
    // A relative path is read from the current folder.
    QDir::setCurrent(path("prog"));
    // With prog as the current folder, Data means prog/Data, and ../e is a folder beside prog.
    EXPECT_EQ(CopiaTodo(QStringLiteral("Data"), QStringLiteral("../e")), CopyDone);
    EXPECT_EQ(readFile(path("e/Data/Categories.xml")), "new categories");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FolderCopyTest, RefusesBeforeTouchingAnything)
{
    writeFile(path("file.txt"), "a file");
    struct Case {
        QString source;
        QString destination;
        const char* says;
    };
    // The source lands in the destination under its own name, so prog//Data/ into prog/ would be
    // prog/Data again, the source itself. The last row's destination does not exist yet, so a
    // folder inside the source has to be recognised without being there.
    const Case cases[] = {
        {QString(), path("backup"), "aucun fichier ni dossier source"},
        {path("prog/Data"), QString(), "aucun dossier de destination"},
        {path("nowhere"), path("backup"), "introuvable"},
        {path("prog/Data"), path("file.txt"), "n'est pas un dossier"},
        {path("prog//Data/"), path("prog/"), "sur lui-m\u00eame"},          // a backup into the program folder
        {path("prog/Data"), path("prog/Data"), "sur lui-m\u00eame"},
        {path("prog/Data"), path("prog/Data/more/new"), "dans un dossier qu'il contient"},
    };
    // The snapshot takes in the whole scratch folder, source included, because the last rows aim
    // inside the source. One is enough, as each refusal must leave everything as it was.
    const auto before = tree(scratch.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // The boxes add up from call to call; emptying them lets the count below stand for this
        // row alone. The icons are not emptied, hence back() for the latest.
        boxes.clear();
        EXPECT_EQ(CopiaTodo(c.source, c.destination), CopyRefused);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].startsWith(copyErrorTitle + u'|')) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.says))) << boxes[0].toStdString();
        EXPECT_EQ(icons.back(), MsgIcon::Error);
        EXPECT_EQ(tree(scratch.path()), before);
    }
}

// The whole copy is checked before anything is written: a problem with its
// last file leaves even the first one, and the folders to make, untouched.
TEST_F(FolderCopyTest, ChecksTheWholeCopyBeforeWritingAnything)
{
    // Each row spoils one thing, then names the path the error box must blame and the reason it
    // must give; rows without a reason expect the access refusal.
    struct Case {
        const char* what;
        std::function<void()> spoil;
        QString failing;
        QString reason = QStringLiteral("Acc\u00e8s refus\u00e9");
    };
    const Case cases[] = {
        {"a folder where a file must go", [&] { QDir().mkpath(path("backup/Data/more/notes.txt")); },
         path("backup/Data/more/notes.txt")},
        {"a file where a folder must go", [&] { writeFile(path("backup/Data/more"), "a file"); }, path("backup/Data/more"),
         QStringLiteral("Le chemin d'acc\u00e8s sp\u00e9cifi\u00e9 est introuvable")},
        {"a source that cannot be read",
         [&] { QFile::setPermissions(path("prog/Data/more/notes.txt"), QFile::WriteOwner); },
         path("prog/Data/more/notes.txt")},
        {"a target folder that cannot be written",
         [&] {
             // The folder is made first, then loses its write permission. It can still be listed
             // and entered, so only the attempt to write there is refused.
             QDir().mkpath(path("backup/Data/more"));
             QFile::setPermissions(path("backup/Data/more"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
         },
         path("backup/Data/more")},
    };
    // Root, whom permissions do not stop, checks the folders as the user nobody.
    const bool asNobody = ::geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // Removes what the previous row spoiled, so that each row meets one problem only.
        QDir(path("backup")).removeRecursively();
        writeFile(path("backup/Data/Categories.xml"), "old categories");
        // The third row takes away the right to read this file. Without giving it back, the fourth
        // row would be stopped by the source instead of its target folder.
        QFile::setPermissions(path("prog/Data/more/notes.txt"), QFile::ReadOwner | QFile::WriteOwner);
        c.spoil();
        // Taken after the spoiling, which itself changes the tree, so that only the copy's own
        // changes can show.
        const std::map<QString, QByteArray> before = tree(path("backup"));
        if (asNobody) {
            // The loop below lists what is inside the scratch folder but not the folder itself,
            // which is therefore opened here so that the other user can pass through it.
            ASSERT_EQ(::chmod(QFile::encodeName(scratch.path()).constData(), 0755), 0);
            // Everything inside, hidden entries included, goes to the user the copy will run as,
            // so the owner permissions set by the rows apply to it. lchown changes a link itself,
            // not what it leads to.
            for (QDirIterator it(scratch.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                 it.hasNext();)
                ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534), 0);
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        // Only the identity used for file access is switched around this call. The effective user
        // stays root, which is why it can be set back to 0 afterwards.
        const int result = CopiaTodo(path("prog/Data"), path("backup"));
        if (asNobody) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        // Makes the fourth row's folder writable again, so that the next removal can empty it. In
        // the third row the path does not exist and the call merely returns false.
        QFile::setPermissions(path("backup/Data/more"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        EXPECT_EQ(result, CopyFailed);
        ASSERT_EQ(boxes.size(), 1u) << "no question about the trash first";
        EXPECT_EQ(boxes[0], copyErrorTitle + QStringLiteral("|Impossible de copier \u00ab ") + c.failing
                                + QStringLiteral(" \u00bb : ") + c.reason + u'.');
        EXPECT_EQ(tree(path("backup")), before);
    }
}

// The files wait under names that the sync tools skip; a termination signal
// read while the copy serves the event loop removes them before the program
// ends (here before the first one is put in place).
TEST_F(FolderCopyTest, TheProgramEndingInTheMiddleLeavesNoTemporaryFile)
{
    writeFile(path("backup/Data/Categories.xml"), "old categories");
    QStringList waiting;
    // The hook is called before each file is put in place. The first call notes the waiting files
    // and removes them; later calls return at once because the list is no longer empty.
    setBeforeEachReplace([&](const QString&) {
        if (!waiting.isEmpty())
            return;
        for (const auto& [name, bytes] : tree(path("backup")))
            if (QFileInfo(name).fileName().startsWith(QStringLiteral("~syncthing~")) && name.endsWith(QStringLiteral(".tmp")))
                waiting << name;
        removeUnfinishedCopies();
    });
    (void)CopiaTodo(path("prog/Data"), path("backup"));
    // The hook holds a reference to the local list, so it must be gone before this function
    // returns.
    setBeforeEachReplace(nullptr);

    // All three source files are waiting when the first is about to be placed: every file is
    // written out in full before any target is replaced.
    EXPECT_EQ(waiting.size(), 3) << waiting.join(u' ').toStdString();
    for (const auto& [name, bytes] : tree(path("backup")))
        EXPECT_FALSE(name.contains(QStringLiteral(".filbrac-"))) << name.toStdString();
    EXPECT_EQ(readFile(path("backup/Data/Categories.xml")), "old categories");
}

TEST_F(FolderCopyTest, ProgressWindowCanStopTheCopy)
{
    // 3 << 20 is 3,145,728 bytes instead of a few, so there is real work to interrupt in this
    // file.
    writeFile(path("prog/Data/Categories.xml"), QByteArray(3 << 20, 'c'));
    setCopyProgressDelay(0);
    bool shown = false;
    const QString target = QDir::toNativeSeparators(path("backup/Data"));
    // CopiaTodo returns only when the copy is over, so the reaction to the window has to be
    // registered before the call.
    whenShown<QProgressDialog>([&shown, &target](QProgressDialog* progress) {
        shown = true;
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Copie en cours"));
        // It names the folder the files go to, and is shown at its full size,
        // wide enough for its title and its text.
        EXPECT_EQ(progress->labelText(), QStringLiteral("Copie de \u00ab Categories.xml \u00bb\nvers \u00ab %1 \u00bb")
                                             .arg(target));
        EXPECT_GE(progress->width(), 400);
        EXPECT_GE(progress->height(), progress->sizeHint().height());
        progress->cancel();
    });

    EXPECT_EQ(CopiaTodo(path("prog/Data"), path("backup")), CopyCancelled);

    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.empty());
    // Cancelling during the first file leaves the folder already made, but neither a partial file
    // nor the subfolders.
    const std::map<QString, QByteArray> expected{{"/Data", "/"}};
    EXPECT_EQ(tree(path("backup")), expected);
}

TEST_F(FolderCopyTest, ItsRealErrorBoxShowsTheErrorIcon)
{
    filbrac::widgets::setMessageBoxResponder(nullptr);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    // The values are copied out while the box exists; the click then closes it, without which
    // CopiaTodo would go on waiting.
    whenShown<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        title = box->windowTitle();
        box->buttons().front()->click();
    });

    EXPECT_EQ(CopiaTodo(QString(), path("backup")), CopyRefused);

    EXPECT_EQ(title, copyErrorTitle);
    EXPECT_EQ(icon, QMessageBox::Critical);
}
