/*
 * Lays out consecutive pages in a row on a dark ground and paints them. showPages() and
 * setHighlight() store what to show and schedule a repaint; paintEvent() later reads that state
 * and places each page with pageRect(). showPages() also sizes the widget and names it for screen
 * readers.
 */
#include "PageView.h"

#include "PagePainter.h"
#include "PreparedPages.h"
#include "ReportTexts.h"

#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace filbrac::report {

namespace {

// The pages shown are a picture to a screen reader, named after their numbers.
QAccessibleInterface* pageViewAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("filbrac::report::PageView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    // Null makes Qt go on to its other accessibility factories.
    return nullptr;
}

} // namespace

PageView::PageView(std::shared_ptr<const PreparedPages> pages, QWidget* parent)
    : QWidget(parent), m_pages(std::move(pages))
{
    // A static initialiser, so the factory is registered once however many views are made.
    static const bool installed = (QAccessible::installFactory(pageViewAccessible), true);
    (void)installed;
    // Qt no longer clears the background, so paintEvent() has to cover the whole exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::showPages(int first, int count, double scale)
{
    m_first = first;
    m_count = count;
    m_scale = scale;
    const QSize page = m_pages->designSize;
    const int w = int(std::ceil(page.width() * scale));
    const int h = int(std::ceil(page.height() * scale));
    // Two 794 x 1123 pages at scale 0.5 round up to 397 x 562 each, so the widget is 2 * (397 +
    // 12) + 12 = 830 wide and 562 + 24 = 586 high.
    resize(count * (w + gap) + gap, h + 2 * gap);
    const QString first1 = reportTexts().page + u' ' + QString::number(first + 1);
    setAccessibleName(count > 1 ? first1 + QStringLiteral(" - ") + QString::number(first + count) : first1);
    update();
}

void PageView::setHighlight(int page, int index)
{
    m_highlightPage = page;
    m_highlightIndex = index;
    update();
}

QRectF PageView::pageRect(int slot) const
{
    const QSizeF page = QSizeF(m_pages->designSize) * m_scale;
    // Not rounded, unlike the size in showPages(), which rounds up so that the last page still
    // fits. Slot 1 of 794-pixel pages at scale 0.5 starts at 12 + (397 + 12) = 421.
    return {gap + slot * (page.width() + gap), double(gap), page.width(), page.height()};
}

void PageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    for (int slot = 0; slot < m_count; ++slot) {
        const int page = m_first + slot;
        // The last row can be short: with 5 pages, two shown from index 4, only slot 0 is drawn.
        if (page >= m_pages->pageCount())
            break;
        const QRectF target = pageRect(slot);
        if (!target.adjusted(-2, -2, 2, 2).intersects(event->rect()))
            continue;
        painter.fillRect(target.translated(3, 3), QColor(0, 0, 0, 90));   // a shadow under the sheet
        drawPage(painter, *m_pages, page, target, page == m_highlightPage ? m_highlightIndex : -1);
    }
}

} // namespace filbrac::report
