#include "DBGrid.h"

#include "ClientDataSet.h"
#include "DataSource.h"
#include "Field.h"

#include "DataSetModel.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

namespace {

Qt::Alignment toQt(filbrac::data::Alignment a)
{
    switch (a) {
    case filbrac::data::Alignment::Right: return Qt::AlignRight;
    case filbrac::data::Alignment::Center: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

// The grid scrolls to a moving cursor at most this often: about one display frame.
constexpr int followIntervalMs = 16;

char32_t firstCodePoint(const QString& text)
{
    const auto ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : char32_t(ucs4.front());
}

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

// The in-place editor: a line edit over the current cell that hands the
// grid's navigation keys to the grid.
class GridEditor : public QLineEdit {
public:
    explicit GridEditor(TDBGrid* grid) : QLineEdit(grid->viewport()), m_grid(grid)
    {
        setFrame(false);
        hide();
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (m_grid->options() & dgTabs)) {
                guarded([&] { m_grid->handleKey(k, true); });
                return true;
            }
        }
        return QLineEdit::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        bool handled = true;
        guarded([&] { handled = m_grid->handleKey(e, true); });
        if (!handled)
            QLineEdit::keyPressEvent(e);
    }

private:
    TDBGrid* m_grid;
};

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

    m_editor = new GridEditor(this);
    connect(m_editor, &QLineEdit::textEdited, this, [this] {
        if (m_editorModified)
            return;
        guarded([this] { startEdit(); });
        m_editorModified = true;
    });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { positionEditor(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { positionEditor(); });
    m_followTimer.setSingleShot(true);
    m_followTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_followTimer, &QTimer::timeout, this, [this] { followCurrent(); });

    applyOptions();
    changeEvent(nullptr);
}

TDBGrid::~TDBGrid()
{
    // ~QWidget gives the focus away and Qt tells of it before it drops this
    // grid's connections, when the grid is no more than a QWidget.
    disconnect(m_focusWatch);
    filbrac::data::relink(this, m_source, nullptr);
}

// --- configuration -------------------------------------------------------

void TDBGrid::setDataSource(filbrac::data::TDataSource* source)
{
    if (source == m_source)
        return;
    closeEditor();
    filbrac::data::relink(this, m_source, source);
    rebuildColumns();
}

filbrac::data::TClientDataSet* TDBGrid::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

void TDBGrid::setOptions(TGridOptions options)
{
    m_options = options;
    if (!(m_options & dgEditing))
        closeEditor();
    applyOptions();
    applyColumnWidths();
}

void TDBGrid::setColumns(const QList<TColumn>& columns)
{
    closeEditor();
    m_columns = columns;
    rebuildColumns();
}

void TDBGrid::setBorder(bool visible)
{
    m_border = visible;
    setFrameShape(visible ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TDBGrid::rebuildColumns()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    std::vector<DataSetModel::Column> columns;
    auto columnFor = [](filbrac::data::TField* field, const TColumn& setting) {
        DataSetModel::Column c;
        c.field = field;
        c.title = !setting.titleCaption.isEmpty() ? setting.titleCaption
                  : field                      ? QString::fromStdString(field->FieldName())
                                               : setting.fieldName;
        c.titleAlignment = setting.titleAlignment;
        c.titleFont = setting.titleFont;
        c.titleColor = setting.titleColor;
        c.alignment = setting.alignment ? *setting.alignment
                      : field        ? toQt(field->DefaultAlignment())
                                     : Qt::AlignLeft;
        c.font = setting.font;
        c.color = setting.color;
        return c;
    };
    if (ds) {
        if (m_columns.isEmpty()) {
            for (filbrac::data::TField* field : ds->Fields())
                columns.push_back(columnFor(field, TColumn{}));
        } else {
            for (const TColumn& setting : m_columns)
                columns.push_back(columnFor(ds->FindField(setting.fieldName.toStdString()), setting));
        }
    }
    m_model->setSource(ds, std::move(columns));
    if (m_col >= m_model->columnCount())
        m_col = 0;
    applyColumnWidths();
    syncCurrent();
}

void TDBGrid::applyOptions()
{
    QHeaderView* titles = horizontalHeader();
    titles->setVisible(m_options & dgTitles);
    const bool resize = m_options & dgColumnResize;
    titles->setSectionResizeMode(resize ? QHeaderView::Interactive : QHeaderView::Fixed);
    titles->setSectionsMovable(resize);
    titles->setSectionsClickable(m_options & dgTitleClick);
    const bool hot = m_options & dgTitleHotTrack;
    titles->setMouseTracking(hot);
    titles->viewport()->setAttribute(Qt::WA_Hover, hot);
    verticalHeader()->setVisible(m_options & dgIndicator);
    m_model->setMarkerShown(m_options & dgIndicator);
    viewport()->update();
}

int TDBGrid::defaultColumnWidth(int column) const
{
    int width = 10 * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
    const auto& columns = m_model->modelColumns();
    if ((m_options & dgTitles) && column >= 0 && column < int(columns.size())) {
        const auto& c = columns[std::size_t(column)];
        const QFontMetrics titleMetrics(c.titleFont ? *c.titleFont : font());
        width = std::max(width, titleMetrics.horizontalAdvance(c.title) + 4);
    }
    return width;
}

void TDBGrid::applyColumnWidths()
{
    const int count = m_model->columnCount();
    for (int i = 0; i < count; ++i) {
        const int set = i < m_columns.size() ? m_columns[i].width : -1;
        horizontalHeader()->resizeSection(i, set >= 0 ? set : defaultColumnWidth(i));
    }
    positionEditor();
}

void TDBGrid::changeEvent(QEvent* e)
{
    if (e)
        QTableView::changeEvent(e);
    if (!e || e->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        verticalHeader()->setFixedWidth(fontMetrics().height());
        if (e)
            applyColumnWidths();
    }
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

// --- the in-place editor -------------------------------------------------------

bool TDBGrid::editorMode() const { return m_editorOpen; }
QString TDBGrid::editorText() const { return m_editor->text(); }
QLineEdit* TDBGrid::inplaceEditor() const { return m_editor; }

bool TDBGrid::isEditable(int column) const
{
    const auto& columns = m_model->modelColumns();
    if (!(m_options & dgEditing) || column < 0 || column >= int(columns.size()))
        return false;
    const filbrac::data::TField* field = columns[std::size_t(column)].field;
    return field && !field->Calculated();
}

bool TDBGrid::tableEditing() const
{
    const auto* ds = dataSet();
    return ds && (ds->State() == DataSetState::dsEdit || ds->State() == DataSetState::dsInsert);
}

bool TDBGrid::rowUntouched() const
{
    return !dataSet()->Modified() && !(m_editorOpen && m_editorModified);
}

void TDBGrid::startEdit()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || tableEditing())
        return;
    QScopedValueRollback keep(m_startingEdit, true);
    ds->Edit();
}

void TDBGrid::openEditor(const QString& text, bool modified)
{
    const filbrac::data::TField* field = selectedField();
    const auto& column = m_model->modelColumns()[std::size_t(m_col)];
    m_editorOpen = true;
    m_editorModified = modified;
    m_editor->setMaxLength(field && field->Kind() == filbrac::data::FieldKind::String && field->Size() > 0
                               ? field->Size()
                               : 32767);
    m_editor->setFont(column.font ? *column.font : font());
    m_editor->setAlignment(column.alignment | Qt::AlignVCenter);
    m_editor->setText(text);
    positionEditor();
    m_editor->show();
    m_editor->setFocus();
    if (modified)
        m_editor->end(false);
    else
        m_editor->selectAll();
}

void TDBGrid::closeEditor()
{
    if (!m_editor)
        return;
    const bool hadFocus = m_editor->hasFocus();
    m_editorOpen = false;
    m_editorModified = false;
    if (hadFocus)
        setFocus();   // before hiding, so the focus stays inside the grid
    m_editor->hide();
}

void TDBGrid::positionEditor()
{
    if (!m_editorOpen)
        return;
    const int row = m_model->currentRow();
    if (row < 0) {
        m_editor->setGeometry(QRect());
        return;
    }
    m_editor->setGeometry(visualRect(m_model->index(row, m_col)));
}

void TDBGrid::writeEditor()
{
    if (!m_editorOpen || !m_editorModified)
        return;
    if (filbrac::data::TField* field = selectedField())
        field->setAsString(m_editor->text().toStdString());
    m_editorModified = false;
}

static QString fieldEditText(const filbrac::data::TClientDataSet* ds, const filbrac::data::TField* field)
{
    if (!ds || !field || !ds->Active() || ds->RecNo() < 0)
        return QString();
    return QString::fromStdString(field->EditText());
}

void TDBGrid::typeChar(const QString& text)
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !ds->Active() || !isEditable(m_col))
        return;
    if (!text.isEmpty() && !selectedField()->isValidChar(firstCodePoint(text))) {
        QApplication::beep();
        return;
    }
    startEdit();
    openEditor(text, true);
}

bool TDBGrid::editField(filbrac::data::TField* field)
{
    const int column = m_model->columnOf(field);
    if (!isVisible() || !isEnabled() || !isEditable(column))
        return false;
    writeEditor();
    closeEditor();
    setFocus();
    m_col = column;
    syncCurrent();
    openEditor(fieldEditText(dataSet(), field), false);
    return true;
}

// --- navigation --------------------------------------------------------------------

int TDBGrid::pageRows() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void TDBGrid::moveRows(int distance)
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (ds && ds->Active())
        ds->MoveBy(distance);
}

void TDBGrid::nextRow()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return;
    const int last = ds->displayRowCount() - 1;
    const int current = ds->RecNo();
    if (ds->State() == DataSetState::dsInsert && rowUntouched()) {
        if (current >= last)
            return;   // an untouched new last row stays as it is
        closeEditor();
        ds->Cancel();
        return;
    }
    if (current >= last) {
        if (m_options & dgEditing)
            ds->Append();
        return;
    }
    ds->MoveBy(1);
}

void TDBGrid::priorRow()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return;
    const int last = ds->displayRowCount() - 1;
    if (ds->State() == DataSetState::dsInsert && rowUntouched() && ds->RecNo() == last) {
        closeEditor();
        ds->Cancel();
        return;
    }
    ds->MoveBy(-1);
}

void TDBGrid::setColumnInRow(int column)
{
    if (column == m_col)
        return;
    writeEditor();
    closeEditor();
    m_col = column;
    syncCurrent();
}

void TDBGrid::moveColumn(bool forward)
{
    QHeaderView* titles = horizontalHeader();
    const int count = m_model->columnCount();
    if (count == 0)
        return;
    const int visual = titles->visualIndex(m_col);
    if (forward) {
        if (visual + 1 < count) {
            setColumnInRow(titles->logicalIndex(visual + 1));
            return;
        }
        nextRow();
        setSelectedIndex(titles->logicalIndex(0));
    } else {
        if (visual > 0) {
            setColumnInRow(titles->logicalIndex(visual - 1));
            return;
        }
        const filbrac::data::TClientDataSet* ds = dataSet();
        if (!ds || !ds->Active() || ds->RecNo() <= 0)
            return;
        priorRow();
        setSelectedIndex(titles->logicalIndex(count - 1));
    }
}

void TDBGrid::deleteRow()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->displayRowCount() == 0)
        return;
    if ((m_options & dgConfirmDelete) && !confirmDelete())
        return;
    closeEditor();
    ds->Delete();
}

void TDBGrid::cancelKey()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (m_editorOpen && m_editorModified) {
        m_editor->setText(fieldEditText(ds, selectedField()));
        m_editorModified = false;
        m_editor->selectAll();
        return;
    }
    closeEditor();
    if (ds && ds->Active())
        ds->Cancel();
}

void TDBGrid::clickCell(const QModelIndex& index)
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!index.isValid() || !ds || !ds->Active())
        return;
    if (index.row() != ds->RecNo())
        ds->setRecNo(index.row());
    setColumnInRow(index.column());
    syncCurrent();
}

bool TDBGrid::handleKey(QKeyEvent* e, bool fromEditor)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    filbrac::data::TClientDataSet* ds = dataSet();
    switch (e->key()) {
    case Qt::Key_Up:
        priorRow();
        return true;
    case Qt::Key_Down:
        nextRow();
        return true;
    case Qt::Key_PageUp:
        moveRows(-pageRows());
        return true;
    case Qt::Key_PageDown:
        moveRows(pageRows());
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const bool forward = e->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
        // Ctrl+Tab leaves the grid whatever Tab does inside it, so that a
        // keyboard can always get out (the convention of Qt's editors).
        if (ctrl) {
            focusOutOfGrid(forward);
            return true;
        }
        if (!(m_options & dgTabs))
            return false;
        moveColumn(forward);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_editorOpen) {
            writeEditor();
            closeEditor();
        }
        return true;
    case Qt::Key_Escape:
        cancelKey();
        return true;
    case Qt::Key_F2:
        if (!m_editorOpen && ds && ds->Active() && isEditable(m_col) && m_model->currentRow() >= 0)
            openEditor(fieldEditText(ds, selectedField()), false);
        return true;
    case Qt::Key_Delete:
        if (ctrl) {
            deleteRow();
            return true;
        }
        break;
    case Qt::Key_Insert:
        if (!fromEditor && mods == 0) {
            if ((m_options & dgEditing) && ds && ds->Active())
                ds->Insert();
            return true;
        }
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (fromEditor)
            return false;
        if (ctrl) {
            if (ds && ds->Active() && ds->displayRowCount() > 0)
                ds->setRecNo(e->key() == Qt::Key_Home ? 0 : ds->displayRowCount() - 1);
        } else if (m_model->columnCount() > 0) {
            const int visual = e->key() == Qt::Key_Home ? 0 : m_model->columnCount() - 1;
            setColumnInRow(horizontalHeader()->logicalIndex(visual));
        }
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (fromEditor)
            return false;
        const int visual = horizontalHeader()->visualIndex(m_col) + (e->key() == Qt::Key_Left ? -1 : 1);
        if (visual >= 0 && visual < m_model->columnCount())
            setColumnInRow(horizontalHeader()->logicalIndex(visual));
        return true;
    }
    default:
        break;
    }

    if (ctrl || (mods & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const bool backspace = e->key() == Qt::Key_Backspace;
    const QString text = e->text();
    const bool printable = !text.isEmpty() && text.front().isPrint();
    if (!backspace && !printable && !(fromEditor && e->key() == Qt::Key_Delete))
        return false;

    if (!fromEditor) {
        typeChar(backspace ? QString() : text);
        return true;
    }
    // A key typed into the open editor.
    if (printable && !selectedField()->isValidChar(firstCodePoint(text))) {
        QApplication::beep();
        return true;
    }
    if (!m_editorModified)
        startEdit();
    return false;
}

// --- events ---------------------------------------------------------------------------

bool TDBGrid::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (m_options & dgTabs)) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            guarded([&] { handleKey(k, false); });
            return true;
        }
    }
    return QTableView::event(e);
}

void TDBGrid::keyPressEvent(QKeyEvent* e)
{
    bool handled = true;
    guarded([&] { handled = handleKey(e, false); });
    if (!handled)
        e->ignore();
}

void TDBGrid::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(e->position().toPoint());
        guarded([&] { clickCell(index); });
    }
    e->accept();
}

// Dragging, releasing and double clicks must not move the view's own cursor.
void TDBGrid::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void TDBGrid::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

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

void TDBGrid::focusOutOfGrid(bool forward)
{
    // The window's focus chain taken from the grid itself, whatever part of it
    // (the grid, its open editor) has the focus; leaving runs onFocusChanged.
    QWidget* w = this;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == this)
            return;   // nothing else takes the focus
        if (isAncestorOf(w) || w->window() != window() || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window()) && w->isEnabled())
            break;
    }
    w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void TDBGrid::onFocusChanged(QWidget* old, QWidget* now)
{
    auto inside = [this](const QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (!inside(old) || inside(now) || !now || now->window() != window())
        return;   // not a move to another control of this window
    leaveGrid();
}

void TDBGrid::leaveGrid()
{
    if (m_inLeave)
        return;
    QScopedValueRollback busy(m_inLeave, true);
    try {
        filbrac::data::TClientDataSet* ds = dataSet();
        if (!ds || !ds->Active()) {
            closeEditor();
            return;
        }
        if ((m_options & dgCancelOnExit) && ds->State() == DataSetState::dsInsert && rowUntouched()) {
            closeEditor();
            ds->Cancel();
            return;
        }
        writeEditor();
        closeEditor();
    } catch (...) {
        showError(std::current_exception());
        if (m_editorOpen) {
            m_editor->setFocus(Qt::OtherFocusReason);
            m_editor->selectAll();
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

// --- DataLink ----------------------------------------------------------------------------

void TDBGrid::dataSetChanged()
{
    if (m_model->dataSet() != dataSet())
        rebuildColumns();
    if (!m_startingEdit)
        closeEditor();
    m_model->refreshRows();
    syncCurrent();
}

void TDBGrid::dataSetScrolled(int)
{
    if (!m_startingEdit)
        closeEditor();
    m_model->refreshMarker();
    // Only the rows the cursor left and reached change their looks.
    updateRow(m_shownRow);
    syncCurrent(true);
    updateRow(m_shownRow);
}

void TDBGrid::recordChanged(filbrac::data::TField* field)
{
    m_model->refreshRow(m_model->currentRow());
    if (m_editorOpen && !m_editorModified && (!field || field == selectedField()))
        m_editor->setText(fieldEditText(dataSet(), selectedField()));
}

void TDBGrid::editingChanged()
{
    m_model->refreshMarker();
    m_model->refreshRow(m_model->currentRow());
}

void TDBGrid::activeChanged()
{
    closeEditor();
    if (m_model->dataSet() != dataSet())
        rebuildColumns();
    m_model->refreshRows();
    syncCurrent();
}

void TDBGrid::updateData()
{
    writeEditor();
}

void TDBGrid::focusControl(filbrac::data::TField* field, bool& handled)
{
    if (!handled && editField(field))
        handled = true;
}

void TDBGrid::dataSourceDestroyed()
{
    m_source = nullptr;
    closeEditor();
    rebuildColumns();
}

} // namespace filbrac::widgets
