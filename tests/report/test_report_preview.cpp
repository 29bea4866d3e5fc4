// The preview window: how it opens and closes, turning pages, zoom, find,
// keys, and the saved page file.
#include "report_test_support.h"

#include "Errors.h"
#include "PageFile.h"
#include "PageView.h"

#include <QAbstractFileIconProvider>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>

using namespace filbrac::report;
using reporttest::ReportTest;

namespace {

// Fixture for tests that drive an open preview as a user does. openOn() prepares the pages and
// hands back a window that is ready for keys, which key() then sends.
class PreviewTest : public ReportTest {
protected:
    // Adds the lines to those already in the table, so a test that needs an exact page count calls
    // it on an empty list. The window stays the report's; callers get a plain pointer that dangles
    // once the preview is closed and deleted.
    PreviewWindow* openOn(int lines)
    {
        addLines(lines);
        // EXPECT and not ASSERT, because ASSERT can be used just in functions that return void.
        EXPECT_TRUE(report().Preview());
        PreviewWindow* preview = newestPreview();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview));
        // Shortcuts work in the active window, so keys sent before activation could be lost.
        QApplication::setActiveWindow(preview);
        EXPECT_TRUE(QTest::qWaitForWindowActive(preview));
        return preview;
    }
    static void key(QWidget* window, QKeySequence sequence)
    {
        QTest::keySequence(window, sequence);
    }
};

} // namespace

TEST_F(PreviewTest, TheFirstOpensMaximisedAndLaterOnesAsTheLastWasClosed)
{
    PreviewWindow* first = openOn(1);
    EXPECT_TRUE(first->isMaximized());
    EXPECT_EQ(first->currentPage(), 1);
    EXPECT_EQ(first->zoomPercent(), 100);
    EXPECT_EQ(first->zoomMode(), ZoomMode::Percent);
    // The state at closing is what the next preview takes over, so the window is put back to
    // normal size before Esc closes it.
    first->showNormal();
    QPointer<PreviewWindow> closed(first);
    key(first, QKeySequence(Qt::Key_Escape));
    // Closing deletes the window later, from the event loop. Only after that does the QPointer
    // become null.
    reporttest::processDeletes();
    EXPECT_TRUE(closed.isNull());

    ASSERT_TRUE(report().Preview());
    PreviewWindow* second = newestPreview();
    EXPECT_FALSE(second->isMaximized());
    EXPECT_TRUE(second->isVisible());
    const QRect screen = second->screen()->availableGeometry();
    // One pixel is allowed because halving an odd width rounds.
    EXPECT_LE(std::abs(second->frameGeometry().center().x() - screen.center().x()), 1);
    // The other direction: closed while maximised, so the third preview opens maximised again.
    second->showMaximized();
    second->close();
    ASSERT_TRUE(report().Preview());
    EXPECT_TRUE(newestPreview()->isMaximized());
}

TEST_F(PreviewTest, PagesTurnByKeysButtonsAndTypedNumber)
{
    // Three full pages take 165 lines, which leaves 35 for the fourth.
    PreviewWindow* preview = openOn(200);   // four pages
    ASSERT_EQ(preview->pageCount(), 4);
    auto* count = preview->findChild<QLabel*>();
    ASSERT_NE(count, nullptr);

    struct Step {
        QKeySequence key;
        int page;
    };
    // Each step starts from the page the one before it reached: 1, 2, 4, 4, 3, 1, 1. Page Down on
    // the last page and Page Up on the first stay where they are.
    for (const Step& s : {Step{Qt::Key_PageDown, 2}, Step{Qt::Key_End, 4}, Step{Qt::Key_PageDown, 4},
                         Step{Qt::Key_PageUp, 3}, Step{Qt::Key_Home, 1}, Step{Qt::Key_PageUp, 1}}) {
        key(preview, s.key);
        EXPECT_EQ(preview->currentPage(), s.page) << s.key.toString().toStdString();
        // The window numbers pages from 1, the view from 0.
        EXPECT_EQ(preview->pageView()->firstPage(), s.page - 1);
    }

    auto* box = preview->findChild<QSpinBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maximum(), 4);
    box->setValue(3);
    EXPECT_EQ(preview->currentPage(), 3);
    // A number past the end goes to the last page, and the number box follows a page change that
    // did not come from it.
    preview->goToPage(99);
    EXPECT_EQ(preview->currentPage(), 4);
    EXPECT_EQ(box->value(), 4);
    // The window has several labels, so the page count is looked for among all of them.
    bool countShown = false;
    for (QLabel* label : preview->findChildren<QLabel*>())
        countShown = countShown || label->text() == QStringLiteral("de 4");
    EXPECT_TRUE(countShown);
}

TEST_F(PreviewTest, ZoomStepsByTenPointsAndFitsThePage)
{
    PreviewWindow* preview = openOn(60);
    // Leaves the maximised state so that the size set next applies.
    preview->showNormal();
    preview->resize(800, 600);
    key(preview, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    EXPECT_EQ(preview->zoomPercent(), 110);
    // The page width rounded up plus a gap on either side: 794 * 1.1 = 873.4, so 874 pixels and
    // two gaps.
    EXPECT_EQ(preview->pageView()->width(), int(std::ceil(794 * 1.1)) + 2 * PageView::gap);
    // From 110, ten steps reach 10 and the last two must change nothing, since 10 is the lowest
    // zoom.
    for (int i = 0; i < 12; ++i)
        key(preview, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_EQ(preview->zoomPercent(), 10);

    auto* zoomBox = preview->findChild<QComboBox*>();
    ASSERT_NE(zoomBox, nullptr);
    // The list runs from the largest zoom to the smallest. Its ends are also the limits at which
    // zooming by steps stops.
    EXPECT_EQ(zoomBox->itemText(0), QStringLiteral("500 %"));
    EXPECT_EQ(zoomBox->itemText(7), QStringLiteral("10 %"));
    preview->setZoomPercent(500);
    EXPECT_EQ(preview->zoomPercent(), 500);
    preview->zoomIn();
    EXPECT_EQ(preview->zoomPercent(), 500);

    preview->setZoomMode(ZoomMode::PageWidth);
    // The viewport's size as it would be without scroll bars, so the expected numbers do not
    // depend on whether a bar is showing at the moment.
    const QSize room = preview->findChild<QScrollArea*>()->maximumViewportSize();
    EXPECT_NEAR(preview->pageView()->scale() * 794, room.width() - 2 * PageView::gap, 1.0);
    preview->setZoomMode(ZoomMode::WholePage);
    // A whole page is limited by its height here: 1123 design pixels at the chosen scale have to
    // fit between the two gaps.
    EXPECT_LE(preview->pageView()->scale() * 1123, room.height() - 2 * PageView::gap + 1.0);
    preview->setZoomMode(ZoomMode::SeveralPages);
    // Sixty lines make two pages, and both are shown side by side within the width of the view.
    EXPECT_EQ(preview->pageView()->pageCountShown(), 2);
    EXPECT_LE(preview->pageView()->width(), room.width() + 1);
    preview->zoomIn();   // from a fitted zoom, ten points above what it showed
    EXPECT_EQ(preview->zoomMode(), ZoomMode::Percent);
}

TEST_F(PreviewTest, FindShowsEachMatchInTurnAcrossPages)
{
    addLine("Pommes", 1, 1);
    addLines(60);
    addLine("Pommes de terre", 2, 1);
    ASSERT_TRUE(report().Preview());
    PreviewWindow* preview = newestPreview();

    // The search ignores case, and each call with the same text goes on from the match before it.
    EXPECT_TRUE(preview->findNext(QStringLiteral("pommes")));
    EXPECT_EQ(preview->currentPage(), 1);
    EXPECT_TRUE(preview->findNext(QStringLiteral("pommes")));
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_TRUE(preview->findNext(QStringLiteral("pommes")));   // wraps round
    EXPECT_EQ(preview->currentPage(), 1);
    // A text that is nowhere in the pages returns false and puts a message in one of the window's
    // own labels, with no box to close.
    EXPECT_FALSE(preview->findNext(QStringLiteral("bananes")));
    bool told = false;
    for (QLabel* label : preview->findChildren<QLabel*>())
        told = told || label->text() == QStringLiteral("Texte introuvable");
    EXPECT_TRUE(told);
}

TEST_F(PreviewTest, TheSavedPageFileListsEveryText)
{
    addLine("Pommes", 2.5, 3);
    // A name with a real tab in it and neither quantity nor price, so the line has a single text.
    addLine("Tab\there", std::nullopt, std::nullopt);
    ASSERT_TRUE(report().Preview());
    const QString path = folder.filePath(QStringLiteral("liste.rpf"));
    newestPreview()->saveTo(path);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Fields are separated by tabs and records by line ends, so a tab inside a text is written as
    // a backslash and the letter t. The euro sign is three bytes because the file is UTF-8. The
    // design size is in pixels followed by their number per inch; the paper size is in
    // millimetres.
    const QByteArray expected = "FILBRAC-RPF\t1\n"
                                "title\t" + report().pages()->jobTitle.toUtf8() + "\n"
                                "paper\t210\t297\tportrait\n"
                                "design\t794\t1123\t96\n"
                                "font\tArial\t13\n"
                                "pages\t1\n"
                                "page\t1\n"
                                "text\t54\t41\t3\n"
                                "text\t94\t41\tPommes\n"
                                "text\t310\t41\t2,50 \xe2\x82\xac\n"
                                "text\t94\t60\tTab\\there\n"
                                "end\n";
    EXPECT_EQ(file.readAll(), expected);

    // The folder does not exist and is not created: saving reports the failure with an exception.
    EXPECT_THROW(savePageFile(*report().pages(), folder.filePath(QStringLiteral("absent/liste.rpf"))), filbrac::data::FileError);
}

TEST_F(PreviewTest, TextsAreEnglishUnderAnotherLocale)
{
    // Set before the window is made, so that it is built with these texts. German has no texts of
    // its own here and gets the English ones.
    setReportLanguage(QLocale(QLocale::German, QLocale::Germany));
    PreviewWindow* preview = openOn(1);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Print preview"));
    EXPECT_EQ(reportTexts().progressTitle, QStringLiteral("Printing report..."));
}

TEST_F(PreviewTest, APageFileAlwaysEndsInRpfSoADataFileIsNeverReplaced)
{
    struct Case {
        const char* chosen;
        const char* written;
    };
    // The ending is added to a foreign one, not put in its place, so the result is a different
    // file from the one chosen. An .rpf ending is kept in either case.
    for (const Case& c : {Case{"/d/Data/Courses.xml", "/d/Data/Courses.xml.rpf"}, Case{"/d/liste", "/d/liste.rpf"},
                          Case{"/d/liste.rpf", "/d/liste.rpf"}, Case{"/d/LISTE.RPF", "/d/LISTE.RPF"}})
        EXPECT_EQ(pageFilePath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;

    // Through the save dialog, a name typed over the list's own data file.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Data")));
    const QString dataFile = folder.filePath(QStringLiteral("Data/Courses.xml"));
    {
        // The inner block closes the file, so its content is on disk before the dialog runs.
        QFile file(dataFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<liste/>");
    }
    PreviewWindow* preview = openOn(2);
    int shown = 0;
    QTimer answer;
    answer.setInterval(100);
    // save() blocks in the modal dialog, so the answers have to come from a timer that runs inside
    // the dialog's own event loop. It repeats because the dialog opens more than once.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Between two dialogs there may be no file dialog to answer; the next tick tries again.
        if (!dialog)
            return;
        if (++shown == 1 || shown == 2) {   // the second time the .rpf exists: asked, refused, asked again
            dialog->setDirectory(QFileInfo(dataFile).absolutePath());
            // Typed into the name box, as a user would.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("Courses.xml"));
            // accept() is protected in QFileDialog, so it is called by name as a slot.
            QMetaObject::invokeMethod(dialog, "accept");
        } else {
            // Third time: the dialog came back after the refused replacement, and cancelling it
            // lets save() return.
            dialog->reject();
        }
    });
    answer.start();
    preview->save();   // written
    EXPECT_TRUE(notices.empty()) << "nothing to replace: no question";
    preview->save();   // the question, answered with something other than yes, then the dialog again
    answer.stop();

    QFile kept(dataFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The typed name was that of the data file, yet its content is untouched; the pages went to
    // the file with .rpf added.
    EXPECT_EQ(kept.readAll(), QByteArray("<liste/>"));
    QFile pages(dataFile + QStringLiteral(".rpf"));
    ASSERT_TRUE(pages.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pages.readAll().startsWith("FILBRAC-RPF"));
    // One dialog for the first save and two for the second.
    EXPECT_EQ(shown, 3);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("Courses.xml.rpf"))) << notices[0].toStdString();
}

TEST_F(PreviewTest, QtDialogTextsQtLeavesInEnglishAreFrench)
{
    // Qt's French catalogue (loaded at start-up) lacks these; the report's own texts cover them.
    const QAbstractFileIconProvider icons;
    const QFileInfo aFolder(folder.path());
    EXPECT_EQ(icons.type(aFolder), QStringLiteral("Dossier"));
    EXPECT_EQ(QCoreApplication::translate("QPrintSettingsOutput", "Double Sided Printing"),
              QStringLiteral("Impression recto verso"));
    // The change takes effect on texts asked for afterwards, so the same provider now answers in
    // English.
    setReportLanguage(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(icons.type(aFolder), QStringLiteral("Folder"));
}

// Without a mouse: Tab visits every tool in the bar's order, and Space on a
// focused button does what a click does.
TEST_F(PreviewTest, TabReachesEveryToolAndSpacePressesIt)
{
    PreviewWindow* preview = openOn(200);   // four pages
    const ReportTexts& t = reportTexts();
    // Tab order is a ring, so the walk needs a known start: the page number box.
    preview->findChild<QSpinBox*>()->setFocus();
    QStringList visited;
    // Twenty presses are more than the twelve names expected, so the walk goes round past its
    // start. Names already seen are skipped, which keeps the order of the first visit.
    for (int i = 0; i < 20; ++i) {
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        // A widget without an accessible name can take the focus too; it is passed over and does
        // not end the walk.
        if (!now->accessibleName().isEmpty() && !visited.contains(now->accessibleName()))
            visited << now->accessibleName();
        QTest::keyClick(now, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, QStringList({t.pageNumber, t.nextPage, t.lastPage, t.zoomOut, t.zoom, t.zoomIn, t.find,
                                    t.findNext, t.save, t.print, t.close, t.previewTitle}));   // page 1: no first, no prior

    QWidget* next = nullptr;
    // Looks for the name together with Tab focus, so the result is a widget that the keyboard can
    // reach.
    for (QWidget* w : preview->findChildren<QWidget*>())
        if (w->accessibleName() == t.nextPage && w->focusPolicy() & Qt::TabFocus)
            next = w;
    ASSERT_NE(next, nullptr);
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Space);
    EXPECT_EQ(preview->currentPage(), 2);
}
