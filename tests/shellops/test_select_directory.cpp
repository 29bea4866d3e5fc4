// The folder chooser driven as a user drives it: the starting folder, moving
// through the folder list, typing a new folder, the question, help, cancel.
#include "shellops_test_support.h"

#include "Errors.h"
#include "SelectDirectory.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace filbrac::shellops;
using shelltest::tree;
using shelltest::writeFile;

namespace {

// Creating, asking first and accepting a missing name are all switched on, so a test that expects
// no question proves that none was needed.
constexpr SelectDirOpts allOptions = sdAllowCreate | sdPerformCreate | sdPrompt;
// A recorded box reads as its title, a bar, then its text.
const QString createQuestion = QStringLiteral("Confirmer|Le r\u00e9pertoire sp\u00e9cifi\u00e9 n'existe pas. Voulez-vous le cr\u00e9er ?");

QStringList texts(const QListWidget* list)
{
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// The list shows a chain of folders, so a name can occur twice: in /prog/prog the lower row is the
// deeper folder, and the last match picks it. Gives null when no row has the name.
QListWidgetItem* itemNamed(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.last();
}

// A failed ASSERT leaves only this helper, not the test that called it.
void doubleClick(QListWidget* list, const QString& text)
{
    QListWidgetItem* item = itemNamed(list, text);
    ASSERT_NE(item, nullptr) << text.toStdString();
    // A row outside the visible part has a rectangle outside the viewport, where a click would
    // miss it.
    list->scrollToItem(item);
    // The rectangle is in the viewport's coordinates, so the mouse events go to the viewport and
    // not to the list itself.
    const QPoint at = list->visualItemRect(item).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);   // the view opens only the row it saw pressed
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // Lets whatever the double click queued run before the caller reads the lists.
    QCoreApplication::processEvents();
}

// Holds a folder with a file, an empty folder, a hidden one and a program file, so the file list
// tells which folder is shown. Each test registers a callback, then calls SelectDirectory, which
// does not return until the chooser closes. The callback therefore runs inside that call: it must
// end by closing the chooser, and it copies what it sees into locals that are checked afterwards.
class SelectDirectoryTest : public shelltest::FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        writeFile(path("prog/Data/Courses.xml"), "list");
        writeFile(path("prog/filbrac"), "program");
        QDir().mkpath(path("prog/b-folder"));
        QDir().mkpath(path("prog/.hidden"));
    }
};

} // namespace

TEST_F(SelectDirectoryTest, OkAtOnceGivesTheStartingFolderWithoutItsSeparator)
{
    QString shownTitle, shownName, selected;
    QStringList folders, files;
    QSize size;
    bool listFocused = false, filesGreyed = false, helpShown = false;
    // The texts and states are read before OK is clicked, since the chooser cannot be relied on
    // once the call has returned.
    whenShown<FolderChooser>([&](FolderChooser* chooser) {
        shownTitle = chooser->windowTitle();
        size = chooser->size();
        shownName = chooser->nameBox->text();
        selected = chooser->nameBox->selectedText();
        folders = texts(chooser->folderList);
        files = texts(chooser->fileList);
        listFocused = chooser->focusWidget() == chooser->folderList;
        filesGreyed = !chooser->fileList->isEnabled();
        helpShown = chooser->helpButton->isVisible();
        EXPECT_EQ(chooser->folderList->currentItem()->text(), QStringLiteral("prog"));
        EXPECT_EQ(chooser->driveList->currentData().toString(), QStringLiteral("/"));
        QTest::mouseClick(chooser->okButton, Qt::LeftButton);
    });
    // Compared at the end to show that accepting an existing folder writes nothing, even with the
    // creation options on.
    const auto before = tree(scratch.path());

    QString folder = path("prog/");
    ASSERT_TRUE(SelectDirectory(folder, allOptions, 1000));

    EXPECT_EQ(folder, path("prog"));
    EXPECT_EQ(shownTitle, QStringLiteral("S\u00e9lectionner un r\u00e9pertoire"));
    EXPECT_EQ(size, QSize(424, 255));
    EXPECT_EQ(shownName, path("prog"));
    // The whole name is selected, so the first key typed replaces it.
    EXPECT_EQ(selected, shownName);
    // The list runs from the root down to the open folder, then gives its subfolders. For a
    // scratch folder /tmp/x the rows are /, tmp, x, prog, b-folder, Data. b-folder precedes Data
    // because case is ignored; by character code the capital D would come first.
    QStringList chain{QStringLiteral("/")};
    chain << path("prog").split(u'/', Qt::SkipEmptyParts) << QStringLiteral("b-folder") << QStringLiteral("Data");
    EXPECT_EQ(folders, chain);   // hidden folders left out
    // Only files directly in prog are listed; Courses.xml, one level down, is not.
    EXPECT_EQ(files, QStringList{QStringLiteral("filbrac")});
    EXPECT_TRUE(listFocused);
    EXPECT_TRUE(filesGreyed);
    EXPECT_TRUE(helpShown);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(tree(scratch.path()), before);
}

// Opens a folder downwards, then one upwards, then one by the Enter key, and cancels after all
// three, so that there are changes for Cancel to discard.
TEST_F(SelectDirectoryTest, OpeningFoldersFollowsTheListAndCancelKeepsTheCallersText)
{
    QString nameInData, currentInData, nameAfterUp, nameAfterEnter;
    QStringList filesInData;
    whenShown<FolderChooser>([&](FolderChooser* chooser) {
        doubleClick(chooser->folderList, QStringLiteral("Data"));
        nameInData = chooser->nameBox->text();
        // Opening a folder also moves the program's current folder, which is what relative names
        // are read from.
        currentInData = QDir::currentPath();
        filesInData = texts(chooser->fileList);
        doubleClick(chooser->folderList, QFileInfo(scratch.path()).fileName());   // up the chain
        nameAfterUp = chooser->nameBox->text();
        // After the move up, prog is a subfolder row again, so it can be selected and opened from
        // there.
        chooser->folderList->setCurrentItem(itemNamed(chooser->folderList, QStringLiteral("prog")));
        QTest::keyClick(chooser->folderList, Qt::Key_Return);   // opens, does not accept
        nameAfterEnter = chooser->nameBox->text();
        QTest::mouseClick(chooser->cancelButton, Qt::LeftButton);
    });

    // The final slash is there on purpose: a call that tidied the text before the user cancelled
    // would return it without one.
    QString folder = path("prog/");
    EXPECT_FALSE(SelectDirectory(folder, allOptions, 1000));

    EXPECT_EQ(folder, path("prog/"));   // not even respelled
    EXPECT_EQ(nameInData, path("prog/Data"));
    EXPECT_EQ(currentInData, path("prog/Data"));
    EXPECT_EQ(filesInData, QStringList{QStringLiteral("Courses.xml")});
    EXPECT_EQ(nameAfterUp, scratch.path());
    EXPECT_EQ(nameAfterEnter, path("prog"));
}

TEST_F(SelectDirectoryTest, KeyboardSelectionShowsTheFolderInTheNameBoxAndItsFiles)
{
    // Gives b-folder a file of its own, so that a file list left over from another folder cannot
    // pass for its own.
    writeFile(path("prog/b-folder/note.txt"), "note");
    struct Step {
        Qt::Key key;
        QString folder;
        QStringList files;
    };
    // What the root holds differs between machines, so it is read here, in the order the chooser
    // must show: by name, ignoring case.
    const QStringList rootFiles = QDir(QStringLiteral("/")).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The selection starts on prog, followed by b-folder and Data as the last rows. Down therefore
    // reaches b-folder, End reaches Data, two Ups lead back to prog, and Home goes to the root.
    // The last End leaves Data selected, so OK must return a folder other than the starting one.
    const std::vector<Step> steps{
        {Qt::Key_Down, path("prog/b-folder"), {QStringLiteral("note.txt")}},
        {Qt::Key_End, path("prog/Data"), {QStringLiteral("Courses.xml")}},
        {Qt::Key_Up, path("prog/b-folder"), {QStringLiteral("note.txt")}},
        {Qt::Key_Up, path("prog"), {QStringLiteral("filbrac")}},
        {Qt::Key_Home, QStringLiteral("/"), rootFiles},
        {Qt::Key_End, path("prog/Data"), {QStringLiteral("Courses.xml")}},
    };
    QStringList chainBefore, chainAfter;
    whenShown<FolderChooser>([&](FolderChooser* chooser) {
        chainBefore = texts(chooser->folderList);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.folder.toStdString());
            QTest::keyClick(chooser->folderList, step.key);
            EXPECT_EQ(chooser->nameBox->text(), step.folder);
            EXPECT_EQ(chooser->nameBox->selectedText(), step.folder);   // typing replaces it
            EXPECT_EQ(texts(chooser->fileList), step.files);
        }
        chainAfter = texts(chooser->folderList);
        QTest::mouseClick(chooser->okButton, Qt::LeftButton);
    });

    QString folder = path("prog/");
    ASSERT_TRUE(SelectDirectory(folder, allOptions, 1000));

    EXPECT_EQ(folder, path("prog/Data"));   // the selected folder, accepted without a question
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(chainAfter, chainBefore);     // selecting opens nothing
}

TEST_F(SelectDirectoryTest, ANewFolderIsCreatedOnlyAfterYes)
{
    struct Case {
        filbrac::widgets::MsgButton answer;
        bool accepted;
        QString typed;
    };
    // The two rows use different names, so the folder made after Yes cannot be mistaken for one
    // made after No. Both names have two missing levels, so the parent has to be created too.
    for (const Case& c : {Case{filbrac::widgets::MsgButton::Yes, true, QStringLiteral("yes/deeper/")},
                          Case{filbrac::widgets::MsgButton::No, false, QStringLiteral("no/deeper/")}}) {
        SCOPED_TRACE(c.accepted ? "yes" : "no");
        boxes.clear();
        // The reply the question will get; it must be set before the call, because the question
        // comes up inside it.
        answer = c.answer;
        bool openAfterNo = false;
        QString textAfterNo;
        whenShown<FolderChooser>([&](FolderChooser* chooser) {
            chooser->nameBox->setFocus();
            QTest::keyClicks(chooser->nameBox, c.typed);   // replaces the selected path
            QTest::mouseClick(chooser->okButton, Qt::LeftButton);
            // After Yes the chooser has closed. After No it stays open with the typed text, and
            // has to be cancelled here or the call would never return.
            if (chooser->isVisible()) {
                openAfterNo = true;
                textAfterNo = chooser->nameBox->text();
                QTest::mouseClick(chooser->cancelButton, Qt::LeftButton);
            }
        });

        QString folder = path("prog/");
        EXPECT_EQ(SelectDirectory(folder, allOptions, 1000), c.accepted);

        EXPECT_EQ(boxes, std::vector<QString>{createQuestion});
        // A relative name is read from the folder the chooser showed.
        EXPECT_EQ(QFileInfo(path("prog/") + c.typed).isDir(), c.accepted);
        // An accepted name comes back exactly as typed, relative and with its final slash:
        // "yes/deeper/" and not the full path. After No and Cancel the caller's text is untouched.
        EXPECT_EQ(folder, c.accepted ? c.typed : path("prog/"));
        EXPECT_EQ(openAfterNo, !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(textAfterNo, c.typed);
        }
    }
}

// The question is still asked for an empty name; the failure comes afterwards, as an error that
// leaves SelectDirectory.
TEST_F(SelectDirectoryTest, AnEmptyNameCannotBeCreated)
{
    whenShown<FolderChooser>([](FolderChooser* chooser) {
        chooser->nameBox->clear();
        QTest::mouseClick(chooser->okButton, Qt::LeftButton);
    });
    QString folder = QStringLiteral("unchanged");
    // Caught by hand so that the message can be compared as well as the type.
    try {
        SelectDirectory(folder, allOptions, 1000);
        // Reached only when nothing was thrown; without it the test would pass in silence.
        ADD_FAILURE() << "no error";
    } catch (const filbrac::data::Error& e) {
        EXPECT_STREQ(e.what(), "Impossible de cr\u00e9er le r\u00e9pertoire");
    }
    // The caller's text is written only on success, so an error leaves it as it was.
    EXPECT_EQ(folder, QStringLiteral("unchanged"));
    EXPECT_EQ(boxes, std::vector<QString>{createQuestion});
}

TEST_F(SelectDirectoryTest, HelpShowsTheNoHelpErrorAndTheChooserStaysOpen)
{
    bool openAfterHelp = false;
    whenShown<FolderChooser>([&](FolderChooser* chooser) {
        QTest::mouseClick(chooser->helpButton, Qt::LeftButton);
        // Still being visible shows that the help error was reported inside the chooser and did
        // not end it; the false result comes from the Cancel click that follows.
        openAfterHelp = chooser->isVisible();
        QTest::mouseClick(chooser->cancelButton, Qt::LeftButton);
    });
    QString folder = path("prog");
    EXPECT_FALSE(SelectDirectory(folder, allOptions, 1000));
    EXPECT_TRUE(openAfterHelp);
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Aucune aide contextuelle n'est install\u00e9e.")});
}

TEST_F(SelectDirectoryTest, AMissingStartingFolderShowsTheCurrentFolder)
{
    // Set before the call, since the chooser falls back on the folder that is current when it
    // opens.
    QDir::setCurrent(path("prog/b-folder"));
    QString shownName;
    whenShown<FolderChooser>([&](FolderChooser* chooser) {
        shownName = chooser->nameBox->text();
        QTest::mouseClick(chooser->okButton, Qt::LeftButton);
    });
    QString folder = path("gone/");
    EXPECT_TRUE(SelectDirectory(folder, allOptions, 1000));
    EXPECT_EQ(shownName, path("prog/b-folder"));
    // The caller gets the folder that was shown, as a full path, and not the missing one it passed
    // in.
    EXPECT_EQ(folder, path("prog/b-folder"));
}
