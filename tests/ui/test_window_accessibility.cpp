// Every window of the running program as a screen reader finds it, each opened
// the way the program opens it: every shown control that takes the focus and
// every picture named, no hidden control in the accessible tree.
#include "layout_support.h"
#include "mainwindow_test_support.h"

#include "PreviewWindow.h"
#include "ProgressWindow.h"
#include "ReportTexts.h"
#include "SelectDirectory.h"
#include "ListTransfer.h"
#include "Uapropos.h"
#include "Uparametres.h"
#include "Ureport.h"
#include "Urestauration.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "Utelephone.h"

#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>

using namespace filbrac::report;
using namespace filbrac::ui;

using filbrac::report::PreviewWindow;
using filbrac::report::ProgressWindow;
using filbrac::test::exposedHiddenControls;
using filbrac::test::unnamedControls;

namespace {

// Finds the first visible top-level window of class W, or null. Hidden windows are passed over
// because Qt lists them too, and W needs Q_OBJECT for the cast.
template <class W>
W* shownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// The last entry of the report's open previews, or null while there is none, as during printing
// before a preview exists.
PreviewWindow* newestPreview()
{
    const auto open = frmreport->RLReport1->openPreviews();
    return open.empty() ? nullptr : open.back();
}

void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

struct WindowCase {
    const char* name;
    std::function<void()> open;        // as the user opens it; may run the window's modal loop
    std::function<QWidget*()> window;  // the window, once it is shown
    // Optional: an empty function means that the window is read as it first appears.
    std::function<void(QWidget*)> unfold = {};   // shows what the window hides until asked
};

// Found by GoogleTest through the argument's type, so a failing case is shown by its name and not
// as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

// The print dialog's "Options >>", which shows its settings below it.
void unfoldPrintOptions(QWidget* dialog)
{
    // The button is recognised by its arrows, since the word before them depends on the language.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text().contains(QLatin1String(">>")))
            button->click();
}

class EveryWindow : public MainWindowTest, public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and, in TearDown, taken down last, after the previews
        // have been deleted.
        MainWindowTest::SetUp();
        filbrac::report::setReportLanguage(QLocale(QLocale::French, QLocale::France));
        // Without this, what one case leaves remembered could change how the next preview opens.
        PreviewWindow::resetRememberedState();
    }

    void TearDown() override
    {
        if (frmreport)
            for (PreviewWindow* preview : frmreport->RLReport1->openPreviews())
                delete preview;
        MainWindowTest::TearDown();
    }

    // Reads the window once it shows (the progress window between two printed
    // lines, a modal window from within its loop), then closes it.
    void readWhenShown(const WindowCase& c)
    {
        // Called from two places, the timer and the printed-line callback, and does nothing until
        // the wanted window is visible. For printDialog, for example, the lines printed on the way
        // find no QPrintDialog and pass by.
        auto readNow = [this, &c] {
            QWidget* window = c.window();
            if (read || !window || !window->isVisible())
                return;
            // Set before anything that could run events and call this again, so the window is read
            // and closed only once.
            read = true;
            if (c.unfold)
                c.unfold(window);
            unnamed = unnamedControls(window);
            exposed = exposedHiddenControls(window);
            // done() also ends a modal loop, which lets the open() call that is waiting in it
            // return.
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->done(QDialog::Rejected);
            else if (!qobject_cast<ProgressWindow*>(window))   // it closes itself once the pages are ready
                window->close();
        };
        QTimer poll;
        // An interval of zero fires at each turn of whichever event loop is running, including a
        // modal loop started inside open(). That is why the timer must be started before open() is
        // called.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, readNow);
        poll.start();
        // While lines are being printed the timer may not get its turn, so each line gives a
        // chance to read. The callback refers to local variables and is cleared right after
        // open().
        frmreport->RLReport1->OnLinePrinted = [&](int) { readNow(); };
        c.open();
        frmreport->RLReport1->OnLinePrinted = nullptr;
        // A window without a modal loop lets open() return before it has been read; this keeps
        // events running until it is, or fails after a time limit.
        QTRY_VERIFY(read);
    }

    bool read = false;
    QStringList unnamed;
    QStringList exposed;
};

} // namespace

TEST_P(EveryWindow, NamesEveryControlAndExposesNoHiddenOne)
{
    start();
    // Gives the report a line to print, which the progress, preview and print cases need.
    addLine("Pommes", 2.5, 3);
    readWhenShown(GetParam());
    EXPECT_EQ(unnamed, QStringList());
    EXPECT_EQ(exposed, QStringList());
    // The message is built only when the check fails, so front() is never called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(
    Windows, EveryWindow,
    ::testing::Values(
        WindowCase{"main", [] {}, [] { return static_cast<QWidget*>(frmprincipal); }},
        WindowCase{"categories", [] { click(frmprincipal->Button1); }, [] { return static_cast<QWidget*>(frmsaisiecategories); }},
        WindowCase{"products", [] { click(frmprincipal->Button2); }, [] { return static_cast<QWidget*>(frmsaisieproduits); }},
        WindowCase{"backup", [] { click(frmprincipal->Button8); }, [] { return static_cast<QWidget*>(frmsauvegarde); }},
        WindowCase{"restore", [] { click(frmprincipal->Button9); }, [] { return static_cast<QWidget*>(frmrestauration); }},
        WindowCase{"about", [] { click(frmprincipal->BitBtn2); }, [] { return static_cast<QWidget*>(frmapropos); }},
        WindowCase{"phone", [] { frmprincipal->findChild<ListTransfer*>()->phoneAction()->trigger(); },
                   [] { return static_cast<QWidget*>(shownTopLevel<Tfrmtelephone>()); }},
        WindowCase{"folderChooser",
                   [] {
                       // The chooser opens from a button on this window, which is therefore shown
                       // for the click and hidden once the click returns.
                       frmsauvegarde->show();
                       click(frmsauvegarde->BitBtn1);
                       frmsauvegarde->hide();
                   },
                   [] { return static_cast<QWidget*>(shownTopLevel<filbrac::shellops::FolderChooser>()); }},
        WindowCase{"progress", [] { click(frmprincipal->Button10); },
                   [] { return static_cast<QWidget*>(shownTopLevel<ProgressWindow>()); }},
        WindowCase{"preview", [] { click(frmprincipal->Button10); }, [] { return static_cast<QWidget*>(newestPreview()); }},
        WindowCase{"printDialog",
                   [] {
                       // The same button serves the progress, preview and print cases; what
                       // differs is the window each one looks for. Here the preview must exist
                       // when the click returns, because printing starts from it.
                       click(frmprincipal->Button10);
                       newestPreview()->print();
                   },
                   [] { return static_cast<QWidget*>(shownTopLevel<QPrintDialog>()); }},
        WindowCase{"printDialogOptions",
                   [] {
                       click(frmprincipal->Button10);
                       newestPreview()->print();
                   },
                   [] { return static_cast<QWidget*>(shownTopLevel<QPrintDialog>()); }, unfoldPrintOptions}),
    [](const ::testing::TestParamInfo<WindowCase>& testCase) { return std::string(testCase.param.name); });
