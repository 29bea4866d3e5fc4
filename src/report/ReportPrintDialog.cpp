/*
 * Replaces Qt's handling of the typed page list with the report's own, at both ends of the
 * dialog's life. Showing the dialog writes the printer's stored ranges back into the list box;
 * accepting it parses the box, filters the pages, and stores the result on the printer once the
 * base class has finished. Qt's inner widgets are found by object name, and where a needed one is
 * missing the base behaviour applies.
 */
#include "ReportPrintDialog.h"

#include "Errors.h"

#include "ErrorBox.h"

#include "PagePrinting.h"
#include "ReportTexts.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>

#include <algorithm>

namespace filbrac::report {

namespace {

// The page-set choice of Qt's dialog, in the order of its list.
enum PageSet { AllPages, OddPages, EvenPages };

// Wraps the message in an Error, the form showError() takes, then selects the whole list so that
// typing replaces it.
void refuse(const QString& message, QLineEdit* list)
{
    filbrac::widgets::showError(std::make_exception_ptr(filbrac::data::Error(message.toStdString())));
    list->setFocus(Qt::OtherFocusReason);
    list->selectAll();
}

} // namespace

ReportPrintDialog::ReportPrintDialog(QPrinter* printer, int pageCount, QWidget* parent)
    : QPrintDialog(printer, parent), m_pageCount(pageCount)
{
    setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
               | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize
               | QAbstractPrintDialog::PrintCurrentPage);
    setMinMax(1, pageCount);
    // The lookup gives null when Qt's dialog has no widget of that name; the box then simply goes
    // without its hints.
    if (auto* list = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"))) {
        list->setToolTip(reportTexts().pageListHelp);
        list->setPlaceholderText(QStringLiteral("1;3;5-12"));
    }
}

void ReportPrintDialog::setVisible(bool visible)
{
    // The base class goes first, so the restored text is written last and is what stands in the
    // box.
    QPrintDialog::setVisible(visible);
    auto* byList = findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    auto* list = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    const QList<QPageRanges::Range> ranges = printer()->pageRanges().toRangeList();
    // A single range needs no help here, since Qt's from-to form can show it; only two or more are
    // written back.
    if (!visible || !byList || !list || !byList->isEnabled() || printer()->printRange() != QPrinter::PageRange
        || ranges.size() < 2)
        return;
    QStringList items;
    // Ranges 1-1, 3-3 and 5-12 become "1;3;5-12", which parsePageList() reads back on accept.
    for (const QPageRanges::Range& range : ranges)
        items << (range.from == range.to ? QString::number(range.from) : QStringLiteral("%1-%2").arg(range.from).arg(range.to));
    list->setText(items.join(u';'));
    byList->setChecked(true);
}

void ReportPrintDialog::accept()
{
    auto* byList = findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
    auto* list = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
    auto* all = findChild<QRadioButton*>(QStringLiteral("printAll"));
    auto* pageSet = findChild<QComboBox*>(QStringLiteral("pageSetCombo"));
    // Any choice other than the typed list is left wholly to Qt.
    if (!byList || !list || !all || !byList->isChecked() || !byList->isEnabled()) {
        QPrintDialog::accept();
        return;
    }

    const QString text = list->text();
    const std::optional<QPageRanges> asked = parsePageList(text);
    // No value means the text is malformed; a well-formed list that matches no page is caught
    // further down with its own message.
    if (!asked) {
        refuse(reportTexts().badPageList.arg(text), list);
        return;
    }
    // Odd or even pages are those of the report, not the n-th sheet sent.
    const int set = pageSet && pageSet->isEnabled() ? pageSet->currentIndex() : AllPages;
    QPageRanges chosen;
    // For "1;3;5-12" on an 8-page report, the last range stops at 8: odd pages give 1, 3, 5 and 7,
    // even ones 6 and 8. A page named twice is kept once, as QPageRanges merges overlaps.
    for (const QPageRanges::Range& range : asked->toRangeList())
        for (int page = range.from; page <= std::min(range.to, m_pageCount); ++page)
            if (set == AllPages || (page % 2 == 1) == (set == OddPages))
                chosen.addPage(page);
    if (chosen.isEmpty()) {
        refuse(reportTexts().noPageInList.arg(text).arg(m_pageCount), list);
        return;
    }

    // Qt's own reading of the list refuses every list and would leave the
    // choice to CUPS, so the dialog closes as for all pages and the list is
    // put on the printer afterwards.
    all->setChecked(true);
    // The odd or even choice is already applied in `chosen`, so it must not reach the printer a
    // second time.
    if (pageSet)
        pageSet->setCurrentIndex(AllPages);
    QPrintDialog::accept();
    // setVisible() tests this mode as well as the ranges, so both must be set for the list to come
    // back in the next dialog.
    printer()->setPrintRange(QPrinter::PageRange);
    printer()->setPageRanges(chosen);
}

} // namespace filbrac::report
