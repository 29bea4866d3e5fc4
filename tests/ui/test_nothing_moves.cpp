// Another computer writes the shared data folder while the user is busy here:
// nothing reloads under a question, an editor or a print, questions of the
// program's own wait until the user stops typing, and a file the other
// computer left damaged is set aside only on the user's word.
#include "mainwindow_test_support.h"
#include "printed_pages.h"

#include "PreviewWindow.h"
#include "QuietMoment.h"
#include "ReportTexts.h"
#include "Ureport.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "WrappedButton.h"

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <functional>

using namespace filbrac::ui;

using filbrac::data::dm;
using filbrac::report::frmreport;
using filbrac::data::Tdm;
using filbrac::widgets::MessageBoxRequest;
using filbrac::widgets::MsgButton;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// Reads rows by index instead of stepping through the table as goTo does. A value that is not a
// string gives an empty entry instead of throwing, so the row still counts.
std::vector<std::string> products(filbrac::data::TClientDataSet& table, filbrac::data::TField& name)
{
    std::vector<std::string> shown;
    for (int row = 0; row < table.RecordCount(); ++row) {
        const filbrac::data::Value v = table.valueAt(row, name);
        shown.push_back(std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string());
    }
    return shown;
}

std::vector<std::string> list()
{
    return products(dm->tcourses, *dm->tcoursesProduits);
}

// Leaves the table standing on the first row whose field equals the value; the actions that follow
// work on that current row. FAIL returns from goTo alone, so after a miss the calling test goes
// on, with the table at its end.
void goTo(filbrac::data::TClientDataSet& table, filbrac::data::TField& name, const std::string& value)
{
    for (table.First(); !table.Eof(); table.Next())
        if (name.AsString() == value)
            return;
    FAIL() << value << " not found";
}

// Puts two stores on one folder: the running program, and a separate Tdm from elsewhere() that
// writes files as a second computer would. Message boxes are answered by a responder, so no test
// waits for a person, and what was asked is kept in order in asked.
class OtherComputer : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Sends the trash into the test's own folder, where trashed() looks for it. Set before
        // start(), so that the program has it from the beginning.
        qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/home-data")).toUtf8());
        // Answers with the default button, as pressing Return would, so the outcome of a test also
        // depends on which button a box makes its default.
        filbrac::widgets::setMessageBoxResponder([this](const MessageBoxRequest& request) {
            asked.push_back(request);
            if (duringQuestion) {
                // The other computer writes while the box is open; the box's
                // own event loop runs the watch's timers meanwhile.
                auto change = std::exchange(duringQuestion, nullptr);
                // std::exchange emptied the hook before this call, so a further question, even one
                // raised during the wait, does not write a second time.
                change();
                QTest::qWait(700);
            }
            return request.defaultButton;
        });
        start();
        for (const char* line : {"Pain", "Lait", "Oeufs"})
            addLine(line, 1, 1);
        // Written out so that both computers start from the same three lines; elsewhere() reads
        // them from this file.
        dm->tcourses.SaveToFile(dm->dataFilePath("Courses.xml"));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        qunsetenv("XDG_DATA_HOME");
    }

    // The other computer, on the files as they are now.
    std::unique_ptr<Tdm> elsewhere() const
    {
        auto store = std::make_unique<Tdm>((folder.path() + u'/').toStdString());
        store->DataModuleCreate([](std::exception_ptr e) { std::rethrow_exception(e); });
        return store;
    }

    std::vector<MessageBoxRequest> asked;
    std::function<void()> duringQuestion;
};

// --- a reload under a question ---------------------------------------------------

struct UnderQuestion {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Makes the row to delete current, then asks as the user's action does.
    std::function<void()> ask;
    // What the other computer does while the question is open.
    std::function<void(Tdm&)> meanwhile;
    // What this computer holds once the other's file is taken.
    std::function<bool()> holdsWhatTheUserMeant;
};

class ReloadUnderQuestion : public OtherComputer, public ::testing::WithParamInterface<UnderQuestion> {};

TEST_P(ReloadUnderQuestion, TheConfirmedRowIsTheOneShownWhenAsked)
{
    // Loaded before the question, so both stores still hold the row about to be deleted. The hook
    // refers to this local and has run by the time ask returns, since the box is answered within
    // that call.
    auto there = elsewhere();
    duringQuestion = [&] { GetParam().meanwhile(*there); };
    GetParam().ask();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(duringQuestion);
    // The other computer's file is taken once the question has gone.
    QTest::qWait(700);
    EXPECT_TRUE(GetParam().holdsWhatTheUserMeant());
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

// Standing on Fruits limits tproduits to the articles of that category, so the row deleted is
// Bananes and Pommes stays. Were the deletion confirmed here applied to whatever row is current
// after a reload, Pommes would go too and fruitsArePommesAlone would fail.
void deleteBananes(Tdm& there)
{
    goTo(there.tcategories, *there.tcategoriesCategories, "Fruits");
    there.tproduits.Delete();   // the first of Fruits
    there.tproduits.SaveToFile(there.dataFilePath("Produits.xml"));
}

bool fruitsArePommesAlone()
{
    goTo(dm->tcategories, *dm->tcategoriesCategories, "Fruits");
    return products(dm->tproduits, *dm->tproduitsProduits) == std::vector<std::string>{"Pommes"};
}

// The table is built before any test runs, when there is no window or store yet. Its lambdas
// capture nothing and read the global pointers when called, which is after start().
const UnderQuestion questions[] = {
    {"DeleteLine",
     [] {
         // Lait is the second of three lines. Once the other computer has removed it, the second
         // line is Oeufs, so a deletion by position would take the wrong one.
         goTo(dm->tcourses, *dm->tcoursesProduits, "Lait");
         QTest::mouseClick(frmprincipal->Button6, Qt::LeftButton);
     },
     [](Tdm& there) {
         goTo(there.tcourses, *there.tcoursesProduits, "Lait");
         there.tcourses.Delete();
         there.tcourses.SaveToFile(there.dataFilePath("Courses.xml"));
     },
     [] { return list() == std::vector<std::string>{"Pain", "Oeufs"}; }},
    {"DeleteLineInTheGrid",
     [] {
         goTo(dm->tcourses, *dm->tcoursesProduits, "Pain");
         frmprincipal->DBGrid1->setFocus();
         QTest::keyClick(frmprincipal->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
     },
     [](Tdm& there) {
         goTo(there.tcourses, *there.tcoursesProduits, "Pain");
         there.tcourses.Delete();
         there.tcourses.SaveToFile(there.dataFilePath("Courses.xml"));
     },
     [] { return list() == std::vector<std::string>{"Lait", "Oeufs"}; }},
    // The list is cleared of what the user saw; a line added elsewhere meanwhile stays.
    {"ClearList", [] { QTest::mouseClick(frmprincipal->Button12, Qt::LeftButton); },
     [](Tdm& there) {
         // The other file now has four lines, the three shown here and Beurre. Clearing by simply
         // emptying the file would lose Beurre, which the user never saw.
         there.tcourses.Append();
         there.tcoursesProduits->setAsString("Beurre");
         there.tcourses.Post();
         there.tcourses.SaveToFile(there.dataFilePath("Courses.xml"));
     },
     [] { return list() == std::vector<std::string>{"Beurre"}; }},
    {"DeleteProductInTheGrid",
     [] {
         goTo(dm->tcategories, *dm->tcategoriesCategories, "Fruits");
         frmprincipal->DBGrid2->setFocus();
         QTest::keyClick(frmprincipal->DBGrid2, Qt::Key_Delete, Qt::ControlModifier);
     },
     deleteBananes, fruitsArePommesAlone},
    {"DeleteProductInItsEditor",
     [] {
         goTo(dm->tcategories, *dm->tcategoriesCategories, "Fruits");
         frmsaisieproduits->Button6Click();
     },
     deleteBananes, fruitsArePommesAlone},
    {"DeleteCategoryInItsEditor", [] { frmsaisiecategories->Button6Click(); },
     [](Tdm& there) {
         there.tcategories.Delete();   // Boissons
         there.tcategories.SaveToFile(there.dataFilePath("Categories.xml"));
     },
     [] {
         // Boissons gone, Fruits and L\u00e9gumes kept.
         const auto left = products(dm->tcategories, *dm->tcategoriesCategories);
         // Both computers deleted the same category, so two of three must remain with Fruits
         // first; a deletion applied again after the reload would have taken Fruits as well.
         return left.size() == 2 && left[0] == "Fruits";
     }},
};

INSTANTIATE_TEST_SUITE_P(EachConfirmBox, ReloadUnderQuestion, ::testing::ValuesIn(questions),
                         [](const ::testing::TestParamInfo<UnderQuestion>& p) { return std::string(p.param.name); });

// --- a print during a reload ---------------------------------------------------------

TEST_F(OtherComputer, APrintDuringAReloadPrintsEachLineOnce)
{
    filbrac::report::setReportLanguage(QLocale(QLocale::French, QLocale::France));
    std::vector<QString> shown{"Pain", "Lait", "Oeufs"};
    for (int i = 1; i <= 9; ++i) {
        shown.push_back(QStringLiteral("Produit %1").arg(i));
        addLine(shown.back().toUtf8().constData(), 1, i);
    }
    // Saved before elsewhere() is called, so the other store loads twelve lines; it deletes one,
    // which gives the 11 expected at the end.
    dm->tcourses.SaveToFile(dm->dataFilePath("Courses.xml"));
    auto there = elsewhere();
    frmreport->RLReport1->OnLinePrinted = [&](int line) {
        if (line != 5)
            return;
        // A line already printed changes (a changed line moves to the
        // file's end) and one still to come goes.
        goTo(there->tcourses, *there->tcoursesProduits, "Pain");
        there->tcourses.Edit();
        there->tcoursesQte->setAsFloat(5);
        there->tcourses.Post();
        there->tcourses.Last();
        there->tcourses.Delete();
        there->tcourses.SaveToFile(there->dataFilePath("Courses.xml"));
        QTest::qWait(700);
    };
    QTest::mouseClick(frmprincipal->Button10, Qt::LeftButton);
    frmreport->RLReport1->OnLinePrinted = nullptr;

    const auto open = frmreport->RLReport1->openPreviews();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(filbrac::test::printedProducts(*open[0]->pages()), shown);
    // Taken once the pages are made.
    QTRY_COMPARE(dm->tcourses.RecordCount(), 11);
}

// --- questions wait for a quiet moment -----------------------------------------------

TEST_F(OtherComputer, AConflictCopyArrivingWhileAQuantityIsTypedWaitsAndTheQuantityIsKept)
{
    auto* w = frmprincipal;
    QTest::keyClick(w->DBLookupComboBox1, Qt::Key_F);
    const QRect pommes = w->DBGrid2->visualRect(w->DBGrid2->model()->index(1, 0));
    QTest::mouseClick(w->DBGrid2->viewport(), Qt::LeftButton, {}, pommes.center());
    QTest::mouseClick(w->Button3, Qt::LeftButton);
    ASSERT_TRUE(w->DBGrid1->editorMode());

    auto there = elsewhere();
    there->tcourses.Append();
    there->tcoursesProduits->setAsString("Cerises");
    there->tcourses.Post();
    // Saved under another name beside Courses.xml, which is left untouched. That is why
    // countLinesInFile later gives 4: Pain, Lait, Oeufs and the new Pommes, without Cerises.
    there->tcourses.SaveToFile(there->dataFilePath("Courses.sync-conflict-20261218-010203-ABCDEFG.xml"));
    // The copy is found while the cell is open, before anything is typed.
    QTest::qWait(2600);
    EXPECT_TRUE(asked.empty());
    QTest::keyClicks(w->DBGrid1->inplaceEditor(), QStringLiteral("4"));
    QTest::keyClick(w->DBGrid1->inplaceEditor(), Qt::Key_Return);
    QTest::qWait(2600);
    EXPECT_TRUE(asked.empty());   // the row is still being edited
    QTest::mouseClick(w->Button5, Qt::LeftButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(countLinesInFile(), 4);
    goTo(dm->tcourses, *dm->tcoursesProduits, "Pommes");
    EXPECT_EQ(dm->tcoursesQte->AsFloat(), 4.0);

    // The key pause over, the question comes; Return keeps the copy.
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(1), 5000);
    EXPECT_TRUE(asked[0].text.contains(QStringLiteral("sync-conflict")));
    EXPECT_EQ(asked[0].defaultButton, MsgButton::No);
    EXPECT_TRUE(QFile::exists(dataFile("Courses.sync-conflict-20261218-010203-ABCDEFG.xml")));
}

TEST_F(OtherComputer, AMergeThatKeptTwoVersionsIsToldOnceAsInformation)
{
    auto there = elsewhere();
    goTo(there->tcourses, *there->tcoursesProduits, "Lait");
    there->tcourses.Edit();
    there->tcoursesQte->setAsFloat(7);
    there->tcourses.Post();
    goTo(dm->tcourses, *dm->tcoursesProduits, "Lait");
    QTest::mouseClick(frmprincipal->Button4, Qt::LeftButton);
    dm->tcoursesQte->setAsFloat(5);
    // Written only after the edit here has begun. Earlier, the program could have taken the 7 as
    // its starting value; now both sides have changed the same quantity of 1, to 5 here and to 7
    // there, and saving has to merge them.
    there->tcourses.SaveToFile(there->dataFilePath("Courses.xml"));
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(1), 5000);
    EXPECT_EQ(asked[0].title, QStringLiteral("Informations"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Lait : 5 sur cet ordinateur, 7 sur l'autre ; les deux lignes sont gard\u00e9es."));
    EXPECT_EQ(asked[0].icon, filbrac::widgets::MsgIcon::Information);
    // Both versions of Lait stand at the end, after the two unchanged lines, so neither quantity
    // is lost.
    EXPECT_EQ(list(), (std::vector<std::string>{"Pain", "Oeufs", "Lait", "Lait"}));
    QTest::qWait(700);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(errors.empty());
}

// --- a damaged file from the other computer --------------------------------------------

class DamagedElsewhere : public OtherComputer {
protected:
    // Leaves a file cut off in the middle of a tag, as an interrupted copy would, so it cannot be
    // read as XML. A failed ASSERT returns from damage() alone.
    void damage()
    {
        QFile file(dataFile("Courses.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE");
    }
    bool trashed() const
    {
        return QFile::exists(folder.path() + QStringLiteral("/home-data/Trash/files/Courses.xml"));
    }
    // Messages are compared by their ending, because this closing offer is the same for saving,
    // quitting and the watch.
    const QString offer = QStringLiteral("Mettre ce fichier \u00e0 la corbeille et y enregistrer les lignes de cet ordinateur ?");
};

TEST_F(DamagedElsewhere, SavingOffersToSetItAsideAndNonKeepsTheChangesUnwritten)
{
    addLine("Beurre", 2, 1);
    damage();
    const QByteArray damaged = fileBytes("Courses.xml");
    dm->tcourses.Edit();
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].text.endsWith(offer));
    EXPECT_EQ(asked[0].defaultButton, MsgButton::No);
    EXPECT_TRUE(errors.empty());   // declined, not failed
    // Declining leaves both sides as they were: the damaged bytes in the folder, the changes in
    // memory still marked unwritten, and nothing in the trash.
    EXPECT_EQ(fileBytes("Courses.xml"), damaged);
    EXPECT_TRUE(dm->tcourses.HasUnwrittenChanges());
    EXPECT_FALSE(trashed());

    // "&Oui" sets it aside and writes this computer's list.
    filbrac::widgets::setMessageBoxResponder([this](const MessageBoxRequest& r) {
        asked.push_back(r);
        return MsgButton::Yes;
    });
    dm->tcourses.Edit();
    QTest::mouseClick(frmprincipal->Button5, Qt::LeftButton);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(trashed());
    // The three lines from SetUp and Beurre, in a new file now that the damaged one is in the
    // trash.
    EXPECT_EQ(countLinesInFile(), 4);
    EXPECT_FALSE(dm->tcourses.HasUnwrittenChanges());
}

TEST_F(DamagedElsewhere, QuittingOffersTheSameAndNonKeepsTheProgramRunning)
{
    addLine("Beurre", 2, 1);
    damage();
    // Two answers for each attempt to quit: Yes to the first question and No to the offer, which
    // stops the quitting; then Yes to both. One is taken per question, so the list must match the
    // number of boxes.
    std::vector<MsgButton> answers{MsgButton::Yes, MsgButton::No, MsgButton::Yes, MsgButton::Yes};
    filbrac::widgets::setMessageBoxResponder([&](const MessageBoxRequest& r) {
        asked.push_back(r);
        const MsgButton next = answers.front();
        answers.erase(answers.begin());
        return next;
    });
    QTest::mouseClick(frmprincipal->Button11, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].text.endsWith(offer));
    EXPECT_TRUE(frmprincipal->isVisible());
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(dm->tcourses.HasUnwrittenChanges());

    QTest::mouseClick(frmprincipal->Button11, Qt::LeftButton);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(frmprincipal->isVisible());
    EXPECT_TRUE(trashed());
    EXPECT_EQ(countLinesInFile(), 4);
}

TEST_F(DamagedElsewhere, TheWatchOffersItOnceAtAQuietMoment)
{
    damage();
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), std::size_t(1), 5000);
    EXPECT_TRUE(asked[0].text.endsWith(offer));
    EXPECT_EQ(asked[0].defaultButton, MsgButton::No);
    // Touched again with the same bytes: not offered twice.
    damage();
    QTest::qWait(700);
    EXPECT_EQ(asked.size(), 1u);
    // The lines in memory outlast a file that cannot be read: the watch offers to set it aside but
    // does not load it over them.
    EXPECT_EQ(list(), (std::vector<std::string>{"Pain", "Lait", "Oeufs"}));
}

} // namespace
