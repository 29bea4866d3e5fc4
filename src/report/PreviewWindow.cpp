/*
 * Shows prepared report pages in a top-level window. Toolbar buttons, shortcuts and the page and
 * zoom boxes all change a few fields: the current page, the zoom mode and the percentage. After
 * such a change relayout() works out the scale and hands the pages to the PageView, and
 * updateNavigation() brings the page box and the page actions into line. The current page counts
 * from 1, while the view and the find position count from 0. Searching, saving and printing read
 * the same constant page set, and printing reuses one QPrinter kept by the window.
 */
#include "PreviewWindow.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"

#include "PageFile.h"
#include "PagePrinting.h"
#include "PageView.h"
#include "PreparedPages.h"
#include "PrintDialogNames.h"
#include "ReportPrintDialog.h"
#include "ReportTexts.h"
#include "WindowLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace filbrac::report {

namespace {

// setZoomPercent() clamps to these two limits, which are also the ends of the fixed list below, so
// the zoom box can offer both extremes.
constexpr int minimumZoom = 10;
constexpr int maximumZoom = 500;
constexpr int severalPagesShown = 4;
constexpr std::array fixedZooms{500, 200, 150, 100, 75, 50, 25, 10};

// How the last preview of the run was closed: maximised or not (none yet).
std::optional<bool>& lastClosedMaximised()
{
    // A function static, so all previews of the process share it. Empty means that none has closed
    // yet, which open() treats as maximised.
    static std::optional<bool> state;
    return state;
}

// Zoom-box entries after the percentages carry these as their data.
int modeData(ZoomMode mode) { return -1 - int(mode); }

} // namespace

// The order in the body matters: createToolBar() puts the actions on the bar, relayout() needs the
// view, the scroll area and the zoom box, and updateNavigation() needs the page box and the
// actions.
PreviewWindow::PreviewWindow(std::shared_ptr<const PreparedPages> pages)
    : m_pages(std::move(pages)), m_printer(QPrinter::HighResolution)
{
    // Qt deletes the window once its close is accepted, so it must be created with new, as open()
    // does.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(reportTexts().previewTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // The printer starts with the paper size and orientation the pages were prepared for, so the
    // print dialog opens on matching settings.
    m_printer.setPageSize(QPageSize(m_pages->paperMillimetres, QPageSize::Millimeter));
    m_printer.setPageOrientation(m_pages->orientation);

    m_view = new PageView(m_pages);
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setWidget(m_view);
    m_scroll->setAccessibleName(reportTexts().previewTitle);
    setCentralWidget(m_scroll);

    createActions();
    createToolBar();
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status);

    resize(1000, 760);
    relayout();
    updateNavigation();
}

// The returned window deletes itself when closed, so a caller must not use the pointer after that.
// Without a primary screen the sizing and centring are skipped and the window is still shown.
PreviewWindow* PreviewWindow::open(std::shared_ptr<const PreparedPages> pages)
{
    auto* preview = new PreviewWindow(std::move(pages));
    QScreen* screen = QGuiApplication::primaryScreen();
    auto centre = [preview, screen] {
        if (screen)
            filbrac::widgets::centreOnScreen(preview, screen);
    };
    // Leaves a margin on small screens: with 1366 x 768 available the bound is 1229 x 691, so the
    // initial 1000 x 760 becomes 1000 x 691.
    if (screen)
        preview->resize(preview->size().boundedTo(screen->availableGeometry().size() * 9 / 10));
    centre();   // where it returns to from maximised
    if (lastClosedMaximised().value_or(true)) {
        preview->showMaximized();
    } else {
        preview->show();
        centre();   // again once shown: the tool bar may have widened the window
    }
    preview->activateWindow();
    return preview;
}

void PreviewWindow::resetRememberedState()
{
    lastClosedMaximised().reset();
}

int PreviewWindow::pageCount() const
{
    return m_pages->pageCount();
}

void PreviewWindow::createActions()
{
    const ReportTexts& t = reportTexts();
    auto action = [this](const QString& text, const QList<QKeySequence>& keys) {
        auto* a = new QAction(text, this);
        a->setShortcuts(keys);
        a->setToolTip(text);
        // Adding the action to the window is what makes its shortcut work without a button; m_find
        // is never put on the tool bar and depends on this.
        addAction(a);
        return a;
    };
    auto handled = [this, &action](const QString& text, const QList<QKeySequence>& keys, void (PreviewWindow::*handler)()) {
        QAction* a = action(text, keys);
        connect(a, &QAction::triggered, this, filbrac::widgets::guardedHandler(this, handler));
        return a;
    };
    m_first = handled(t.firstPage, {QKeySequence(Qt::Key_Home), QKeySequence(Qt::CTRL | Qt::Key_Home)}, &PreviewWindow::firstPage);
    m_prior = handled(t.priorPage, {QKeySequence(Qt::Key_PageUp)}, &PreviewWindow::priorPage);
    m_next = handled(t.nextPage, {QKeySequence(Qt::Key_PageDown)}, &PreviewWindow::nextPage);
    m_last = handled(t.lastPage, {QKeySequence(Qt::Key_End), QKeySequence(Qt::CTRL | Qt::Key_End)}, &PreviewWindow::lastPage);
    m_zoomOut = handled(t.zoomOut, QKeySequence::keyBindings(QKeySequence::ZoomOut), &PreviewWindow::zoomOut);
    // On many keyboards plus is the shifted equals key, so Ctrl with the bare key zooms in as
    // well.
    m_zoomIn = handled(t.zoomIn, QKeySequence::keyBindings(QKeySequence::ZoomIn) << QKeySequence(Qt::CTRL | Qt::Key_Equal),
                       &PreviewWindow::zoomIn);
    m_save = handled(t.save, QKeySequence::keyBindings(QKeySequence::Save), &PreviewWindow::save);
    m_print = handled(t.print, QKeySequence::keyBindings(QKeySequence::Print), &PreviewWindow::print);
    m_close = action(t.close, {QKeySequence(Qt::Key_Escape)});
    // Connected directly because QWidget::close() returns bool and does not fit the void handler
    // type that handled() takes.
    connect(m_close, &QAction::triggered, this, &QWidget::close);
    // This action and m_findNext get their slots in createToolBar(), since both work on the text
    // field made there.
    m_find = action(t.find, QKeySequence::keyBindings(QKeySequence::Find));

    // Short faces keep the whole tool bar on screen; the full text stays the
    // tool tip and what a screen reader announces.
    QStyle* look = style();
    m_first->setIcon(look->standardIcon(QStyle::SP_MediaSkipBackward));
    m_prior->setIcon(look->standardIcon(QStyle::SP_MediaSeekBackward));
    m_next->setIcon(look->standardIcon(QStyle::SP_MediaSeekForward));
    m_last->setIcon(look->standardIcon(QStyle::SP_MediaSkipForward));
    m_save->setIcon(QIcon::fromTheme(QStringLiteral("document-save"), look->standardIcon(QStyle::SP_DialogSaveButton)));
    // There is no style icon to fall back on here: when the theme lacks this one, the button shows
    // its text, even in icon-only style.
    m_print->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    m_close->setIcon(look->standardIcon(QStyle::SP_DialogCloseButton));
    // The zoom actions have no icon, so their buttons show this icon text. The tool tip was set
    // explicitly in action() and keeps the full wording.
    m_zoomOut->setIconText(QStringLiteral("\u2212"));
    m_zoomIn->setIconText(QStringLiteral("+"));
    m_findNext = action(t.findNext, QKeySequence::keyBindings(QKeySequence::FindNext));
}

void PreviewWindow::createToolBar()
{
    const ReportTexts& t = reportTexts();
    QToolBar* bar = addToolBar(t.previewTitle);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setAccessibleName(t.previewTitle);

    bar->addAction(m_first);
    bar->addAction(m_prior);
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setRange(1, pageCount());
    m_pageBox->setAccessibleName(t.pageNumber);
    // Without this, typing 12 would go to page 1 first; now valueChanged comes only once the entry
    // is finished.
    m_pageBox->setKeyboardTracking(false);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { goToPage(page); });
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(t.pageCountFormat.arg(pageCount()), bar);
    m_pageCount->setContentsMargins(4, 0, 8, 0);
    bar->addWidget(m_pageCount);
    bar->addAction(m_next);
    bar->addAction(m_last);
    bar->addSeparator();

    bar->addAction(m_zoomOut);
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setEditable(true);   // shows any zoom, also one between the fixed ones
    // The text can be changed by choosing an entry or by showZoomInBox(), not by typing, so no
    // typed value needs parsing.
    m_zoomBox->lineEdit()->setReadOnly(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setAccessibleName(t.zoom);
    // Percentages are stored as their own positive value and modes as negative numbers, so
    // zoomBoxChosen() can tell them apart by sign: WholePage is 2 and is stored as -3.
    for (int percent : fixedZooms)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent);
    m_zoomBox->addItem(t.pageWidth, modeData(ZoomMode::PageWidth));
    m_zoomBox->addItem(t.wholePage, modeData(ZoomMode::WholePage));
    m_zoomBox->addItem(t.severalPages, modeData(ZoomMode::SeveralPages));
    m_zoomBox->setMinimumContentsLength(14);
    // activated is sent only for a choice by the user, so the setCurrentIndex() in showZoomInBox()
    // does not come back here as a new zoom request.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) { zoomBoxChosen(index); });
    bar->addWidget(m_zoomBox);
    bar->addAction(m_zoomIn);
    bar->addSeparator();

    m_findText = new QLineEdit(bar);
    m_findText->setAccessibleName(t.find);
    m_findText->setPlaceholderText(t.find);
    m_findText->setMaximumWidth(200);
    bar->addWidget(m_findText);
    auto findFromBox = [this] { filbrac::widgets::guarded([this] { findNext(m_findText->text()); }); };
    connect(m_findText, &QLineEdit::returnPressed, this, findFromBox);
    connect(m_findNext, &QAction::triggered, this, findFromBox);
    connect(m_find, &QAction::triggered, this, [this] {
        m_findText->setFocus(Qt::ShortcutFocusReason);
        m_findText->selectAll();
    });
    bar->addAction(m_findNext);
    bar->addSeparator();

    bar->addAction(m_save);
    bar->addAction(m_print);
    bar->addAction(m_close);
    // A tool bar's buttons take no focus of their own; here Tab reaches them
    // too, so that every tool is there for a keyboard, not only by its shortcut.
    for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a); button && !a->text().isEmpty() && !a->isSeparator()) {
            // Widgets added with addWidget() have actions without text, so the condition passes
            // them over and they keep the names and focus behaviour set above.
            button->setAccessibleName(a->text());
            button->setFocusPolicy(Qt::TabFocus);
        }
}

double PreviewWindow::scaleFor(ZoomMode mode) const
{
    // The size the viewport would have without scroll bars. Using the current size would let a
    // scroll bar that appears or vanishes alter the fitted scale.
    const QSize viewport = m_scroll->maximumViewportSize();
    const double w = m_pages->designSize.width();
    const double h = m_pages->designSize.height();
    // The lower limit of 1 keeps the scale positive when the window is smaller than the two outer
    // gaps.
    const double roomW = std::max(1, viewport.width() - 2 * PageView::gap);
    const double roomH = std::max(1, viewport.height() - 2 * PageView::gap);
    switch (mode) {
    case ZoomMode::PageWidth:
        return roomW / w;
    case ZoomMode::WholePage:
        return std::min(roomW / w, roomH / h);
    case ZoomMode::SeveralPages: {
        // Counts the pages from the current one to the end, four at most: page 9 of 10 gives 10 -
        // 8 = 2, page 1 gives 4. relayout() uses the same expression, and the two must agree or
        // the row would not fit its scale.
        const int shown = std::clamp(pageCount() - (m_page - 1), 1, severalPagesShown);
        // The outer gaps are already taken off roomW, so only those between neighbouring pages
        // remain: three for four pages.
        const double rowW = std::max(1.0, roomW - (shown - 1) * PageView::gap);
        return std::min(rowW / (shown * w), roomH / h);
    }
    case ZoomMode::Percent:
        break;
    }
    return m_percent / 100.0;
}

// Must follow each change of page, mode or percentage. A page turn can change the scale too,
// because fewer pages may be left for the row in SeveralPages mode.
void PreviewWindow::relayout()
{
    const int shown = m_mode == ZoomMode::SeveralPages ? std::clamp(pageCount() - (m_page - 1), 1, severalPagesShown) : 1;
    m_view->showPages(m_page - 1, shown, scaleFor(m_mode));
    showZoomInBox();
}

int PreviewWindow::zoomPercent() const
{
    // Read from the view instead of m_percent, so that it is also right in the fitted modes, where
    // m_percent plays no part.
    return int(std::lround(m_view->scale() * 100.0));
}

void PreviewWindow::showZoomInBox()
{
    // A percentage outside the fixed list, such as 110, gives -1: the selected entry then stays as
    // it was and only the text below shows the real zoom.
    const int index = m_zoomBox->findData(m_mode == ZoomMode::Percent ? m_percent : modeData(m_mode));
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    if (m_mode == ZoomMode::Percent)
        m_zoomBox->setEditText(QStringLiteral("%1 %").arg(m_percent));
}

void PreviewWindow::zoomBoxChosen(int index)
{
    const int choice = m_zoomBox->itemData(index).toInt();
    if (choice > 0)
        setZoomPercent(choice);
    else
        setZoomMode(ZoomMode(-1 - choice));
}

void PreviewWindow::updateNavigation()
{
    // Keeps setValue() from sending valueChanged, which would call goToPage() again in the middle
    // of an update.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(m_page);
    m_first->setEnabled(m_page > 1);
    m_prior->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < pageCount());
    m_last->setEnabled(m_page < pageCount());
}

void PreviewWindow::goToPage(int page)
{
    // Clamping lets priorPage() and nextPage() pass a number one beyond either end: such a call
    // ends at the current page and returns below. It requires at least one page.
    page = std::clamp(page, 1, pageCount());
    if (page == m_page)
        return;
    m_page = page;
    relayout();
    updateNavigation();
}

void PreviewWindow::firstPage() { goToPage(1); }
void PreviewWindow::priorPage() { goToPage(m_page - 1); }
void PreviewWindow::nextPage() { goToPage(m_page + 1); }
void PreviewWindow::lastPage() { goToPage(pageCount()); }

void PreviewWindow::setZoomPercent(int percent)
{
    m_percent = std::clamp(percent, minimumZoom, maximumZoom);
    m_mode = ZoomMode::Percent;
    relayout();
}

void PreviewWindow::setZoomMode(ZoomMode mode)
{
    // m_percent is left alone, so a later switch to ZoomMode::Percent returns to the last
    // percentage set.
    m_mode = mode;
    relayout();
}

void PreviewWindow::zoomIn()
{
    // Starts from the effective zoom, so a page width shown at 87 % becomes a plain 97 %, and the
    // fitted mode ends.
    setZoomPercent(zoomPercent() + 10);
}

void PreviewWindow::zoomOut()
{
    setZoomPercent(zoomPercent() - 10);
}

// Visits each text at most once, in page order, with the last match itself coming last. With 3 and
// 2 texts on two pages and the last match at page 0, index 1, the order is (0,2), (1,0), (1,1),
// (0,0), (0,1), so a sole match is found again.
bool PreviewWindow::findNext(const QString& text)
{
    m_status->clear();
    if (text.isEmpty())
        return false;
    // Every text once, starting just after the last match.
    int page = m_matchPage;
    int index = m_matchIndex;
    int total = 0;
    for (const PreparedPage& p : m_pages->pages)
        total += int(p.texts.size());
    // Only visited texts count towards the end, not page changes, so empty pages are passed over.
    // The loop is entered only if some page has a text, so it always comes to an end.
    for (int seen = 0; seen < total;) {
        ++index;
        if (index >= int(m_pages->pages[std::size_t(page)].texts.size())) {
            page = (page + 1) % pageCount();
            // The increment at the top of the loop turns this into index 0 of the new page.
            index = -1;
            continue;
        }
        ++seen;
        if (m_pages->pages[std::size_t(page)].texts[std::size_t(index)].text.contains(text, Qt::CaseInsensitive)) {
            m_matchPage = page;
            m_matchIndex = index;
            m_view->setHighlight(page, index);
            // When the match is on the page already shown, goToPage() returns without a new
            // layout, so the mark has to come from setHighlight() above.
            goToPage(page + 1);
            return true;
        }
    }
    // Only the mark is removed. The stored match position stays, and the next search goes on from
    // there.
    m_view->setHighlight(-1, -1);
    m_status->setText(reportTexts().notFound);
    return false;
}

QString pageFilePath(const QString& chosen)
{
    // An empty name stays empty instead of becoming a bare suffix, and the comparison ignores
    // case, so "List.RPF" is kept as it is.
    if (chosen.isEmpty() || chosen.endsWith(QStringLiteral(".rpf"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".rpf");
}

void PreviewWindow::save()
{
    // The dialog's own overwrite question would name the file as typed
    // (Courses.xml) while the pages go to Courses.xml.rpf: the question is
    // asked here, of the file that will be written.
    QFileDialog dialog(this, reportTexts().saveTitle, QString(), reportTexts().pageFileFilter);
    dialog.setObjectName(QStringLiteral("reportSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Applies only to names without a suffix: "Courses" becomes "Courses.rpf", while "Courses.xml"
    // is left for pageFilePath() to extend.
    dialog.setDefaultSuffix(QStringLiteral("rpf"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!m_lastSaveFolder.isEmpty())
        dialog.setDirectory(m_lastSaveFolder);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        const QString path = pageFilePath(dialog.selectedFiles().constFirst());
        // Remembered before the replace question, so the next save starts in this folder even if
        // this one is then given up.
        m_lastSaveFolder = QFileInfo(path).absolutePath();
        if (QFileInfo::exists(path)
            && filbrac::widgets::messageDlg(reportTexts().saveTitle, reportTexts().replaceFile.arg(QDir::toNativeSeparators(path)),
                                       {filbrac::widgets::MsgButton::Yes, filbrac::widgets::MsgButton::No})
                   != filbrac::widgets::MsgButton::Yes) {
            // Puts the full name, suffix included, back into the dialog, so that after a refusal
            // the user can edit it and try again.
            dialog.selectFile(QFileInfo(path).fileName());
            continue;
        }
        saveTo(path);
        return;
    }
}

void PreviewWindow::saveTo(const QString& path)
{
    savePageFile(*m_pages, path);
}

void PreviewWindow::print()
{
    // The message does not end the method: the dialog still opens, as it can also print to a PDF
    // file.
    if (QPrinterInfo::availablePrinters().isEmpty())
        filbrac::widgets::messageDlg(reportTexts().print, reportTexts().noPrinter, {filbrac::widgets::MsgButton::Ok});
    // The dialog names its PDF file after the document; the job title holds a
    // path and a colon, so the file gets a plain name. printTo() sets the title back.
    m_printer.setDocName(QStringLiteral("Liste de courses"));
    ReportPrintDialog dialog(&m_printer, pageCount(), this);
    nameUnnamedControls(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(m_printer);
}

void PreviewWindow::printTo(QPrinter& printer)
{
    // The current page goes along with the pages, so it is the one on view when printing starts.
    printPages(printer, *m_pages, m_page);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // Overwrites what an earlier preview stored, so with several open the last one closed decides
    // how the next one opens.
    lastClosedMaximised() = isMaximized();
    QMainWindow::closeEvent(event);
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A fixed percentage does not depend on the window size, whereas the fitted scales come from
    // the viewport and must be worked out again.
    if (m_mode != ZoomMode::Percent)
        relayout();
}

} // namespace filbrac::report
