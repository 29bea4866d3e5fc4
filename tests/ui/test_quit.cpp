// Ending the program with changes that no write has reached: the question
// for the list and for the products, each answer, and a write that fails.
#include "mainwindow_test_support.h"

#include "WrappedButton.h"

#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::widgets::MessageBoxRequest;
using filbrac::widgets::MsgButton;

namespace {

const QString listQuestion = QStringLiteral("Enregistrer les modifications de la liste de courses ?");
const QString productsQuestion = QStringLiteral("Enregistrer les modifications de la liste des articles ?");

// Types `text` into a grid's cell editor on `field` of the current row, and leaves it there.
void typeIntoCell(filbrac::widgets::TDBGrid* grid, filbrac::data::TField* field, const QString& text)
{
    // These assertions leave only this helper when they fail. The last one checks that the cell
    // editor is still open, since the callers need text that has not been posted yet.
    ASSERT_TRUE(grid->editField(field));
    QTest::keyClicks(grid->inplaceEditor(), text);
    ASSERT_TRUE(grid->editorMode());
}

// Questions are answered from a script: each one is recorded in asked and takes the next entry of
// answers. The tests then compare the questions, the files and the window with what those answers
// should lead to.
class Quitting : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        filbrac::widgets::setMessageBoxResponder([this](const MessageBoxRequest& request) {
            asked.push_back(request);
            // An unscripted question is answered with Cancel, which keeps the program running, and
            // it still shows up in asked.
            if (answers.empty())
                return MsgButton::Cancel;
            const MsgButton next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
        startWithSavedList();
    }

    // The program with two saved lines (Bananes 1, Pommes 2): nothing unwritten.
    void startWithSavedList()
    {
        // The old program goes before its files are replaced and a new one is started on them, so
        // this can be called again for each case of a table.
        objects.reset();
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"}) {
            // QFile::copy() does not overwrite, so the previous file has to go first.
            QFile::remove(dataFile(name));
            ASSERT_TRUE(QFile::copy(fixture(name), dataFile(name)));
            // The copy inherits the fixture's permissions; a read-only fixture would otherwise
            // make every later save fail.
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        start();
        addLine("Bananes", 1.99, 1);
        addLine("Pommes", 2.5, 2);
        // Written through the dataset itself, so both lines count as written and a quit straight
        // afterwards has nothing to ask.
        dm->tcourses.SaveToFile(dataFile("Courses.xml").toStdString());
        // Leaves Bananes current: it is the line that the tests delete or whose quantity they
        // change.
        dm->tcourses.First();
        // Taken after the save, so that "unchanged" means the two saved lines and not the
        // fixture's own list.
        courses = fileBytes("Courses.xml");
        produits = fileBytes("Produits.xml");
        asked.clear();
        errors.clear();
    }

    // Product and quantity of each line of Courses.xml as the engine reads it back.
    std::vector<std::string> linesInFile() const
    {
        // A second data module reads the file, so the lines come from the disk and the running
        // program's records are left alone.
        filbrac::data::Tdm reader((folder.path() + u'/').toStdString());
        reader.tcourses.LoadFromFile(dataFile("Courses.xml").toStdString());
        std::vector<std::string> lines;
        for (reader.tcourses.First(); !reader.tcourses.Eof(); reader.tcourses.Next())
            lines.push_back(reader.tcoursesProduits->AsString() + " " + reader.tcoursesQte->AsString());
        return lines;
    }
    std::vector<QString> questionTexts() const
    {
        std::vector<QString> texts;
        for (const MessageBoxRequest& r : asked)
            texts.push_back(r.text);
        return texts;
    }

    std::vector<MessageBoxRequest> asked;
    // Used up from the front, so it has to be filled again before each quit that is to be
    // answered.
    std::vector<MsgButton> answers;
    QByteArray courses;
    QByteArray produits;
};

} // namespace

TEST_F(Quitting, AsksOnlyForWhatNoWriteHasReachedAndDoesWhatTheAnswerSays)
{
    using Change = std::function<void()>;
    const Change nothing = [] {};
    const Change lineDeleted = [] { dm->tcourses.Delete(); };
    const Change lineAdded = [] {
        QTest::keyClick(frmprincipal->DBLookupComboBox1, Qt::Key_F);   // Fruits: Bananes, Pommes
        // Adds the current product, Bananes, without a quantity, which is why its line is expected
        // as "Bananes " with a space at the end.
        QTest::mouseClick(frmprincipal->Button3, Qt::LeftButton);
    };
    const Change quantityInEditor = [] { typeIntoCell(frmprincipal->DBGrid1, dm->tcoursesQte, QStringLiteral("5")); };
    const Change productInEditor = [] {
        QTest::keyClick(frmprincipal->DBLookupComboBox1, Qt::Key_F);
        typeIntoCell(frmprincipal->DBGrid2, dm->tproduitsProduits, QStringLiteral("Kiwis"));
    };
    // Both datasets are left with changes, which brings up two questions, the list's before the
    // products'.
    const Change listAndProducts = [&] {
        lineDeleted();
        productInEditor();
    };
    const Change closeBox = [] { frmprincipal->close(); };
    const Change quitButton = [] { QTest::mouseClick(frmprincipal->Button11, Qt::LeftButton); };

    struct Case {
        const char* name;
        Change change;
        Change quit;
        std::vector<MsgButton> answers;
        std::vector<QString> questions;
        bool ends;
        std::vector<std::string> linesAfter;   // Courses.xml; empty: unchanged
        bool productsWritten;
    };
    const std::vector<std::string> saved{"Bananes 1", "Pommes 2"};
    // Cancel at any question stops the quit. After No and then Cancel, neither file has been
    // touched and the window stays, while Yes twice writes both. Text still in a cell editor
    // counts as a change, as the quantity and product rows show.
    const Case cases[] = {
        {"nothing unwritten", nothing, closeBox, {}, {}, true, {}, false},
        {"nothing unwritten, quit button", nothing, quitButton, {}, {}, true, {}, false},
        {"line deleted, yes", lineDeleted, closeBox, {MsgButton::Yes}, {listQuestion}, true, {"Pommes 2"}, false},
        {"line deleted, no", lineDeleted, closeBox, {MsgButton::No}, {listQuestion}, true, {}, false},
        {"line deleted, cancel", lineDeleted, closeBox, {MsgButton::Cancel}, {listQuestion}, false, {}, false},
        {"line deleted, quit button, cancel", lineDeleted, quitButton, {MsgButton::Cancel}, {listQuestion}, false, {},
         false},
        {"line added by the button, yes", lineAdded, quitButton, {MsgButton::Yes}, {listQuestion}, true,
         {"Bananes 1", "Pommes 2", "Bananes "}, false},
        // Read back in slot order, the changed line comes after the older one.
        {"quantity still in the cell editor, yes", quantityInEditor, closeBox, {MsgButton::Yes}, {listQuestion}, true,
         {"Pommes 2", "Bananes 5"}, false},
        {"product still in the product grid's editor, yes", productInEditor, closeBox, {MsgButton::Yes},
         {productsQuestion}, true, {}, true},
        {"product still in the product grid's editor, no", productInEditor, closeBox, {MsgButton::No},
         {productsQuestion}, true, {}, false},
        {"list then products: no, then cancel", listAndProducts, closeBox, {MsgButton::No, MsgButton::Cancel},
         {listQuestion, productsQuestion}, false, {}, false},
        {"list then products: yes, then yes", listAndProducts, quitButton, {MsgButton::Yes, MsgButton::Yes},
         {listQuestion, productsQuestion}, true, {"Pommes 2"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new program and new files, because most of them change or end
        // the one they ran on.
        startWithSavedList();
        c.change();
        answers = c.answers;
        c.quit();

        EXPECT_EQ(questionTexts(), c.questions);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front().toStdString());
        EXPECT_EQ(frmprincipal->isVisible(), !c.ends);
        if (c.linesAfter.empty())
            EXPECT_EQ(fileBytes("Courses.xml"), courses);
        else
            EXPECT_EQ(linesInFile(), c.linesAfter);
        EXPECT_EQ(fileBytes("Produits.xml") != produits, c.productsWritten);
        if (c.productsWritten) {
            EXPECT_TRUE(fileBytes("Produits.xml").contains("Produits=\"Kiwis\""));
        }
    }
}

TEST_F(Quitting, TheQuestionIsAConfirmationWithYesAsDefaultAndCancelKeepsEveryChange)
{
    dm->tcourses.Delete();
    answers = {MsgButton::Cancel};
    frmprincipal->close();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Confirmer"));
    EXPECT_EQ(asked[0].buttons, (std::vector<MsgButton>{MsgButton::Yes, MsgButton::No, MsgButton::Cancel}));
    EXPECT_EQ(asked[0].defaultButton, MsgButton::Yes);
    // Bananes stays deleted in memory: Cancel neither writes the change nor takes it back.
    EXPECT_EQ(dm->tcourses.RecordCount(), 1);
    EXPECT_TRUE(dm->tcourses.HasUnwrittenChanges());

    // Written by "Enregistrer", the list asks nothing more.
    answers = {};
    // With no answers left, an unexpected question would get Cancel and close() would return
    // false, so both expectations below guard against one.
    asked.clear();
    QTest::mouseClick(frmprincipal->Button4, Qt::LeftButton);
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);
    EXPECT_TRUE(frmprincipal->close());
    EXPECT_TRUE(asked.empty());
}

TEST_F(Quitting, AWriteThatFailsShowsItsErrorAndKeepsTheProgramRunning)
{
    typeIntoCell(frmprincipal->DBGrid1, dm->tcoursesQte, QStringLiteral("5"));
    const QString data = folder.path() + QStringLiteral("/Data");
    // Only the folder loses its write permission; Courses.xml itself stays writable. That is
    // enough to make the save fail, while the old file can still be read and compared.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0555), 0);

    answers = {MsgButton::Yes};
    EXPECT_FALSE(frmprincipal->close());
    // Asserted and not just expected, because the next check indexes the list.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Impossible de cr\u00e9er le fichier \"") + data
                                     + QStringLiteral("/Courses.xml\". ")))
        << errors[0].toStdString();
    EXPECT_TRUE(frmprincipal->isVisible());
    EXPECT_EQ(fileBytes("Courses.xml"), courses);
    EXPECT_TRUE(dm->tcourses.HasUnwrittenChanges());

    // Once the folder can be written again, the same answer writes and ends.
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    answers = {MsgButton::Yes};
    EXPECT_TRUE(frmprincipal->close());
    EXPECT_EQ(linesInFile(), (std::vector<std::string>{"Pommes 2", "Bananes 5"}));
}

TEST_F(Quitting, AQuantityTheFieldRefusesShowsItsErrorAndAsksNothing)
{
    // The editor lets both characters in, but together they are no number. The refusal comes when
    // the cell is posted, before any question, so the quit stops there.
    typeIntoCell(frmprincipal->DBGrid1, dm->tcoursesQte, QStringLiteral("1-"));
    EXPECT_FALSE(frmprincipal->close());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("'1-' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Qte'"));
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(frmprincipal->isVisible());
}

// A line whose total has no amount (a price typed as 1E20) keeps neither the
// list from its file nor the program from ending: "Enregistrer" writes the
// list and names the line, and so does "&Oui" at the quit question, which
// then ends.
TEST_F(Quitting, ALineWithoutATotalIsNamedAndKeepsNoSaveNorTheQuitFromTheRest)
{
    // Three times 1E20 gives the 3E20 quoted in the message, a total that the field refuses.
    addLine("Kiwis", 1e20, 3);
    QString named = QStringLiteral("La liste a \u00e9t\u00e9 enregistr\u00e9e, mais la ligne 3 (Kiwis) n'a pas de "
                                         "total : '3E20' n'est pas une valeur enti\u00e8re en virgule flottante correcte "
                                         "pour le champ 'Prix_Total'");
    QTest::mouseClick(frmprincipal->Button4, Qt::LeftButton);   // "Enregistrer" posts the line being edited
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], named);
    // The file holds all three lines despite the error, and nothing counts as unwritten: the
    // message names the line but does not undo the save.
    EXPECT_EQ(linesInFile(), (std::vector<std::string>{"Bananes 1", "Pommes 2", "Kiwis 3"}));
    EXPECT_FALSE(dm->tcourses.HasUnwrittenChanges());

    dm->tcourses.First();
    dm->tcourses.Delete();
    errors.clear();
    answers = {MsgButton::Yes};
    // Unlike a write that fails, this error does not hold up the quit, because the list did reach
    // its file.
    EXPECT_TRUE(frmprincipal->close());
    EXPECT_EQ(questionTexts(), std::vector<QString>{listQuestion});
    ASSERT_EQ(errors.size(), 1u);
    // QString::replace() changes named itself, so from here on it holds the "ligne 2" text.
    EXPECT_EQ(errors[0], named.replace(QStringLiteral("ligne 3"), QStringLiteral("ligne 2")));
    EXPECT_FALSE(frmprincipal->isVisible());
    EXPECT_EQ(linesInFile(), (std::vector<std::string>{"Pommes 2", "Kiwis 3"}));
}
