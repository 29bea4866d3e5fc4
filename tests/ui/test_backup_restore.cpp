// The backup and restore windows over a running program: what reaches the
// backup folder and the program folder, what the tables hold after their
// closing and reopening, the folder button, the restart notice, and a reopen
// that fails on a file that was not a data packet.
#include "mainwindow_test_support.h"

#include "../shellops/shellops_test_support.h"

#include "DataSetModel.h"

#include "FolderCopy.h"
#include "SelectDirectory.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QtTest/qtestspontaneevent.h>
#include <QPushButton>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::data::DataSetState;
using filbrac::shellops::FolderChooser;
using shelltest::readFile;
using shelltest::tree;

namespace {

// Compared as a whole with entries of `questions`, title and text together, so a change of wording
// or spacing in the notice fails every test that expects it.
const QString restartNotice = QStringLiteral("Informations|Relancez le logiciel pour que la restauration soit prise en compte.");

// Reads cells through the field's display text, so expected values are written as a user sees
// them: a price of 9.5 comes back as "9,50 €". The table is taken as const and read by row number,
// so the current record does not move and `RecNo()` can still be checked afterwards.
std::vector<std::string> column(const filbrac::data::TClientDataSet& table, const filbrac::data::TField* field)
{
    std::vector<std::string> values;
    for (int row = 0; row < table.displayRowCount(); ++row)
        values.push_back(field->displayText(table.valueAt(row, *field)));
    return values;
}

using Strings = std::vector<std::string>;

// The controls Tab visits, from `start` round to it again.
std::vector<QWidget*> tabCycle(QWidget* start)
{
    std::vector<QWidget*> cycle{start};
    // The focus chain is a ring, so the walk ends when it meets `start` again. `start` is listed
    // whatever its focus policy; the others only if their policy includes the Tab bit. Hidden or
    // disabled widgets are not filtered out.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            cycle.push_back(w);
    return cycle;
}

// Adds to the running program two temporary folders of its own: one outside the program folder for
// backups and restore sources, and a home folder whose trash the tests can inspect. Each test
// calls `start()` itself, after preparing whatever files the program should find when it loads.
class BackupRestoreTest : public MainWindowTest {
protected:
    // The environment is switched here, before a test calls `start()`, so the program already runs
    // with the temporary home when its first copy replaces a file.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test replaces files
        // with an unusable home folder in the environment.
        ASSERT_TRUE(home.isValid());
        QDir(home.path()).mkpath(QStringLiteral(".local/share"));
        // Both values have to be read before the `qputenv` calls below overwrite them; TearDown
        // puts them back.
        oldHome = qgetenv("HOME");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());   // replaced files go to this trash
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    }
    // Undoes SetUp in reverse: the base class is torn down while the temporary home is still in
    // force, and the environment comes back last, because it belongs to the process and would
    // otherwise pass to the tests that follow.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        qputenv("HOME", oldHome);
        qputenv("XDG_DATA_HOME", oldDataHome);
    }

    QString programFile(const QString& relative) const { return folder.path() + u'/' + relative; }

    // Works on the window's controls without opening it through the main window, so no focus
    // changes hands and nothing is closed. The click is handled before `mouseClick` returns, which
    // lets callers check files and tables on the next line.
    void backupInto(const QString& destination)
    {
        frmsauvegarde->Edit1->setText(destination);
        QTest::mouseClick(frmsauvegarde->Button2, Qt::LeftButton);
    }
    // Like `backupInto`, this leaves out opening and closing the window. The restart notice
    // belongs to the closing, so a restore made this way leaves `questions` empty; tests that want
    // the notice go through Button9 of the main window and then press Button1.
    void restoreFrom(const QString& source)
    {
        frmrestauration->Edit1->setText(source);
        QTest::mouseClick(frmrestauration->Button2, Qt::LeftButton);
    }

    // Has to be called before the click that opens the window, and the checks placed right after
    // that click count on the action having run by then. `D` must be spelled out at each call,
    // since it cannot be deduced from a lambda passed as a `std::function`.
    template <class D>
    void whenShown(std::function<void(D*)> action)
    {
        shelltest::whenShown<D>(std::move(action));
    }

    // Backup destination and restore source, kept apart from the program folder so that a copy in
    // either direction cannot land on its own source. A new one is made for each test and removed
    // with the fixture.
    QTemporaryDir elsewhere;
    QTemporaryDir home;
    QByteArray oldHome;
    QByteArray oldDataHome;
};

} // namespace

TEST_F(BackupRestoreTest, ASecondBackupReplacesTheFirstAndHoldsOnlyWhatWasSaved)
{
    start();
    // Only the path is built: the folder does not exist yet, so the first backup also has to
    // create it.
    const QString backup = elsewhere.path() + QStringLiteral("/backup");
    backupInto(backup);
    EXPECT_EQ(readFile(backup + QStringLiteral("/Data/Categories.xml")), fileBytes("Categories.xml"));

    addLine("Pommes", 2.5, 3);
    // Makes the program's Courses.xml differ from the copy taken by the first backup. Without this
    // write the second backup would replace a file with an identical one and the checks below
    // would prove nothing.
    dm->tcourses.SaveToFile(dm->dataFilePath("Courses.xml"));
    addLine("Bananes", 1.99, 1);   // posted, never saved
    backupInto(backup);

    // The streamed message is evaluated only when the check fails, so `front()` is not called on
    // an empty list. The same form is used throughout the tests.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    // Courses.xml already existed in the destination, and it is replaced without a question to the
    // user.
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(readFile(backup + QStringLiteral("/Data/Courses.xml")), fileBytes("Courses.xml"));
    // The copy found in the trash is the one made by the first backup. It equals the fixture
    // because no line had been saved at that time.
    EXPECT_EQ(readFile(home.path() + QStringLiteral("/.local/share/Trash/files/Courses.xml")), fixtureBytes("Courses.xml"));
    // "Bananes" is in no file, so it can only have come through the closing and reopening from the
    // table itself: a backup must not cost the user unsaved lines.
    EXPECT_EQ(column(dm->tcourses, dm->tcoursesProduits), (Strings{"Pommes", "Bananes"}));
    // Record numbers count from 0, so the reopened list stands on its first row.
    EXPECT_EQ(dm->tcourses.RecNo(), 0);
}

// A change still being typed when a backup or a restore closes the tables is
// ended as a save ends it: posted when changed, dropped when untouched. Each
// window is opened by the main window's button, so a cell still being typed
// in loses the focus to that button first, as a user's click makes it.
TEST_F(BackupRestoreTest, PendingChangesAreEndedAsASaveEndsThem)
{
    using Action = std::function<void()>;
    // A whole visit to the backup window: the action is set up first, then the main window's
    // button opens the window, Button2 copies and Button1 leaves. All cases share the destination
    // "/b", so later runs also replace earlier copies.
    const Action backup = [this] {
        whenShown<Tfrmsauvegarde>([this](Tfrmsauvegarde* w) {
            w->Edit1->setText(elsewhere.path() + QStringLiteral("/b"));
            QTest::mouseClick(w->Button2, Qt::LeftButton);
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(frmprincipal->Button8, Qt::LeftButton);
    };
    const Action refusedRestore = [this] {   // nothing copied: the tables reopen with what they held
        whenShown<Tfrmrestauration>([](Tfrmrestauration* w) {
            // An empty path is turned down without an error box, unlike a folder that holds no
            // data file. That is why the same check for empty `errors` can serve both the backup
            // and the refused restore.
            w->Edit1->clear();
            QTest::mouseClick(w->Button2, Qt::LeftButton);
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(frmprincipal->Button9, Qt::LeftButton);
    };
    // Stops after the last key, with no Enter or Tab, so the cell editor is still open when the
    // next step begins. A failed ASSERT leaves only this lambda, not the test, and the case then
    // goes on to fail in its own checks.
    auto typeIntoCell = [](filbrac::widgets::TDBGrid* grid, filbrac::data::TField* field, const QString& text) {
        grid->setFocus();
        ASSERT_TRUE(grid->editField(field));
        QTest::keyClicks(grid->inplaceEditor(), text);
    };
    const auto quantities = [] { return column(dm->tcourses, dm->tcoursesQte); };
    const auto drinkPrices = [] {
        // Reopened on the first category: the drinks are chosen again.
        EXPECT_TRUE(frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Boissons")));
        return column(dm->tproduits, dm->tproduitsPrix);
    };
    const auto categories = [] { return column(dm->tcategories, dm->tcategoriesCategories); };
    // One pending change: `type` leaves it unfinished, `shown` reads the column it touched, and
    // `after` is what that column must display once the tables are open again. `unwritten` tells
    // whether the change survives as one that is in the table but not yet in a file.
    struct Case {
        const char* name;
        Action type;
        std::function<Strings()> shown;
        Strings after;
        bool unwritten;
    };
    // Built before `start()` has run, so the lambdas must look up `dm` and the windows when they
    // are called. Pointers taken here would not belong to the program that each case starts.
    const Case cases[] = {
        {"a quantity typed into a new line",
         [&] {
             addLine("Pommes", 2.5, std::nullopt);
             typeIntoCell(frmprincipal->DBGrid1, dm->tcoursesQte, QStringLiteral("7"));
         },
         quantities, {"7"}, true},
        {"a new line left untouched", [] { dm->tcourses.Append(); }, quantities, {}, false},
        {"a price typed into the product grid",
         [&] {
             ASSERT_TRUE(frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Boissons")));
             typeIntoCell(frmprincipal->DBGrid2, dm->tproduitsPrix, QStringLiteral("9,5"));
         },
         drinkPrices, {"9,50 \u20ac"}, true},
        {"a category being typed",
         [] {
             // Append puts the new row at the end, hence "Agrumes" last in the expected names.
             // Setting the field is what makes the row count as changed; the case after this one
             // inserts a row, sets nothing, and expects it to vanish.
             dm->tcategories.Append();
             dm->tcategoriesCategories->setAsString("Agrumes");
         },
         categories, {"Boissons", "Fruits", "L\u00e9gumes", "Agrumes"}, true},
        {"a category left untouched", [] { dm->tcategories.Insert(); }, categories,
         {"Boissons", "Fruits", "L\u00e9gumes"}, false},
    };
    // Ten runs in all: each of the five pending changes is ended once by a backup and once by a
    // refused restore, with the same result expected from both.
    for (const auto& [runName, run] : {std::pair{"backup", backup}, std::pair{"refused restore", refusedRestore}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(runName) + ": " + c.name);
            // Ends the previous program before a new one starts. The data files need no resetting,
            // because a typed change ends up posted in its table and still unwritten, so each
            // start reads the fixture's rows.
            objects.reset();
            start();
            c.type();
            // Cleared after the typing, so that the check below covers only what the backup or the
            // restore reports.
            errors.clear();

            run();

            EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
            EXPECT_EQ(c.shown(), c.after);
            bool unwritten = false;
            // Every table must be back in browse state, including those the case did not touch,
            // while the flag is gathered over all three: one table with unwritten changes is
            // enough to set it.
            for (const filbrac::data::TClientDataSet* table : {&dm->tcategories, &dm->tproduits, &dm->tcourses}) {
                EXPECT_EQ(table->State(), DataSetState::dsBrowse) << table->Name();
                unwritten = unwritten || table->HasUnwrittenChanges();
            }
            EXPECT_EQ(unwritten, c.unwritten);
        }
    }
}

TEST_F(BackupRestoreTest, ReopenedTablesHaveRebuiltOrderFirstRowsAndTheChoosersCategories)
{
    start();
    // A second chooser, as the product editor has, holding another category.
    filbrac::widgets::TDBLookupComboBox other;
    // Tied to the same data source as the main window's chooser, so both move one shared category
    // table. After a reopening each has to find its own category again, although the table can
    // stand on only one row.
    other.setListSource(&dm->dscategories);
    other.setListField(QStringLiteral("Categories"));
    other.setKeyField(QStringLiteral("Categories"));
    ASSERT_TRUE(other.chooseKey(QStringLiteral("Boissons")));
    // The order of the two choices matters: this one comes last, so the table stands on Fruits and
    // the Insert below places its row there.
    ASSERT_TRUE(frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits")));
    dm->tcategories.Insert();   // in front of Fruits
    dm->tcategoriesCategories->setAsString("Agrumes");
    dm->tcategories.Post();
    ASSERT_EQ(column(dm->tcategories, dm->tcategoriesCategories), (Strings{"Boissons", "Agrumes", "Fruits", "L\u00e9gumes"}));
    // With two lines in the list, the later check for position 0 tells the first row from another
    // possible one.
    addLine("Eau", 0.5, 6);
    addLine("Pommes", 2.5, 3);

    backupInto(elsewhere.path());

    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    // The place given by Insert is lost on reopening: the rows from the file come first and the
    // added one follows, so "Agrumes" moves from second to last.
    EXPECT_EQ(column(dm->tcategories, dm->tcategoriesCategories), (Strings{"Boissons", "Fruits", "L\u00e9gumes", "Agrumes"}));
    EXPECT_EQ(dm->tcourses.RecNo(), 0);
    EXPECT_EQ(frmprincipal->DBLookupComboBox1->text(), QStringLiteral("Fruits"));
    EXPECT_EQ(other.text(), QStringLiteral("Boissons"));
    // Each chooser moved the table back; whichever came last decides the products shown.
    const std::string current = dm->tcategoriesCategories->AsString();
    ASSERT_TRUE(current == "Fruits" || current == "Boissons") << current;
    // The product table follows the current category, so its rows must agree with whichever
    // category was read above: two products for Fruits, one for Boissons.
    EXPECT_EQ(column(dm->tproduits, dm->tproduitsProduits),
              current == "Fruits" ? (Strings{"Bananes", "Pommes"}) : (Strings{"Eau"}));
}

// The copy keeps a folder's own name, so only a Data folder replaces the data
// files: the folder a backup was made into is restored from its Data folder,
// and a choice that holds no data file is refused before anything is copied.
TEST_F(BackupRestoreTest, RestoreTakesABackupsDataFolderAndRefusesAFolderWithoutOne)
{
    const QString backup = elsewhere.path() + QStringLiteral("/backup");
    // Has a folder with the right name but only a text file inside, which shows that the name Data
    // alone does not make a folder a backup.
    const QString hollow = elsewhere.path() + QStringLiteral("/hollow");
    ASSERT_TRUE(QDir().mkpath(hollow + QStringLiteral("/Data")));
    shelltest::writeFile(hollow + QStringLiteral("/Data/notes.txt"), "not a data file");
    ASSERT_TRUE(QDir().mkpath(elsewhere.path() + QStringLiteral("/empty")));
    start();
    backupInto(backup);   // the fixture's files
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    // The message quotes the path exactly as it was typed in the edit box. The expected text is
    // therefore built for each case, not from a cleaned or completed path.
    const auto refusal = [](const QString& chosen) {
        return QStringLiteral("Aucune sauvegarde \u00e0 restaurer dans \u00ab ") + chosen
            + QStringLiteral(" \u00bb : choisissez le dossier Data d'une sauvegarde ou le dossier qui le contient. "
                             "Rien n'a \u00e9t\u00e9 copi\u00e9.");
    };
    // `restored` selects between the two sets of checks at the end of the loop: either the
    // fixture's list is back, or nothing has changed and one message is shown.
    struct Case {
        const char* name;
        QString chosen;
        bool restored;
    };
    const Case cases[] = {
        {"the backup's Data folder", backup + QStringLiteral("/Data"), true},
        {"the same, ending with a separator", backup + QStringLiteral("/Data/"), true},
        {"the folder the backup was made into", backup, true},
        {"the same, ending with a separator", backup + u'/', true},
        {"a folder with nothing", elsewhere.path() + QStringLiteral("/empty"), false},
        {"a folder whose Data folder holds no data file", hollow, false},
        {"a Data folder holding no data file", hollow + QStringLiteral("/Data"), false},
        {"a data file rather than a folder", backup + QStringLiteral("/Data/Courses.xml"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The program is ended before its files are exchanged, and started again only once they
        // are in place.
        objects.reset();
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"}) {
            // `QFile::copy` does not overwrite an existing file, so the old one has to go first.
            QFile::remove(dataFile(name));
            ASSERT_TRUE(QFile::copy(fixture(name), dataFile(name)));
            // The copy takes over the fixture's permissions, which may be read-only; the save
            // further down needs to write to this file.
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        start();
        // The saved line makes the program's Courses.xml differ from the one in the backup. A
        // restored file is thus the fixture's empty list, and an untouched one still holds
        // "Pommes".
        addLine("Pommes", 2.5, 3);
        dm->tcourses.SaveToFile(dm->dataFilePath("Courses.xml"));
        const QByteArray saved = fileBytes("Courses.xml");
        errors.clear();
        questions.clear();

        restoreFrom(c.chosen);

        EXPECT_TRUE(questions.empty());   // no box of the copy's own
        // Copying the chosen folder under its own name would have left a second folder, such as
        // "backup", beside Data. Only Data may be there afterwards.
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Data"});
        if (c.restored) {
            EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
            EXPECT_EQ(fileBytes("Courses.xml"), fixtureBytes("Courses.xml"));
            EXPECT_EQ(column(dm->tcourses, dm->tcoursesProduits), Strings{});   // read from the restored file
        } else {
            // Compared as a full list, so the refusal has to be the only box: no further error
            // from the copy or the reopening may follow it.
            EXPECT_EQ(errors, std::vector<QString>{refusal(c.chosen)});
            EXPECT_EQ(fileBytes("Courses.xml"), saved);
            EXPECT_EQ(column(dm->tcourses, dm->tcoursesProduits), Strings{"Pommes"});
        }
    }

    // A refused restore still asks for a restart when the window closes.
    questions.clear();
    errors.clear();
    // This time the window is opened and closed for real, because the notice comes from closing it
    // and `restoreFrom` would not produce it.
    whenShown<Tfrmrestauration>([&](Tfrmrestauration* w) {
        w->Edit1->setText(hollow);
        QTest::mouseClick(w->Button2, Qt::LeftButton);
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(frmprincipal->Button9, Qt::LeftButton);
    EXPECT_EQ(errors, std::vector<QString>{refusal(hollow)});
    EXPECT_EQ(questions, std::vector<QString>{restartNotice});
}

// A backup's Data folder unlike the program's: one category, one product, one list line.
const QByteArray restoredCategories =
    R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Categories" fieldtype="string" WIDTH="30"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Categories="Agrumes"/></ROWDATA></DATAPACKET>)";
// The product carries the same category name as the single row above. That link is what makes it
// show up in the product grid after the restore.
const QByteArray restoredProducts =
    R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Categories" fieldtype="string" WIDTH="30"/><FIELD attrname="Produits" fieldtype="string" WIDTH="50"/><FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Categories="Agrumes" Produits="Citrons" Prix="3"/></ROWDATA></DATAPACKET>)";
// Price 3 and quantity 4 give the total of 12,00 € expected after the restore.
const QByteArray restoredList =
    R"(<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Categories" fieldtype="string" WIDTH="30"/><FIELD attrname="Produits" fieldtype="string" WIDTH="50"/><FIELD attrname="Prix" fieldtype="r8" SUBTYPE="Money"/><FIELD attrname="Qte" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Categories="Agrumes" Produits="Citrons" Prix="3" Qte="4"/></ROWDATA></DATAPACKET>)";

// The texts of a grid's cells, row by row.
std::vector<QStringList> gridRows(const filbrac::widgets::TDBGrid* grid)
{
    // Reads the grid's own model, not the table, so a check on it also covers what the user sees:
    // the chosen columns and the formatted prices.
    const QAbstractItemModel* model = grid->dataModel();
    std::vector<QStringList> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(BackupRestoreTest, RestoredRowsAreShownAtOnceAndKeptByEveryLaterWrite)
{
    // The table and field are pointers to members because they are applied to a second data module
    // that does not exist when the cases are built.
    struct Case {
        const char* write;
        std::function<void()> press;
        filbrac::data::TClientDataSet filbrac::data::Tdm::*table;
        filbrac::data::TStringField* filbrac::data::Tdm::*field;
        const char* restored;   // the one row of the restored file
    };
    // Each case presses one button that writes a data file, and names the table behind that file.
    const Case cases[] = {
        {"category editor \"Quiiter\"", [] { frmsaisiecategories->Button1Click(); },
         &filbrac::data::Tdm::tcategories, &filbrac::data::Tdm::tcategoriesCategories, "Agrumes"},
        {"product editor \"Quitter\"", [] { frmsaisieproduits->Button1Click(); }, &filbrac::data::Tdm::tproduits,
         &filbrac::data::Tdm::tproduitsProduits, "Citrons"},
        {"list \"Enregistrer\"",
         [] {
             dm->tcourses.Edit();   // a quantity being typed, as "Enregistrer" expects
             frmprincipal->Button5Click();
         },
         &filbrac::data::Tdm::tcourses,
         &filbrac::data::Tdm::tcoursesProduits, "Citrons"},
    };
    // The closing separator lets this one string serve both as a prefix for file names and as the
    // folder typed into the restore window.
    const QString backup = elsewhere.path() + QStringLiteral("/backup/Data/");
    shelltest::writeFile(backup + QStringLiteral("Categories.xml"), restoredCategories);
    shelltest::writeFile(backup + QStringLiteral("Produits.xml"), restoredProducts);
    shelltest::writeFile(backup + QStringLiteral("Courses.xml"), restoredList);
    // Started once for all the cases, so the end of each pass has to bring files and tables back
    // to the fixture's content.
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        // Rows only the tables hold, and a choice the restored categories lack.
        addLine("Pommes", 2.5, 3);
        dm->tcategories.Append();
        dm->tcategoriesCategories->setAsString("Surgel\u00e9s");
        dm->tcategories.Post();
        ASSERT_TRUE(frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits")));
        // The notice is expected exactly once per pass, so entries from an earlier one must go.
        questions.clear();

        // Through the main window's button, as a user restores.
        whenShown<Tfrmrestauration>([&backup](Tfrmrestauration* w) {
            w->Edit1->setText(backup);
            QTest::mouseClick(w->Button2, Qt::LeftButton);
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        });
        QTest::mouseClick(frmprincipal->Button9, Qt::LeftButton);

        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        EXPECT_EQ(questions, std::vector<QString>{restartNotice});   // the notice as it always was
        EXPECT_EQ(column(dm->tcategories, dm->tcategoriesCategories), Strings{"Agrumes"});
        EXPECT_EQ(column(dm->tproduits, dm->tproduitsProduits), Strings{"Citrons"});
        // No category is chosen here: Agrumes is the only row left, so its product must appear by
        // itself.
        EXPECT_EQ(gridRows(frmprincipal->DBGrid2), (std::vector<QStringList>{{"Citrons", "3,00 \u20ac"}}));
        EXPECT_EQ(gridRows(frmprincipal->DBGrid1).size(), 1u);
        EXPECT_TRUE(gridRows(frmprincipal->DBGrid1)[0].contains(QStringLiteral("Citrons")));
        // One line of 3 × 4. A leftover "Pommes" line would add 2.5 × 3 = 7.50 to it.
        EXPECT_EQ(total(), QStringLiteral("12,00 \u20ac"));
        EXPECT_EQ(frmprincipal->DBLookupComboBox1->text(), QString());   // Fruits is gone

        c.press();

        EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
        // A second data module over the same folder reads the files from disk. Checking `dm`
        // instead would show only what is in memory and could not tell whether old rows had been
        // written back over the restored ones.
        filbrac::data::Tdm reader((folder.path() + u'/').toStdString());
        reader.DataModuleCreate([](std::exception_ptr) { ADD_FAILURE() << "a data file does not load"; });
        EXPECT_EQ(column(reader.*c.table, reader.*c.field), Strings{c.restored});
        // The next case starts again from the program's own files.
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"}) {
            QFile::remove(dataFile(name));
            QFile::copy(fixture(name), dataFile(name));
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        // The program keeps running, so without a reload its tables would carry the restored rows
        // into the next case even though the files have been replaced.
        dm->ReloadDataFiles(filbrac::widgets::showError);
    }
}

TEST_F(BackupRestoreTest, EachRestoredFileIsReadOnItsOwnAndEachFailureHasItsBox)
{
    start();
    addLine("Pommes", 2.5, 3);
    const QString backup = elsewhere.path() + QStringLiteral("/Data/");
    // Two kinds of bad content follow, plain text and an element with nothing in it; both must be
    // reported with the same message. The third file is good and stands last, so reading it shows
    // that the earlier failures did not end the restore.
    shelltest::writeFile(backup + QStringLiteral("Categories.xml"), "hello");
    shelltest::writeFile(backup + QStringLiteral("Produits.xml"), "<DATAPACKET/>");
    shelltest::writeFile(backup + QStringLiteral("Courses.xml"), restoredList);

    restoreFrom(backup);

    // Two equal entries, one for each file that failed; a single box would mean that the reading
    // stopped at the first.
    EXPECT_EQ(errors, (std::vector<QString>{QStringLiteral("Mismatch in datapacket."), QStringLiteral("Mismatch in datapacket.")}));
    EXPECT_FALSE(dm->tcategories.Active());
    EXPECT_FALSE(dm->tproduits.Active());
    ASSERT_TRUE(dm->tcourses.Active());
    EXPECT_EQ(column(dm->tcourses, dm->tcoursesProduits), Strings{"Citrons"});
}

TEST_F(BackupRestoreTest, AFailedReopenStopsAtThatTableAfterTheCopy)
{
    // Damaged before the start, so the program already reports the file once while loading. That
    // error is checked and cleared, and what remains afterwards comes from the backup alone.
    QFile broken(dataFile("Produits.xml"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a packet");
    broken.close();
    start();
    ASSERT_EQ(errors, std::vector<QString>{QStringLiteral("Mismatch in datapacket.")});
    errors.clear();

    backupInto(elsewhere.path());

    // Only one box, in contrast to a restore, which tries each file. The tables are reopened in
    // the order categories, products, list, so the list stays closed although its own file is
    // good.
    EXPECT_EQ(errors, std::vector<QString>{QStringLiteral("Mismatch in datapacket.")});
    EXPECT_TRUE(dm->tcategories.Active());
    EXPECT_FALSE(dm->tproduits.Active());
    EXPECT_FALSE(dm->tcourses.Active());
    // The damaged file is in the backup byte for byte: the copy was complete before the reopening
    // failed.
    EXPECT_EQ(readFile(elsewhere.path() + QStringLiteral("/Data/Produits.xml")), "not a packet");
}

TEST_F(BackupRestoreTest, FolderButtonsStartFromTheProgramFolder)
{
    start();
    // `act` is what the user does in the folder window, and a null `error` means that no box may
    // appear.
    struct Case {
        const char* name;
        std::function<void(FolderChooser*)> act;
        QString expected;   // Edit1 afterwards
        const char* error;
    };
    const QString program = folder.path();
    const Case cases[] = {
        {"ok at once", [](FolderChooser* c) { QTest::mouseClick(c->okButton, Qt::LeftButton); }, program, nullptr},
        {"cancel", [](FolderChooser* c) { QTest::mouseClick(c->cancelButton, Qt::LeftButton); }, QStringLiteral("kept"), nullptr},
        {"empty name",
         [](FolderChooser* c) {
             c->nameBox->clear();
             QTest::mouseClick(c->okButton, Qt::LeftButton);
         },
         QStringLiteral("kept"), "Impossible de cr\u00e9er le r\u00e9pertoire."},
    };
    // Both windows have the same edit box and folder button, so each case is run against one and
    // then the other.
    for (const auto& [window, edit, button] :
         {std::tuple<QWidget*, QLineEdit*, QPushButton*>{frmsauvegarde, frmsauvegarde->Edit1, frmsauvegarde->BitBtn1},
          std::tuple<QWidget*, QLineEdit*, QPushButton*>{frmrestauration, frmrestauration->Edit1, frmrestauration->BitBtn1}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(window->windowTitle().toStdString() + c.name);
            errors.clear();
            // A text that is no folder path, so it shows at once whether the edit box was left
            // alone. It also shows that the chooser does not take its starting folder from there.
            edit->setText(QStringLiteral("kept"));
            QString started;
            whenShown<FolderChooser>([&started, act = c.act](FolderChooser* chooser) {
                // Read before `act`, which may close the chooser.
                started = chooser->openFolder();
                act(chooser);
            });
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(started, program);
            EXPECT_EQ(edit->text(), c.expected);
            EXPECT_EQ(errors, c.error ? std::vector<QString>{QString::fromUtf8(c.error)} : std::vector<QString>{});
        }
    }
}

// Sends the close a window manager asks for (a spontaneous event); true when accepted.
bool closeFromWindowManager(QWidget* window)
{
    // A close event starts out as accepted, so a window that refuses has to ignore it explicitly;
    // the returned value is the window's own answer.
    QCloseEvent fromOutside;
    QSpontaneKeyEvent::setSpontaneous(&fromOutside);
    QApplication::instance()->notify(window, &fromOutside);   // sendEvent would clear the mark
    return fromOutside.isAccepted();
}

TEST_F(BackupRestoreTest, MainWindowOpensItsWindowsAndTheRestoreWindowAlwaysAsksForARestart)
{
    start();
    bool aboutShown = false;
    whenShown<Tfrmapropos>([&](Tfrmapropos* w) {
        aboutShown = true;
        QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    });
    QTest::mouseClick(frmprincipal->BitBtn2, Qt::LeftButton);
    EXPECT_TRUE(aboutShown);
    EXPECT_FALSE(frmapropos->isVisible());

    // Focus is noted while the window is open and compared after it has closed, when asking the
    // window would no longer tell where it started.
    QWidget* focusedInBackup = nullptr;
    whenShown<Tfrmsauvegarde>([&](Tfrmsauvegarde* w) {
        focusedInBackup = w->focusWidget();
        w->Edit1->setText(QStringLiteral("typed once"));
        QTest::keyClick(w, Qt::Key_Escape);   // does nothing
        EXPECT_FALSE(closeFromWindowManager(w));   // nor does the window manager's close
        QTest::mouseClick(w->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(frmprincipal->Button8, Qt::LeftButton);
    EXPECT_EQ(focusedInBackup, frmsauvegarde->Button1);
    EXPECT_FALSE(frmsauvegarde->isVisible());
    EXPECT_TRUE(questions.empty());

    // Closed by "Quitter", then by the window manager (Alt+F4): the notice, then closed.
    for (int opening = 1; opening <= 2; ++opening) {
        QWidget* focused = nullptr;
        whenShown<Tfrmrestauration>([&](Tfrmrestauration* w) {
            focused = w->focusWidget();
            if (opening == 1)
                QTest::mouseClick(w->Button1, Qt::LeftButton);
            else
                EXPECT_TRUE(closeFromWindowManager(w));
        });
        QTest::mouseClick(frmprincipal->Button9, Qt::LeftButton);
        if (opening == 1) {
            EXPECT_EQ(focused, frmrestauration->Edit1);
        }
        // The parentheses matter: they build a list of `opening` copies of the notice, where
        // braces would list elements.
        EXPECT_EQ(questions, std::vector<QString>(opening, restartNotice));
    }
    // The window is kept and only hidden between uses, so the path typed earlier is still there.
    EXPECT_EQ(frmsauvegarde->Edit1->text(), QStringLiteral("typed once"));
}

// Needs no running program or data files, so it uses a plain TEST and builds both windows
// directly.
TEST(BackupRestoreLayout, BothWindowsAsDesigned)
{
    Tfrmsauvegarde backup;
    Tfrmrestauration restore;
    struct Case {
        QWidget* control;
        QRect geometry;   // a label sizes itself: only its corner is checked
        QString text;
    };
    // A width of 0 marks a control of which only the position is compared. Captions are compared
    // exactly, including the trailing spaces in some of them.
    const Case cases[] = {
        {backup.Label1, {16, 16, 0, 0}, QStringLiteral("Chemin de destination de la sauvegarde : ")},
        {backup.Edit1, {16, 40, 505, 26}, QString()},
        {backup.BitBtn1, {535, 40, 42, 26}, QString()},
        {backup.Button2, {16, 88, 217, 25}, QStringLiteral("Sauvegarder les donn\u00e9es ")},
        {backup.Button1, {486, 88, 91, 25}, QStringLiteral("Quitter")},
        {restore.Label1, {16, 16, 0, 0}, QStringLiteral("Chemin de la sauvegarde pour restauration : ")},
        {restore.Edit1, {16, 40, 505, 26}, QString()},
        {restore.BitBtn1, {535, 40, 42, 26}, QString()},
        {restore.Button1, {486, 88, 91, 25}, QStringLiteral("Quitter")},
        {restore.Button2, {8, 88, 217, 25}, QStringLiteral("Restaurer les donn\u00e9es ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + c.control->window()->windowTitle().toStdString());
        if (c.geometry.width() == 0)
            EXPECT_EQ(c.control->pos(), c.geometry.topLeft());
        else
            EXPECT_EQ(c.control->geometry(), c.geometry);
        if (auto* label = qobject_cast<QLabel*>(c.control)) {
            EXPECT_EQ(label->text(), c.text);
            EXPECT_TRUE(label->font().bold() && label->font().italic());
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        }
        if (auto* button = qobject_cast<QPushButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
            // In a dialog, a default or auto-default button can be pressed by Return while the
            // edit box has the focus, which would start a copy or close the window.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        }
        if (qobject_cast<QLabel*>(c.control) && !c.text.isEmpty())
            continue;   // a text label is announced by its text
        // Applies to the edit boxes and the icon-only folder buttons, which have no caption to
        // announce, and to the captioned buttons as well.
        EXPECT_FALSE(c.control->accessibleName().isEmpty());
    }
    for (QPushButton* folderButton : {backup.BitBtn1, restore.BitBtn1}) {
        EXPECT_FALSE(folderButton->icon().isNull());
        EXPECT_EQ(folderButton->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(backup.windowTitle(), QStringLiteral("Sauvegarde des donn\u00e9es"));
    EXPECT_EQ(backup.size(), QSize(596, 128));
    EXPECT_EQ(restore.windowTitle(), QStringLiteral("Restauration des donn\u00e9es "));
    EXPECT_EQ(restore.size(), QSize(597, 130));
    // Each cycle is listed from the control that has the focus when the window opens. The two
    // orders differ: the backup window starts on "Quitter", the restore window on its edit box.
    EXPECT_EQ(tabCycle(backup.Button1), (std::vector<QWidget*>{backup.Button1, backup.Button2, backup.BitBtn1, backup.Edit1}));
    EXPECT_EQ(tabCycle(restore.Edit1), (std::vector<QWidget*>{restore.Edit1, restore.BitBtn1, restore.Button1, restore.Button2}));
}
