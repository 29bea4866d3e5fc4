// "Imprimer la liste" in the running program: the preview it opens, and the
// list walked once, in order, whatever the user does in the main window meanwhile.
#include "mainwindow_test_support.h"
#include "printed_pages.h"

#include "PreviewWindow.h"
#include "ReportTexts.h"
#include "Ureport.h"
#include "WrappedButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

using namespace filbrac::report;
using namespace filbrac::ui;

using filbrac::report::PreviewWindow;

// The test framework finds PrintTo through the namespace of its argument, so it is declared in
// Qt's own, which these macros open when Qt is built inside one. Failures then show the text
// itself.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using filbrac::test::postClick;
using filbrac::test::printedProducts;

class PrintFromMainWindow : public MainWindowTest {
protected:
    // The base class prepares the program first. The report language and the remembered preview
    // state live outside the fixture, so they are set anew here and do not depend on the test
    // before.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        filbrac::report::setReportLanguage(QLocale(QLocale::French, QLocale::France));
        PreviewWindow::resetRememberedState();
    }
};

} // namespace

TEST_F(PrintFromMainWindow, ThePrintButtonOpensAPreviewOfTheList)
{
    start();
    addLine("Pommes", 2.5, 3);
    addLine("Poires", 1, 2);
    const QByteArray before = fileBytes("Courses.xml");
    QTest::mouseClick(frmprincipal->Button10, Qt::LeftButton);

    const auto open = frmreport->RLReport1->openPreviews();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("Aper\u00e7u avant impression"));
    EXPECT_EQ(printedProducts(*open[0]->pages()), (std::vector<QString>{"Pommes", "Poires"}));
    // Printing must leave the saved file byte for byte as it was. The main window is enabled
    // although the preview is still open, so the preview does not block it.
    EXPECT_EQ(fileBytes("Courses.xml"), before);
    EXPECT_TRUE(frmprincipal->isEnabled());
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrintFromMainWindow, AQuantityStillBeingTypedIsPrintedAndNotSaved)
{
    start();
    auto* w = frmprincipal;
    addLine("Poires", 1, 2);
    const QByteArray before = fileBytes("Courses.xml");
    const QString totalBefore = total();
    // F selects Fruits in the chooser, and row 1 is its second article, Pommes.
    QTest::keyClick(w->DBLookupComboBox1, Qt::Key_F);
    const QRect pommes = w->DBGrid2->visualRect(w->DBGrid2->model()->index(1, 0));
    QTest::mouseClick(w->DBGrid2->viewport(), Qt::LeftButton, {}, pommes.center());
    QTest::mouseClick(w->Button3, Qt::LeftButton);
    ASSERT_TRUE(w->DBGrid1->editorMode());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));

    QTest::mouseClick(w->Button10, Qt::LeftButton);
    const auto open = frmreport->RLReport1->openPreviews();
    ASSERT_EQ(open.size(), 1u);
    const auto& texts = open[0]->pages()->pages[0].texts;
    ASSERT_EQ(texts.size(), 6u);
    // The new line's texts are found by position: 3 is the quantity just typed, 4 the article's
    // name.
    EXPECT_EQ(texts[3].text, QStringLiteral("4"));
    EXPECT_EQ(texts[4].text, QStringLiteral("Pommes"));
    // Printing ended the edit, so the dataset is back to browsing, but neither the file nor the
    // total was touched.
    EXPECT_EQ(filbrac::data::dm->tcourses.State(), filbrac::data::DataSetState::dsBrowse);
    EXPECT_EQ(fileBytes("Courses.xml"), before);
    EXPECT_EQ(total(), totalBefore);   // the total is not recomputed
    EXPECT_TRUE(errors.empty());
}

TEST_F(PrintFromMainWindow, ClicksAndKeysInTheListDuringTheWalkDoNotDisturbIt)
{
    start();
    std::vector<QString> rows;
    for (int i = 1; i <= 12; ++i) {
        rows.push_back(QStringLiteral("Produit %1").arg(i));
        addLine(rows.back().toUtf8().constData(), 1, i);
    }
    auto* grid = frmprincipal->DBGrid1;
    frmreport->RLReport1->OnLinePrinted = [&](int line) {
        if (line == 5) {
            const QRect firstRow = grid->visualRect(grid->model()->index(0, 1));
            postClick(grid->viewport(), firstRow.center());
            QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Home, Qt::ControlModifier));
            QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier));
            // A second print would open a second preview, and clearing the list would ask a
            // question; the checks on open and questions below show that neither happened.
            postClick(frmprincipal->Button10, {5, 5});
            postClick(frmprincipal->Button12, {5, 5});   // "vider la liste"
        }
    };
    QTest::mouseClick(frmprincipal->Button10, Qt::LeftButton);
    // The callback holds references to local variables, so it is removed before they go out of
    // scope.
    frmreport->RLReport1->OnLinePrinted = nullptr;

    const auto open = frmreport->RLReport1->openPreviews();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(printedProducts(*open[0]->pages()), rows);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(filbrac::data::dm->tcourses.RecordCount(), 12);
    EXPECT_EQ(filbrac::data::dm->tcourses.RecNo(), 11);
}

TEST_F(PrintFromMainWindow, ChangesAfterThePreviewOpenedShowOnlyInTheNextOne)
{
    start();
    addLine("Pommes", 2.5, 3);
    QTest::mouseClick(frmprincipal->Button10, Qt::LeftButton);
    addLine("Cerises", 4, 1);
    QTest::mouseClick(frmprincipal->Button10, Qt::LeftButton);

    const auto open = frmreport->RLReport1->openPreviews();
    ASSERT_EQ(open.size(), 2u);
    // A preview keeps the pages made when it was opened, and openPreviews lists them in opening
    // order: the first still shows Pommes alone.
    EXPECT_EQ(printedProducts(*open[0]->pages()), std::vector<QString>{"Pommes"});
    EXPECT_EQ(printedProducts(*open[1]->pages()), (std::vector<QString>{"Pommes", "Cerises"}));
}
