// Preparing the shopping-list pages: lines per page and positions, the texts
// printed, the table's state before and after, cancel, errors, and input that
// arrives while the table is walked.
#include "report_test_support.h"
#include "printed_pages.h"

#include "DataLink.h"
#include "DataSource.h"
#include "Errors.h"
#include "ProgressWindow.h"
#include "ShownText.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

using namespace filbrac::report;
using reporttest::ReportTest;

namespace {

// Searches the top-level widgets, since the window belongs to the report and is shown while
// Preview() runs. Null means no visible progress window, which the tests expect once Preview() has
// returned.
ProgressWindow* progressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ProgressWindow*>(w); p && p->isVisible())
            return p;
    return nullptr;
}

using filbrac::test::postClick;
using filbrac::test::printedProducts;

// A bound control whose typed text cannot be written into its field.
class FailingEditor : public filbrac::data::DataLink {
public:
    void dataSetChanged() override {}
    // Throws when the data source asks its links to write their text, so settling an open edit
    // fails before a line is printed.
    void updateData() override { throw filbrac::data::DatabaseError("'1e' n'est pas une valeur correcte pour le champ 'Qte'"); }
};

} // namespace

TEST_F(ReportTest, PagesHoldFiftyFiveLinesFromTheTopMargin)
{
    struct Case {
        int lines, pages, linesOnLastPage;
    };
    // The counts sit on both sides of a full page: 55 lines fill one page, 56 put a single line on
    // a second, and 111 = 2 * 55 + 1 need a third. An empty list still gives one page, with no
    // text on it.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{55, 1, 55}, Case{56, 2, 1}, Case{110, 2, 55}, Case{111, 3, 1}}) {
        SCOPED_TRACE(c.lines);
        // Rows from the previous case would add to this one's count, so the table is emptied
        // first.
        data->tcourses.EmptyDataSet();
        addLines(c.lines);
        ASSERT_TRUE(report().Preview());
        const auto pages = report().pages();
        ASSERT_EQ(pages->pageCount(), c.pages);
        EXPECT_EQ(newestPreview()->pageCount(), c.pages);
        EXPECT_EQ(newestPreview()->pages(), pages);
        // A filler line prints three texts (quantity, name, price), so the last page of the
        // 56-line case holds 3 and that of the 55-line case 165.
        EXPECT_EQ(pages->pages.back().texts.size(), std::size_t(3 * c.linesOnLastPage));

        // Line k of a page begins 38 + 19 k pixels down; its texts 3 pixels lower.
        const auto names = printedProducts(*pages);
        ASSERT_EQ(names.size(), std::size_t(c.lines));
        for (const auto& page : pages->pages)
            for (std::size_t i = 0; i < page.texts.size(); ++i)
                EXPECT_EQ(page.texts[i].at.y(), 38 + 19 * int(i / 3) + 3);
        // back() on an empty vector is undefined, and the case with no lines has no names. For the
        // others, the last name shows that no line was lost at a page break.
        if (c.lines > 0) {
            EXPECT_EQ(names.back(), QStringLiteral("Produit %1").arg(c.lines));
        }
        // A4 at 96 pixels per inch: 210 mm is 793.7 pixels and 297 mm is 1122.5, both rounded up.
        EXPECT_EQ(pages->designSize, QSize(794, 1123));
        EXPECT_EQ(pages->orientation, QPageLayout::Portrait);
    }
}

TEST_F(ReportTest, ALinePrintsQuantityNameAndUnitPrice)
{
    addLine("Pommes", 2.5, 3);
    addLine("Poires", 1.25, 1.5);
    addLine("Sans quantit\u00e9", 4, std::nullopt);
    const std::string longName(50, 'W');
    addLine(longName, 0.99, 12);
    ASSERT_TRUE(report().Preview());

    struct Expected {
        int x, y;
        QString text;
    };
    // A quantity prints without needless decimals and a price with two, both with the French
    // comma. A missing quantity leaves out the text itself, not just its characters, so the four
    // lines give 3 + 3 + 2 + 3 = 11 texts. Lines are 19 pixels apart: 41, 60, 79, 98.
    const std::vector<Expected> expected{
        {54, 41, "3"}, {94, 41, "Pommes"}, {310, 41, "2,50 \u20ac"},          // the unit price, not 7,50 €
        {54, 60, "1,5"}, {94, 60, "Poires"}, {310, 60, "1,25 \u20ac"},
        {94, 79, "Sans quantit\u00e9"}, {310, 79, "4,00 \u20ac"},              // no quantity: nothing at 54
        {54, 98, "12"}, {94, 98, QString::fromStdString(longName)}, {310, 98, "0,99 \u20ac"},
    };
    const auto& texts = report().pages()->pages.at(0).texts;
    // The loop below indexes expected by the size of texts, so a difference in size has to end the
    // test here.
    ASSERT_EQ(texts.size(), expected.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].at, QPoint(expected[i].x, expected[i].y)) << i;
        EXPECT_EQ(texts[i].text, expected[i].text) << i;
    }
    // The title holds the path of the running program, so the expected text is built at run time.
    EXPECT_EQ(report().pages()->jobTitle,
              QStringLiteral("Rapport \"%1: frmreport.RLReport1\"").arg(QCoreApplication::applicationFilePath()));
}

TEST_F(ReportTest, AVeryLongNamePrintsOnlyWhatALineCanShow)
{
    // Longer than the field lets anyone type: as a data file may hold it.
    std::string longName;
    // Adds 14 characters at a time until the name reaches 4 MiB (4,194,304 characters).
    while (longName.size() < (4u << 20))
        longName += "Abricots secs ";
    addLine("Abricots", 2.5, 3);
    // The row is made with a short name first, then the long text replaces it between Edit() and
    // Post(), so that the posted row is what the report reads.
    data->tcourses.Edit();
    data->tcoursesProduits->setStoredText(longName);
    data->tcourses.Post();
    ASSERT_TRUE(report().Preview());
    const auto& texts = report().pages()->pages.at(0).texts;
    ASSERT_EQ(texts.size(), 3u);
    // substr counts bytes; that equals characters here because the name is plain ASCII. The cut
    // applies to the printed text, while the field keeps the whole name, as the next check shows.
    EXPECT_EQ(texts[1].text, QString::fromStdString(longName.substr(0, filbrac::widgets::kShownCharacters)));
    EXPECT_EQ(data->tcoursesProduits->AsString(), longName);
}

TEST_F(ReportTest, AnUnpostedQuantityIsPostedAndPrintedWithoutWritingTheListFile)
{
    addLine("Pommes", 2.5, std::nullopt);
    addLine("Poires", 1, 2);
    // The edit is left open on purpose: the first row has a typed quantity that exists just in the
    // edit buffer when Preview() begins.
    data->tcourses.First();
    data->tcourses.Edit();
    data->tcoursesQte->setAsString("4");
    ASSERT_TRUE(report().Preview());

    // Had the edit been dropped, the row would have no quantity and its first text would be the
    // name "Pommes".
    EXPECT_EQ(report().pages()->pages[0].texts[0].text, QStringLiteral("4"));
    EXPECT_EQ(data->tcourses.State(), filbrac::data::DataSetState::dsBrowse);
    // The walk leaves the table on its last row, so the check has to go back to the edited one.
    data->tcourses.First();
    EXPECT_EQ(data->tcoursesQte->AsFloat(), 4.0);
    // Posting changes the table in memory. The list's file is not created by a preview.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(data->dataFilePath("Courses.xml"))));
}

TEST_F(ReportTest, AnUntouchedNewRowDisappears)
{
    addLine("Pommes", 2.5, 1);
    // Starts a new row and types nothing into it. Preparation has to discard such a row; posting
    // it would raise the record count to 2.
    data->tcourses.Append();
    ASSERT_TRUE(report().Preview());
    EXPECT_EQ(data->tcourses.RecordCount(), 1);
    EXPECT_EQ(printedProducts(*report().pages()), std::vector<QString>{"Pommes"});
}

TEST_F(ReportTest, TheWalkLeavesTheTableAtItsEnd)
{
    addLines(5);
    // Starts away from the end, so that Eof() below can be true just because the walk moved there.
    data->tcourses.First();
    ASSERT_TRUE(report().Preview());
    EXPECT_TRUE(data->tcourses.Eof());
    // Record numbers start at 0, so the last of five rows is number 4.
    EXPECT_EQ(data->tcourses.RecNo(), 4);
}

TEST_F(ReportTest, AClosedTableGivesOneBlankPage)
{
    addLines(3);
    // A closed table has no rows to walk. The result is the same as for an empty list, one page
    // without texts, and it is not treated as an error.
    data->tcourses.setActive(false);
    ASSERT_TRUE(report().Preview());
    ASSERT_EQ(report().pages()->pageCount(), 1);
    EXPECT_TRUE(report().pages()->pages[0].texts.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReportTest, TheProgressWindowCountsLinesAndPages)
{
    addLines(59);
    data->tcourses.Append();   // a new line still being typed counts once it is posted
    data->tcoursesProduits->setAsString("Cerises");
    std::vector<QString> steps;
    int barMaximum = -1, barValueAtLast = -1;
    QString title, button;
    // Called from within Preview() after a line is printed, with line numbers from 0. That is the
    // time at which the progress window can be inspected.
    report().OnLinePrinted = [&](int line) {
        ProgressWindow* progress = progressWindow();
        // ASSERT_NE returns from this callback alone; Preview() then carries on with the next
        // line.
        ASSERT_NE(progress, nullptr);
        if (line == 0) {
            title = progress->windowTitle();
            button = progress->cancelButton()->text();
            barMaximum = progress->bar()->maximum();
        }
        if (steps.empty() || steps.back() != progress->stepText()->text())
            steps.push_back(progress->stepText()->text());
        barValueAtLast = progress->bar()->value();
    };
    ASSERT_TRUE(report().Preview());
    EXPECT_EQ(title, QStringLiteral("Impression du rapport..."));
    EXPECT_EQ(button, QStringLiteral("Annuler"));
    // Read at the first line: 59 posted rows plus the one being typed. A maximum of 59 would mean
    // the rows were counted before the open row was posted.
    EXPECT_EQ(barMaximum, 60);
    EXPECT_EQ(barValueAtLast, 60);
    EXPECT_EQ(steps, (std::vector<QString>{"Page 1", "Page 2"}));
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_F(ReportTest, CancelStopsAfterTheCurrentLineWithoutPreview)
{
    addLines(10);
    report().OnLinePrinted = [&](int line) {
        // Lines count from 0, so the click comes during the third line.
        if (line == 2)
            postClick(progressWindow()->cancelButton(), {5, 5});
    };
    EXPECT_FALSE(report().Preview());
    EXPECT_EQ(newestPreview(), nullptr);
    EXPECT_EQ(report().pages(), nullptr);
    EXPECT_EQ(progressWindow(), nullptr);
    // A cancel is the user's choice: Preview() returns false and neither an error box nor a notice
    // appears.
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(data->tcourses.RecNo(), 3);   // three lines printed, the walk stood on the fourth
}

TEST_F(ReportTest, AnErrorStopsPreparationAndNamesTheReport)
{
    addLines(3);
    FailingEditor editor;
    data->dscourses.addLink(&editor);
    data->tcourses.Edit();
    // guarded() turns the exception that leaves Preview() into an error box, which the fixture
    // collects in errors.
    filbrac::widgets::guarded([&] { report().Preview(); });
    // The editor is a local object, so the source must let go of it before the test ends. This
    // stands ahead of the ASSERT below because a failed ASSERT returns at once.
    data->dscourses.removeLink(&editor);

    ASSERT_EQ(errors.size(), 1u);
    // The box names the report, then gives the class of the original exception with its message in
    // brackets.
    EXPECT_EQ(errors[0], QStringLiteral("RLReport1: Erreur durant la pr\u00e9paration du rapport\n"
                                        "DatabaseError('1e' n'est pas une valeur correcte pour le champ 'Qte')"));
    EXPECT_EQ(newestPreview(), nullptr);
    EXPECT_EQ(progressWindow(), nullptr);
}

TEST_F(ReportTest, EachRequestOpensItsOwnPreviewOnItsOwnPages)
{
    addLines(2);
    ASSERT_TRUE(report().Preview());
    PreviewWindow* first = newestPreview();
    addLine("Cerises", 3, 1);
    ASSERT_TRUE(report().Preview());
    PreviewWindow* second = newestPreview();
    ASSERT_NE(first, second);

    // The first preview still shows two products although the table now has three: prepared pages
    // do not follow later changes to the list.
    EXPECT_EQ(printedProducts(*first->pages()).size(), 2u);
    EXPECT_EQ(printedProducts(*second->pages()).size(), 3u);
    // A QPointer turns null when its object is destroyed, which tells a deleted window from a
    // hidden one. The deletion is deferred, so pending deletes are processed before the check.
    QPointer<PreviewWindow> closed(first);
    first->close();
    reporttest::processDeletes();
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(report().openPreviews(), std::vector<PreviewWindow*>{second});
}

TEST_F(ReportTest, InputDuringTheWalkIsIgnoredAndASecondRequestRefused)
{
    addLines(8);
    auto window = std::make_unique<QPushButton>("Imprimer la liste");
    int clicks = 0;
    QObject::connect(window.get(), &QPushButton::clicked, [&] { ++clicks; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Starts as true so that the false expected below can come just from the refused call.
    bool secondRequest = true;
    report().OnLinePrinted = [&](int line) {
        if (line == 3) {
            postClick(window.get(), {5, 5});
            // A call made from within the running walk. A second walk would move the same table
            // under the first, so it is refused and the first goes on to open its one preview.
            secondRequest = report().Preview();
        }
    };
    ASSERT_TRUE(report().Preview());
    EXPECT_FALSE(secondRequest);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(report().openPreviews().size(), 1u);

    // Once the walk is over, input reaches the windows again.
    QTest::mouseClick(window.get(), Qt::LeftButton);
    // A total of 1 also shows that the click made during the walk was dropped, not kept for later.
    EXPECT_EQ(clicks, 1);
}

TEST_F(ReportTest, EscInTheProgressWindowCancelsAsAnnulerDoes)
{
    addLines(10);
    report().OnLinePrinted = [&](int line) {
        if (line == 2)   // the key reaches the focused button first, as a user's would
            QTest::keyClick(progressWindow()->cancelButton(), Qt::Key_Escape);
    };
    EXPECT_FALSE(report().Preview());
    EXPECT_EQ(newestPreview(), nullptr);
    // The same place as after a click on the button: three lines printed, the table on the fourth.
    EXPECT_EQ(data->tcourses.RecNo(), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReportTest, TheProgressWindowStaysAboveTheMainWindowWithoutMinimiseOrMaximise)
{
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    // The progress window is expected to take the active window as its owner, so the main window
    // must be active before Preview() starts.
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
    addLines(3);
    int checked = 0;
    report().OnLinePrinted = [&](int) {
        ProgressWindow* progress = progressWindow();
        ASSERT_NE(progress, nullptr);
        SCOPED_TRACE(checked);
        // The window manager keeps a transient window above its parent.
        EXPECT_EQ(progress->owner(), &mainWindow);
        // A widget has no QWindow until its native window is created, and the next check goes
        // through it.
        ASSERT_NE(progress->windowHandle(), nullptr);
        EXPECT_EQ(progress->windowHandle()->transientParent(), mainWindow.windowHandle());
        const Qt::WindowFlags flags = progress->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint)) << "without it the window manager adds its defaults";
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
        EXPECT_EQ(progress->minimumSize(), progress->maximumSize()) << "a fixed size cannot be maximised";
        if (checked == 0) {   // minimised all the same by a window manager that offers it: back at once
            progress->setWindowState(Qt::WindowMinimized);
            // Lets the state change be delivered and answered before the window is looked at
            // again.
            QCoreApplication::processEvents();
            EXPECT_FALSE(progress->isMinimized());
            EXPECT_TRUE(progress->isVisible());
        }
        ++checked;
    };
    ASSERT_TRUE(report().Preview());
    // Counts the callback's runs, since its checks would prove nothing if it were not called.
    // Three lines give three calls.
    EXPECT_EQ(checked, 3);
}
