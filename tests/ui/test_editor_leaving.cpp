// Leaving the catalogue editors when their write fails, and ending the
// program while one is open: the program's event loop runs as it does for a
// user, each editor is opened by the main window's button, and the end comes
// as Qt's quit brings it (a session's end, a quit request), closing the modal
// editor before the main window.
#include "mainwindow_test_support.h"

#include "DBEdit.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::widgets::MessageBoxRequest;
using filbrac::widgets::MsgButton;

namespace {

const QString categoriesQuestion = QStringLiteral("Enregistrer les modifications de la liste des cat\u00e9gories ?");
const QString productsQuestion = QStringLiteral("Enregistrer les modifications de la liste des articles ?");
const QString leaveQuestion = CatalogueEditor::closeUnwrittenQuestion();

// One editor as the tests drive it.
struct Editor {
    const char* name;
    std::function<QPushButton*()> opener;   // the main window's button
    std::function<QDialog*()> window;
    std::function<QPushButton*()> quit;     // "Quiiter", "Quitter"
    std::function<void(const QString&)> type;   // typed into its first edit box, left there
    const char* file;
    const char* typedInFile;                    // how the typed text reads in the file
    QString question;                           // the quit question for its table
    filbrac::data::TClientDataSet& (*table)();
};

void retype(filbrac::widgets::TDBEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

const Editor categoryEditor{
    "category editor",
    [] { return frmprincipal->Button1; },
    [] { return static_cast<QDialog*>(frmsaisiecategories.existing()); },
    [] { return frmsaisiecategories.existing()->Button1; },
    [](const QString& text) { retype(frmsaisiecategories.existing()->DBEdit1, text); },
    "Categories.xml",
    "Categories=\"Agrumes\"",
    categoriesQuestion,
    []() -> filbrac::data::TClientDataSet& { return dm->tcategories; },
};
// Its first edit box is the price of the current product (Eau, in Boissons).
const Editor productEditor{
    "product editor",
    [] { return frmprincipal->Button2; },
    [] { return static_cast<QDialog*>(frmsaisieproduits.existing()); },
    [] { return frmsaisieproduits.existing()->Button1; },
    [](const QString& text) { retype(frmsaisieproduits.existing()->DBEdit1, text); },
    "Produits.xml",
    "Produits=\"Eau\" Prix=\"9.5\"",
    productsQuestion,
    []() -> filbrac::data::TClientDataSet& { return dm->tproduits; },
};
// What each editor's test types: a new category name, a price.
QString typedFor(const Editor& e) { return &e == &categoryEditor ? QStringLiteral("Agrumes") : QStringLiteral("9,5"); }

class EditorLeaving : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        filbrac::widgets::setMessageBoxResponder([this](const MessageBoxRequest& request) {
            asked.push_back(request.text);
            if (answers.empty())
                return MsgButton::Cancel;
            const MsgButton next = answers.front();
            answers.erase(answers.begin());
            return next;
        });
    }

    // The program over the fixture's files, nothing unwritten.
    void restart()
    {
        objects.reset();
        QDir(folder.path() + QStringLiteral("/Data")).removeRecursively();
        QFile::remove(folder.path() + QStringLiteral("/Data"));
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        for (const char* name : {"Categories.xml", "Produits.xml", "Courses.xml"}) {
            ASSERT_TRUE(QFile::copy(fixture(name), dataFile(name)));
            QFile(dataFile(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        start();
        asked.clear();
        errors.clear();
        answers.clear();
    }

    // Runs the program's event loop, opens `editor` by its button and runs
    // `inside` in it, then, when `end`, ends the program as Qt's quit does.
    // Returns whether the program ended; a quit that was refused is followed
    // by the end of the loop, so that the test goes on.
    bool runWithEditorOpen(const Editor& editor, const std::function<void()>& inside, bool end = true)
    {
        bool ended = false;
        bool shown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QDialog* window = editor.window();
            if (!window || QApplication::activeModalWidget() != window)
                return;
            poll.stop();
            shown = true;
            inside();
            if (end) {
                QCoreApplication::quit();
                ended = !frmprincipal->isVisible();
            }
            editorLeftOpen = window->isVisible();
            if (!ended) {
                if (window->isVisible())
                    window->done(QDialog::Rejected);
                QCoreApplication::exit();
            }
        });
        poll.start();
        QTimer::singleShot(0, frmprincipal, [&] { QTest::mouseClick(editor.opener(), Qt::LeftButton); });
        QApplication::exec();
        EXPECT_TRUE(shown);
        return ended;
    }

    std::vector<QString> asked;
    std::vector<MsgButton> answers;
    bool editorLeftOpen = false;
};

QString createError(const QString& path) { return QStringLiteral("Impossible de cr\u00e9er le fichier \"") + path; }

} // namespace

// The end of the program runs the open editor's own way out: its write, and
// when that write fails, the quit question for its table, whose "&Non"
// leaves without writing.
TEST_F(EditorLeaving, TheEndOfTheProgramLeavesAnOpenEditorThroughItsOwnWrite)
{
    struct Case {
        const Editor& editor;
        const char* name;
        bool writable;
        std::vector<MsgButton> answers;
        int errorCount;   // file errors shown
        bool asked;       // the quit question for the editor's table
        bool ends;
        bool written;
    };
    const Case cases[] = {
        {categoryEditor, "write succeeds", true, {}, 0, false, true, true},
        {categoryEditor, "write fails, then no", false, {MsgButton::No}, 1, true, true, false},
        {categoryEditor, "write fails, then cancel", false, {MsgButton::Cancel}, 1, true, false, false},
        {categoryEditor, "write fails, then yes: fails again", false, {MsgButton::Yes}, 2, true, false, false},
        {productEditor, "write succeeds", true, {}, 0, false, true, true},
        {productEditor, "write fails, then no", false, {MsgButton::No}, 1, true, true, false},
        {productEditor, "write fails, then cancel", false, {MsgButton::Cancel}, 1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.editor.name) + ", " + c.name);
        restart();
        const QByteArray before = fileBytes(c.editor.file);
        if (!c.writable)
            QFile(dataFile(c.editor.file)).setPermissions(QFile::ReadOwner);
        answers = c.answers;

        const bool ended = runWithEditorOpen(c.editor, [&] {
            if (&c.editor == &categoryEditor)
                QTest::mouseClick(frmsaisiecategories.existing()->Button2, Qt::LeftButton);   // "Nouvelle"
            c.editor.type(typedFor(c.editor));   // still in its box
        });

        EXPECT_EQ(ended, c.ends);
        EXPECT_FALSE(editorLeftOpen);
        EXPECT_EQ(asked, c.asked ? std::vector<QString>{c.editor.question} : std::vector<QString>{});
        EXPECT_EQ(int(errors.size()), c.errorCount);
        for (const QString& error : errors)
            EXPECT_TRUE(error.startsWith(createError(dataFile(c.editor.file)))) << error.toStdString();
        if (c.written)
            EXPECT_TRUE(fileBytes(c.editor.file).contains(c.editor.typedInFile)) << fileBytes(c.editor.file).toStdString();
        else
            EXPECT_EQ(fileBytes(c.editor.file), before);
        if (!ended) {
            // Still in memory, posted, for a later save.
            EXPECT_TRUE(c.editor.table().HasUnwrittenChanges());
            EXPECT_EQ(c.editor.table().State(), filbrac::data::DataSetState::dsBrowse);
        }
    }
}

// A price the field refuses cannot be written: its error is shown and the
// editor stays open with the program, for the text to be put right.
TEST_F(EditorLeaving, AnEditorHoldingARefusedTextKeepsTheProgramRunning)
{
    restart();
    const QByteArray before = fileBytes("Produits.xml");
    const bool ended = runWithEditorOpen(productEditor, [] { productEditor.type(QStringLiteral("--5")); });
    EXPECT_FALSE(ended);
    EXPECT_TRUE(editorLeftOpen);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], QStringLiteral("'--5' n'est pas une valeur enti\u00e8re en virgule flottante correcte pour le champ 'Prix'"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(fileBytes("Produits.xml"), before);
}

// After a failed write, "&Oui" to the question closes the editor; its
// changes stay in the table, posted and marked unwritten, so that the quit
// question still asks for them. Each way the data folder can refuse a write.
TEST_F(EditorLeaving, AFailedWriteThenLeavingKeepsTheChangesForTheQuitQuestion)
{
    const QString data = folder.path() + QStringLiteral("/Data");
    using Refusal = std::function<void(const Editor&)>;
    const std::pair<const char*, Refusal> refusals[] = {
        {"read-only data file", [this](const Editor& e) { QFile(dataFile(e.file)).setPermissions(QFile::ReadOwner); }},
        {"read-only data folder",
         [&](const Editor&) {
             QFile(data).setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
         }},
        {"data folder gone", [&](const Editor&) { ASSERT_TRUE(QDir(data).removeRecursively()); }},
        {"data folder replaced by a file",
         [&](const Editor&) {
             ASSERT_TRUE(QDir(data).removeRecursively());
             QFile file(data);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }},
    };
    for (const Editor* editor : {&categoryEditor, &productEditor}) {
        for (const auto& [name, refuse] : refusals) {
            SCOPED_TRACE(std::string(editor->name) + ", " + name);
            restart();
            answers = {MsgButton::Yes};   // close without writing

            runWithEditorOpen(
                *editor,
                [&] {
                    refuse(*editor);
                    editor->type(typedFor(*editor));
                    QTest::mouseClick(editor->quit(), Qt::LeftButton);
                },
                false);

            EXPECT_FALSE(editorLeftOpen);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_TRUE(errors[0].startsWith(createError(dataFile(editor->file)))) << errors[0].toStdString();
            EXPECT_EQ(asked, std::vector<QString>{leaveQuestion});
            EXPECT_EQ(editor->table().State(), filbrac::data::DataSetState::dsBrowse);
            EXPECT_TRUE(editor->table().HasUnwrittenChanges());

            // The quit question asks for the table, and for the products that
            // the renamed category took along; "&Non" ends the program.
            const std::vector<QString> quitQuestions = editor == &categoryEditor
                                                           ? std::vector<QString>{productEditor.question, editor->question}
                                                           : std::vector<QString>{editor->question};
            QFile(data).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            asked.clear();
            answers.assign(quitQuestions.size(), MsgButton::No);
            EXPECT_TRUE(frmprincipal->close());
            EXPECT_EQ(asked, quitQuestions);
        }
    }
}
