// Printing prepared pages: which pages the print settings select, the
// positions on paper (a PDF read back with poppler's pdftotext -bbox), and a
// real print job through CUPS to Debian's PDF printer.
#include "report_test_support.h"

#include "PagePrinting.h"
#include "ReportPrintDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextDocumentFragment>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include <pwd.h>     // getpwuid: the folder cups-pdf writes a root job to
#include <unistd.h>  // geteuid

using namespace filbrac::report;
using reporttest::ReportTest;

namespace {

// PDF positions are in points, 72 to the inch, and the design uses 96 pixels to the inch. One
// pixel is 0.75 points, so the name column at 94 pixels lies at 70.5 points.
constexpr double pointsPerPixel = 72.0 / 96.0;

// One word of a PDF as pdftotext reports it. The edges are in points, measured from the page's top
// left corner.
struct Word {
    int page;   // from 1
    QString text;
    double xMin, yMin;
};

// Runs a program to its end and returns its standard output followed by its error output. The exit
// code is -1 when the program does not start, crashes or takes longer than a minute, so a caller
// that tests for 0 catches those cases too.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        if (exitCode)
            *exitCode = -1;
        // Leaving here destroys the QProcess, which kills a program that is still running.
        return {};
    }
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Reads the words back in file order. Page tags and words are matched by one pattern, so the page
// counter is right for the words that follow each tag.
std::vector<Word> pdfWords(const QString& pdf)
{
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    std::vector<Word> words;
    int page = 0;
    // The first alternative has no groups and marks the start of a page. The second captures the
    // left edge, the top edge and the text, which still has its HTML entities and is decoded
    // below.
    static const QRegularExpression token(
        QString::fromLatin1(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>([^<]*)</word>)re"));
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QStringLiteral("<page "))
            ++page;
        else
            words.push_back({page, QTextDocumentFragment::fromHtml(m.captured(3)).toPlainText(), m.captured(1).toDouble(),
                             m.captured(2).toDouble()});
    }
    return words;
}

// Takes one field from pdfinfo's output. The colon after the key keeps "Pages" apart from "Page
// size", and a missing field gives an empty string. The key goes into the pattern as it is, so it
// must not hold characters with a meaning there.
QString pdfInfo(const QString& pdf, const QString& key)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // Multiline mode lets ^ and $ match at each line and not just at the ends of the whole output.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

// Per page and column (quantity, product, price): the leftmost edge of its words in points.
std::map<std::pair<int, int>, double> columnStarts(const std::vector<Word>& words)
{
    std::map<std::pair<int, int>, double> columns;
    for (const Word& w : words) {
        // The columns start at 40.5, 70.5 and 232.5 points, so the limits 60 and 225 fall between
        // them. A later word of a long name still counts as the product column as long as it
        // starts left of 225.
        const int column = w.xMin < 60 ? 0 : w.xMin < 225 ? 1 : 2;
        // The first word of a column creates its entry; later ones can only move the edge to the
        // left.
        auto [it, added] = columns.try_emplace({w.page, column}, w.xMin);
        it->second = std::min(it->second, w.xMin);
    }
    return columns;
}

// Finds the first word equal to the whole text, not one that contains it. A product such as
// "Produit 1" is two words in the PDF and is looked up by one of them. The pointer leads into the
// vector passed in, so that vector must outlive it.
const Word* findWord(const std::vector<Word>& words, int page, const QString& text)
{
    for (const Word& w : words)
        if (w.page == page && w.text == text)
            return &w;
    return nullptr;
}

class PrintingTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Skipping in SetUp keeps the test body from running, so a machine without these tools
        // reports a skip and not a failure.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
    }
};

} // namespace

TEST(PageList, TakesTheReportsFormAndQtsAndRefusesTheMalformed)
{
    struct Case {
        QString text;
        bool valid;
        QString ranges;   // as Qt writes them
    };
    // Semicolons and commas both separate, and spaces around numbers and dashes are allowed. The
    // result is sorted and merged: in "4;3-5;1" page 4 falls within 3-5, which gives "1,3-5".
    // Empty parts, page 0, open or reversed ranges and a number too large for an int make the
    // whole list invalid.
    const std::vector<Case> cases{
        {QStringLiteral("1;3;5-12"), true, QStringLiteral("1,3,5-12")},
        {QStringLiteral("1,3,5-12"), true, QStringLiteral("1,3,5-12")},
        {QStringLiteral(" 2 - 4 ; 7,9 "), true, QStringLiteral("2-4,7,9")},
        {QStringLiteral("4;3-5;1"), true, QStringLiteral("1,3-5")},
        {QStringLiteral("6"), true, QStringLiteral("6")},
        {QString(), false, {}},
        {QStringLiteral("1;;3"), false, {}},
        {QStringLiteral("1;3;"), false, {}},
        {QStringLiteral("5-3"), false, {}},
        {QStringLiteral("0"), false, {}},
        {QStringLiteral("1-"), false, {}},
        {QStringLiteral("-2"), false, {}},
        {QStringLiteral("1 3"), false, {}},
        {QStringLiteral("1.3"), false, {}},
        {QStringLiteral("a"), false, {}},
        {QStringLiteral("99999999999"), false, {}},
    };
    for (const Case& c : cases) {
        const auto ranges = parsePageList(c.text);
        EXPECT_EQ(ranges.has_value(), c.valid) << c.text.toStdString();
        // Without a value there is nothing to compare, and reading an empty optional is undefined.
        if (ranges && c.valid) {
            EXPECT_EQ(ranges->toString(), c.ranges) << c.text.toStdString();
        }
    }
}

TEST(SelectedPages, FollowThePrintRange)
{
    struct Case {
        QPrinter::PrintRange range;
        QString ranges;
        std::vector<int> pages;
    };
    // The report has six pages and page 4 is on show. A range is cut at the last page, so 5-12
    // leaves 5 and 6, and 8-9 leaves nothing.
    const std::vector<Case> cases{
        {QPrinter::AllPages, {}, {1, 2, 3, 4, 5, 6}},
        {QPrinter::PageRange, QStringLiteral("2-3"), {2, 3}},
        {QPrinter::PageRange, QStringLiteral("1,3,5-12"), {1, 3, 5, 6}},
        {QPrinter::PageRange, QStringLiteral("8-9"), {}},
        {QPrinter::CurrentPage, {}, {4}},
    };
    for (const Case& c : cases) {
        // A new printer for each case, so that ranges set by one do not carry over to the next.
        QPrinter printer;
        if (!c.ranges.isEmpty())
            printer.setPageRanges(QPageRanges::fromString(c.ranges));
        printer.setPrintRange(c.range);
        EXPECT_EQ(selectedPages(printer, 6, 4), c.pages) << c.ranges.toStdString();
    }
}

TEST_F(PrintingTest, PaperPositionsMatchTheDesignInMillimetres)
{
    addLine("Pommes", 2.5, 3);
    // With the line above this makes 56 lines, so the last one stands alone at the top of page 2.
    addLines(55);
    ASSERT_TRUE(report().Preview());
    const QString pdf = folder.filePath(QStringLiteral("liste.pdf"));
    // High resolution has many more dots to the inch than the design has pixels, so positions come
    // out right only if the pages are scaled.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    newestPreview()->printTo(printer);

    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), report().pages()->jobTitle);
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).contains(QStringLiteral("(A4)")));

    const auto words = pdfWords(pdf);
    struct Expected {
        int page;
        QString text;
        int left, top;   // design pixels
    };
    // The page 2 entry is the 55th filler line, whose quantity is 55. It is expected at the same
    // height as the first line of page 1, 41 pixels or 30.75 points.
    for (const Expected& e : {Expected{1, "3", 54, 41}, Expected{1, "Pommes", 94, 41}, Expected{1, "2,50", 310, 41},
                              Expected{1, "Produit", 94, 41 + 19}, Expected{2, "55", 54, 41}}) {
        SCOPED_TRACE(e.text.toStdString());
        const Word* w = findWord(words, e.page, e.text);
        ASSERT_NE(w, nullptr);
        EXPECT_NEAR(w->xMin, e.left * pointsPerPixel, 1.0);
        // The glyph box begins at the font's ascent, a little below the text box's top.
        EXPECT_NEAR(w->yMin, e.top * pointsPerPixel, 2.0);
    }
    // 7,50 would be quantity times price; the report prints the unit price.
    EXPECT_EQ(findWord(words, 1, "7,50"), nullptr);
}

TEST_F(PrintingTest, OnlyTheChosenPagesAndCopiesArePrinted)
{
    // Two full pages and a third that holds one line.
    addLines(111);
    ASSERT_TRUE(report().Preview());
    const QString pdf = folder.filePath(QStringLiteral("pages.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageRanges(QPageRanges::fromString(QStringLiteral("1,3")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setCopyCount(2);
    // Collated copies come out as pages 1, 3, 1, 3. Without collation the order would be 1, 1, 3,
    // 3 and the checks on PDF pages 2 and 3 would fail.
    printer.setCollateCopies(true);
    newestPreview()->printTo(printer);

    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("4"));
    const auto words = pdfWords(pdf);
    ASSERT_NE(findWord(words, 2, QStringLiteral("111")), nullptr);   // page 3: line 111 alone
    ASSERT_NE(findWord(words, 3, QStringLiteral("1")), nullptr);     // the second copy starts again
}

// A CUPS queue on Debian's PDF printer, added for the test and removed after it.
class CupsPdfQueue {
public:
    static constexpr const char* name = "FilbracTestPdf";

    // Empty when the queue is ready; else why it cannot be.
    QString setUp()
    {
        // The checks go from what is installed to what the user may do, and each returns its own
        // reason, which becomes the text of the skipped test.
        if (QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty() || !QFile::exists("/usr/sbin/cupsd"))
            return QStringLiteral("CUPS is not installed (scripts/install-deps.sh installs cups and cups-client)");
        if (!QFile::exists("/usr/lib/cups/backend/cups-pdf") || !QFile::exists(ppd))
            return QStringLiteral("Debian's PDF printer is not installed (printer-driver-cups-pdf)");
        if (geteuid() != 0)
            return QStringLiteral("starting the CUPS scheduler and adding a queue needs root");
        // A scheduler that is already running is used as it is. Otherwise cupsd is started; it
        // puts itself in the background, so run() returns before it is ready and the loop below
        // waits up to ten seconds for it.
        if (!schedulerRunning()) {
            int code = 0;
            run(QStringLiteral("/usr/sbin/cupsd"), {}, &code);
            QElapsedTimer waited;
            waited.start();
            while (!schedulerRunning() && waited.elapsed() < 10000)
                QTest::qWait(200);
            if (!schedulerRunning())
                return QStringLiteral("the CUPS scheduler could not be started");
        }
        int code = 0;
        // The -E after the queue's name enables it and makes it accept jobs. lpadmin changes a
        // queue that already exists, so setUp() can be called again to restore one that was
        // removed or told to refuse.
        const QString out = run(QStringLiteral("lpadmin"), {"-p", name, "-v", "cups-pdf:/", "-P", ppd, "-E"}, &code);
        if (code != 0)
            return QStringLiteral("lpadmin could not add a PDF queue: ") + out;
        // Set once the queue exists, so the destructor leaves the system alone when setUp()
        // stopped earlier.
        m_added = true;
        return {};
    }
    ~CupsPdfQueue()
    {
        if (m_added)
            remove();
    }

    // The queue refuses jobs from now on, giving `reason`.
    static void reject(const QString& reason) { run(QStringLiteral("cupsreject"), {"-r", reason, name}); }
    // Static, so a test can delete the queue while the object lives. The destructor then asks for
    // it once more, and the exit code of that call is not looked at.
    static void remove() { run(QStringLiteral("lpadmin"), {"-x", name}); }

    // Where cups-pdf writes the jobs of the user running the test.
    static QString outputFolder()
    {
        // Used when the configuration cannot be read or sets no folder.
        QString out = QStringLiteral("${HOME}/PDF");
        QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
        if (conf.open(QIODevice::ReadOnly)) {
            // A line that is commented out starts with # and does not match. If several lines set
            // the folder, the last one counts.
            for (const QByteArray& line : conf.readAll().split('\n'))
                if (line.startsWith("Out "))
                    out = QString::fromUtf8(line.mid(4)).trimmed();
        }
        // getpwuid returns null for a user without an entry; root's folder and name stand in then.
        const passwd* user = getpwuid(geteuid());
        return out.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(user ? user->pw_dir : "/root"))
            .replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(user ? user->pw_name : "root"));
    }

private:
    static bool schedulerRunning() { return run(QStringLiteral("lpstat"), {"-r"}).contains(QStringLiteral("is running")) &&
                                            !run(QStringLiteral("lpstat"), {"-r"}).contains(QStringLiteral("not running")); }
    static constexpr const char* ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd";
    bool m_added = false;
};

TEST_F(PrintingTest, AListPrintsThroughThePrintDialogToACupsQueue)
{
    // Declared first among the locals, so the queue is deleted after the others are gone, also
    // when an ASSERT ends the test early.
    CupsPdfQueue queue;
    if (const QString why = queue.setUp(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    addLine("Pommes", 2.5, 3);
    addLines(55);
    ASSERT_TRUE(report().Preview());
    PreviewWindow* preview = newestPreview();
    // The dialog opens on this printer's settings, so accepting it is enough to choose the queue.
    preview->printer().setPrinterName(QString::fromLatin1(CupsPdfQueue::name));

    // One second earlier, because file times can be coarser than the clock. It separates this
    // job's PDF from those left by earlier runs.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const QString folderOut = CupsPdfQueue::outputFolder();
    bool dialogShown = false;
    // print() blocks in the modal dialog, so the answer is scheduled before the call and runs in
    // the dialog's event loop.
    QTimer::singleShot(300, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->accept();   // OK, with the queue chosen
        }
    });
    preview->print();
    // Without this, a dialog that did not open would show up much later, as a wait for a file that
    // does not come.
    ASSERT_TRUE(dialogShown);
    EXPECT_TRUE(errors.empty());

    // cups-pdf writes the job as a PDF named after its title.
    QString pdf;
    QElapsedTimer waited;
    waited.start();
    // The job passes through the scheduler on its own time, so the folder is polled twice a second
    // for up to 90 seconds.
    while (pdf.isEmpty() && waited.elapsed() < 90000) {
        QTest::qWait(500);
        for (QDirIterator it(folderOut, {QStringLiteral("*.pdf")}, QDir::Files); it.hasNext();) {
            const QString candidate = it.next();
            if (QFileInfo(candidate).lastModified() >= started && QFileInfo(candidate).fileName().startsWith("Rapport"))
                pdf = candidate;
        }
    }
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the queue in " << folderOut.toStdString();
    QTest::qWait(1000);   // the file is complete once cups-pdf has renamed it into place
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
    // Looks for the job's title within the PDF's title, which leaves room for text added around it
    // on the way through the queue.
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Title")).contains(report().pages()->jobTitle));

    // The queue's PostScript step renames the glyphs, so pdftotext cannot read
    // the texts back (the PDF test above reads them): their columns are checked.
    const auto columns = columnStarts(pdfWords(pdf));
    ASSERT_EQ(columns.size(), 6u) << "three columns on each of two pages";
    constexpr std::array columnLefts{54, 94, 310};
    // The key is the page and the column, so second picks the design position: 54, 94 and 310
    // pixels are 40.5, 70.5 and 232.5 points.
    for (const auto& [place, left] : columns)
        EXPECT_NEAR(left, columnLefts[std::size_t(place.second)] * pointsPerPixel, 1.0)
            << "page " << place.first << " column " << place.second;
    // The output folder belongs to the user and not to the test's temporary folder, so the file is
    // removed by hand.
    QFile::remove(pdf);
}

namespace {

// A CUPS queue on Debian's PDF printer for each test; skipped where one cannot be added.
class CupsPrintingTest : public PrintingTest {
protected:
    void SetUp() override
    {
        PrintingTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function alone. Without this check a
        // queue would be added for a test that does not run.
        if (IsSkipped())
            return;
        queue.emplace();
        if (const QString why = queue->setUp(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    void TearDown() override
    {
        // Removes the queue before the base class clears up. If SetUp skipped before creating one,
        // this does nothing.
        queue.reset();
        PrintingTest::TearDown();
    }

    // Once the print dialog is open: `act` on it, then its "Imprimer".
    static void answerPrintDialog(const std::function<void(QPrintDialog&)>& act)
    {
        // The function object is copied because the timer fires after this function has returned.
        // Whatever it refers to must live until the dialog closes, which holds for callers that
        // open the dialog before they return.
        QTimer::singleShot(300, [act] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            act(*dialog);
            // Clicks the button and does not call accept(), so the dialog's own checks run as they
            // would for a user.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // A dialog that refused its input stays open. Closing it here lets exec() return;
            // otherwise the test would hang.
            if (dialog->isVisible())
                dialog->reject();   // refused: the test reads why
        });
    }

    std::optional<CupsPdfQueue> queue;
};

} // namespace

TEST_F(CupsPrintingTest, AQueueThatRefusesOrVanishesGivesTheErrorBoxAndThePreviewStays)
{
    struct Case {
        const char* name;
        bool rejectBefore;         // cupsreject before the dialog opens
        bool removeInDialog;       // the queue deleted while the dialog is open
        std::vector<QString> said; // in the error box
    };
    // The first queue refuses jobs from the start, and the box has to pass on the reason given to
    // cupsreject. The second is there when the dialog opens and gone when OK is pressed.
    const std::vector<Case> cases{
        {"rejecting", true, false, {QStringLiteral("refuse les travaux"), QStringLiteral("Bac vide")}},
        {"removed", false, true, {QStringLiteral("n'existe plus")}},
    };
    addLines(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a queue that refuses jobs, so it is set up again to accept them.
        if (queue->setUp() != QString())   // each case on a fresh queue
            GTEST_SKIP() << "the queue could not be added again";
        errors.clear();
        ASSERT_TRUE(report().Preview());
        PreviewWindow* preview = newestPreview();
        preview->printer().setPrinterName(QString::fromLatin1(CupsPdfQueue::name));
        if (c.rejectBefore)
            CupsPdfQueue::reject(QStringLiteral("Bac vide"));
        bool dialogShown = false;
        answerPrintDialog([&](QPrintDialog&) {
            dialogShown = true;
            // The removal comes before the click on OK, since answerPrintDialog() runs this
            // function first.
            if (c.removeInDialog)
                CupsPdfQueue::remove();
        });
        // As the tool bar's button does it: through the error box.
        for (QAction* action : preview->actions())
            if (action->text() == reportTexts().print)
                action->trigger();
        ASSERT_TRUE(dialogShown);
        // Exactly one box: the failure is reported, and not twice.
        ASSERT_EQ(errors.size(), 1u) << "a failure never passes as success";
        EXPECT_TRUE(errors[0].contains(QStringLiteral("\u00ab %1 \u00bb").arg(QString::fromLatin1(CupsPdfQueue::name))))
            << errors[0].toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString();
        // After a failed print the preview keeps its two pages, so the user can try another
        // printer.
        EXPECT_TRUE(preview->isVisible());
        EXPECT_EQ(preview->pageCount(), 2);
    }
}

TEST_F(CupsPrintingTest, ThePrintDialogTakesBothPageListFormsAndKeepsAMalformedOne)
{
    struct Case {
        QString list;
        int pageSet;              // the dialog's page set: all, odd, even
        std::vector<int> pages;   // printed; none when refused
        QString said;             // in the error box when refused
    };
    // The report has three pages. The page set narrows the list further, so 1-3 with even pages
    // prints page 2. A list that is partly past the end prints what exists, while 7-9 leaves
    // nothing and is refused with the number of pages.
    const std::vector<Case> cases{
        {QStringLiteral("1;3"), 0, {1, 3}, {}},
        {QStringLiteral("1,3"), 0, {1, 3}, {}},
        {QStringLiteral("2-3;9"), 0, {2, 3}, {}},   // pages past the last are left out
        {QStringLiteral("1-3"), 2, {2}, {}},          // even pages of the report
        {QStringLiteral("1;;3"), 0, {}, QStringLiteral("n'est pas valide")},
        {QStringLiteral("3-1"), 0, {}, QStringLiteral("n'est pas valide")},
        {QStringLiteral("7-9"), 0, {}, QStringLiteral("compte 3 page(s)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        errors.clear();
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(QString::fromLatin1(CupsPdfQueue::name));
        ReportPrintDialog dialog(&printer, 3);
        bool listEnabled = false, stayedOpen = false;
        // Queued before exec(), which blocks until the dialog closes. Qt's print dialog gives its
        // widgets these object names.
        QTimer::singleShot(300, [&] {
            auto* byList = dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
            // Read before the choice is made, because setChecked() would work on a disabled button
            // too and hide that a user could not choose it.
            listEnabled = byList->isEnabled();
            byList->setChecked(true);
            dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"))->setText(c.list);
            dialog.findChild<QComboBox*>(QStringLiteral("pageSetCombo"))->setCurrentIndex(c.pageSet);
            dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            // Still visible after OK means the list was refused. The dialog is then closed so that
            // exec() returns.
            stayedOpen = dialog.isVisible();
            if (stayedOpen)
                dialog.reject();
        });
        const int result = dialog.exec();
        ASSERT_TRUE(listEnabled);
        if (c.pages.empty()) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(result, QDialog::Rejected);
            ASSERT_EQ(errors.size(), 1u);
            // The message has to quote the list as it was typed, along with the reason.
            EXPECT_TRUE(errors[0].contains(c.list) && errors[0].contains(c.said)) << errors[0].toStdString();
        } else {
            EXPECT_EQ(result, QDialog::Accepted);
            EXPECT_TRUE(errors.empty());
            // Checks what printing would use: the settings that the accepted dialog left in the
            // printer.
            EXPECT_EQ(selectedPages(printer, 3, 1), c.pages);
        }
    }

    // The next dialog on the same printer shows a list as the list, not as "from 1 to 3".
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromLatin1(CupsPdfQueue::name));
    printer.setPrintRange(QPrinter::PageRange);
    // Read without a check because "1;3" is a valid list.
    printer.setPageRanges(*parsePageList(QStringLiteral("1;3")));
    ReportPrintDialog again(&printer, 3);
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(again.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"))->isChecked());
        // The list comes back with the semicolon, although Qt itself writes page ranges with
        // commas.
        EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"))->text(), QStringLiteral("1;3"));
        again.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    ASSERT_EQ(again.exec(), QDialog::Accepted);
    // OK without a change must keep pages 1 and 3; taken as "from 1 to 3" the list would gain page
    // 2.
    EXPECT_EQ(selectedPages(printer, 3, 1), (std::vector<int>{1, 3}));
}
