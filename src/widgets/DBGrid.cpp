#include "DBGrid.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "DataSetModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

// The grid's parts live by job: DBGridColumns.cpp (columns and their looks),
// DBGridKeys.cpp (keys, mouse and navigation with the cell editor) and
// DBGridLink.cpp (what the grid does when its table reports); this file
// builds the grid and keeps its current cell.
namespace filbrac::widgets {

namespace {

// The grid scrolls to a moving cursor at most this often: about one display frame.
constexpr int followIntervalMs = 16;

// Paints the cell, then the column and row lines the options ask for.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const auto options = m_grid->options();
        if (!(options & (dgColLines | dgRowLines)))
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        const QRect r = option.rect;
        if (options & dgColLines)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (options & dgRowLines)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

private:
    TDBGrid* m_grid;
};

} // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent)
{
    m_model = new DataSetModel(this);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    // The headers heed the cell selection only to highlight their sections,
    // which the grid never does; heeding it repainted a title on every row
    // move. The indicator's marker is refreshed through the model instead.
    QObject::disconnect(selectionModel(), nullptr, horizontalHeader(), nullptr);
    QObject::disconnect(selectionModel(), nullptr, verticalHeader(), nullptr);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    // A text wider than its cell is cut at the cell's edge, never shortened with an ellipsis.
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setHighlightSections(false);
    createEditor();
    setUpLink();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { positionEditor(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { positionEditor(); });
    m_followTimer.setSingleShot(true);
    m_followTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_followTimer, &QTimer::timeout, this, [this] { followCurrent(); });

    applyOptions();
    changeEvent(nullptr);
}

TDBGrid::~TDBGrid() = default;

// --- configuration -------------------------------------------------------

void TDBGrid::setDataSource(filbrac::data::TDataSource* source)
{
    if (source == m_link.source())
        return;
    closeEditor();
    m_link.setSource(source);
    rebuildColumns();
}

filbrac::data::TClientDataSet* TDBGrid::dataSet() const
{
    return m_link.dataSet();
}

void TDBGrid::setOptions(TGridOptions options)
{
    m_options = options;
    if (!(m_options & dgEditing))
        closeEditor();
    applyOptions();
    applyColumnWidths();
}

void TDBGrid::setBorder(bool visible)
{
    m_border = visible;
    setFrameShape(visible ? QFrame::StyledPanel : QFrame::NoFrame);
}

// --- current cell ------------------------------------------------------------

void TDBGrid::setSelectedIndex(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    if (column != m_col)
        closeEditor();
    m_col = column;
    syncCurrent();
}

filbrac::data::TField* TDBGrid::selectedField() const
{
    const auto& columns = m_model->modelColumns();
    return m_col >= 0 && m_col < int(columns.size()) ? columns[std::size_t(m_col)].field : nullptr;
}

bool TDBGrid::setSelectedField(filbrac::data::TField* field)
{
    const int column = m_model->columnOf(field);
    if (column < 0)
        return false;
    setSelectedIndex(column);
    return true;
}

void TDBGrid::syncCurrent(bool coalesce)
{
    const int row = m_model->currentRow();
    m_shownRow = row;
    if (row < 0 || m_model->columnCount() == 0) {
        m_followTimer.stop();
        selectionModel()->clear();
        positionEditor();
        return;
    }
    const QModelIndex index = m_model->index(row, m_col);
    // The view's own scroll on a current-cell change would run once per row
    // while the table walks; the grid scrolls itself below. Hidden, the view
    // only notes to scroll when shown, which it must still do.
    const bool autoScroll = hasAutoScroll();
    if (isVisible())
        setAutoScroll(false);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    setAutoScroll(autoScroll);
    if (coalesce && (m_followTimer.isActive() || (m_lastFollow.isValid() && m_lastFollow.elapsed() < followIntervalMs))) {
        if (!m_followTimer.isActive())
            m_followTimer.start(int(std::max<qint64>(0, followIntervalMs - m_lastFollow.elapsed())));
        positionEditor();
        return;
    }
    followCurrent();
}

void TDBGrid::followCurrent()
{
    m_followTimer.stop();
    m_lastFollow.start();
    const int row = m_model->currentRow();
    if (row >= 0 && m_model->columnCount() > 0)
        scrollTo(m_model->index(row, m_col));
    positionEditor();
}

void TDBGrid::updateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int top = rowViewportPosition(row);
    const int height = rowHeight(row);
    if (top + height < 0 || top > viewport()->height())
        return;
    viewport()->update(QRect(0, top, viewport()->width(), height));
}

// --- view events -------------------------------------------------------------------

void TDBGrid::focusInEvent(QFocusEvent* e)
{
    // Skip the item view's own handling: it would pick a current cell itself.
    QWidget::focusInEvent(e);
    viewport()->update();
}

void TDBGrid::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    viewport()->update();
}

void TDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    positionEditor();
}

void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    positionEditor();
}

void TDBGrid::resizeEvent(QResizeEvent* e)
{
    QTableView::resizeEvent(e);
    positionEditor();
}

} // namespace filbrac::widgets
