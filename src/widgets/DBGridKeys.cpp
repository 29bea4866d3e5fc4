/*
 * Handles keyboard, mouse and focus for the grid, together with its in-place editor. Keys reach
 * handleKey from the grid and from GridEditor alike; its result says whether the key is used up or
 * still belongs to the line edit or the parent. Typed text stays in the editor, marked by
 * m_editorModified, until writeEditor passes it to the field. closeEditor discards it, so code
 * that wants to keep the text calls writeEditor first. Row moves go through the data set, and
 * column moves follow the visual order of the headers.
 */
#include "DBGrid.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "DataSetModel.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "ShownText.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

namespace {

// Works on whole code points, so a character stored as a surrogate pair is checked as one. Empty
// text gives 0.
char32_t firstCodePoint(const QString& text)
{
    const auto ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? 0 : char32_t(ucs4.front());
}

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
    // Qt uses Tab for focus changes before keyPressEvent is called, so it has to be caught here.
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
        // Starts as true so that a handleKey call that ends without a result does not let the line
        // edit act on the key.
        bool handled = true;
        guarded([&] { handled = m_grid->handleKey(e, true); });
        if (!handled)
            QLineEdit::keyPressEvent(e);
    }

private:
    TDBGrid* m_grid;
};

void TDBGrid::createEditor()
{
    m_editor = new GridEditor(this);
    // textEdited is sent for the user's changes but not for setText, so filling the editor never
    // starts an edit. It also covers pasting and cutting, which handleKey passes on without
    // starting one.
    connect(m_editor, &QLineEdit::textEdited, this, [this] {
        if (m_editorModified)
            return;
        guarded([this] { m_link.startEdit(); });
        m_editorModified = true;
    });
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

// The caller must have checked that dataSet() is not null. Text waiting in the editor counts as a
// change, although the data set has not received it yet.
bool TDBGrid::rowUntouched() const
{
    return !dataSet()->Modified() && !(m_editorOpen && m_editorModified);
}

// Needs m_col to be a valid model column, which callers establish through isEditable. With
// modified true the text counts as typed by the user and will be written later.
void TDBGrid::openEditor(const QString& text, bool modified)
{
    const filbrac::data::TField* field = selectedField();
    const auto& column = m_model->modelColumns()[std::size_t(m_col)];
    m_editorOpen = true;
    m_editorModified = modified;
    // The limit is set before the text because a line edit cuts its content to it. A string field
    // of size 20 takes 20 characters; other fields get 32767.
    m_editor->setMaxLength(field && field->Kind() == filbrac::data::FieldKind::String && field->Size() > 0
                               ? field->Size()
                               : 32767);
    m_editor->setFont(column.font ? *column.font : font());
    m_editor->setAlignment(column.alignment | Qt::AlignVCenter);
    m_editor->setText(text);
    positionEditor();
    m_editor->show();
    m_editor->setFocus();
    // After a typed character the cursor stands behind it so the next key appends. Otherwise
    // everything is selected and the next key replaces it.
    if (modified)
        m_editor->end(false);
    else
        m_editor->selectAll();
}

void TDBGrid::closeEditor()
{
    // Callers need not know whether createEditor has run yet.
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
    // Without a current row the editor stays open but shrinks to an empty rectangle.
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
    // If setTypedText throws, m_editorModified stays true and a closeEditor call after this one is
    // not reached, so the typed text remains in the editor.
    if (filbrac::data::TField* field = selectedField())
        field->setTypedText(m_editor->text().toStdString());
    m_editorModified = false;
}

QString TDBGrid::editTextOf(const filbrac::data::TField* field) const
{
    const filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !field || !ds->Active() || ds->RecNo() < 0)
        return QString();
    return shownEditText(*field, field->value());
}

// Empty text stands for Backspace: it passes the character check and opens an empty editor, which
// clears the cell once written.
void TDBGrid::typeChar(const QString& text)
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds || !ds->Active() || !isEditable(m_col))
        return;
    if (!text.isEmpty() && !selectedField()->isValidChar(firstCodePoint(text))) {
        QApplication::beep();
        return;
    }
    // The edit starts before the editor opens, so an exception from startEdit leaves no editor
    // behind.
    m_link.startEdit();
    openEditor(text, true);
}

bool TDBGrid::editField(filbrac::data::TField* field)
{
    const int column = m_model->columnOf(field);
    if (!isVisible() || !isEnabled() || !isEditable(column))
        return false;
    // Pending text is written before m_col changes, while the editor still belongs to its old
    // cell.
    writeEditor();
    closeEditor();
    setFocus();
    m_col = column;
    syncCurrent();
    openEditor(editTextOf(field), false);
    return true;
}

// --- navigation --------------------------------------------------------------------

int TDBGrid::pageRows() const
{
    // A viewport of 400 pixels with 20-pixel rows gives 20. The lower bounds avoid a division by
    // zero and keep a page move at one row or more.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void TDBGrid::moveRows(int distance)
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (ds && ds->Active())
        ds->MoveBy(distance);
}

// Moves down, or appends a row when already on the last one and editing is allowed. With five
// rows, RecNo 3 moves to 4, and at 4 a new row is appended.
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
        // Cancelling an untouched inserted row above the end replaces the move, so MoveBy is not
        // called as well.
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

// Going up from an untouched new last row cancels that row instead of moving. An untouched row
// inserted elsewhere takes the ordinary MoveBy path.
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
    // Choosing the same column again leaves an open editor and its text alone.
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
    // m_col is a logical index, while Tab follows what is seen. If the headers show columns 2, 0,
    // 1, then forward from column 0 goes from visual position 1 to 2, which is column 1; the next
    // step wraps to column 2 in the following row.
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
        // Going back from the first cell of the first row stays put, rather than jumping to that
        // row's last column.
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
    // Text in the editor is dropped, not written, since its row is about to go.
    closeEditor();
    ds->Delete();
}

// Works in two stages. With typed text in the editor, Escape puts back the field's text and keeps
// the editor open; the next Escape closes it and cancels the data set's edit.
void TDBGrid::cancelKey()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (m_editorOpen && m_editorModified) {
        m_editor->setText(editTextOf(selectedField()));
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
    // A click within the current row must not set the record again, so an open editor survives a
    // click on its own row and column.
    if (index.row() != ds->RecNo())
        ds->setRecNo(index.row());
    setColumnInRow(index.column());
    // setColumnInRow returns early when the column is unchanged, so the view's cursor is brought
    // into line here.
    syncCurrent();
}

// Returns true when the key is used up. False lets GridEditor pass it to the line edit, or the
// grid ignore it. fromEditor tells which of the two received the key, because the cursor keys,
// Home and End belong to the text while the editor is open.
bool TDBGrid::handleKey(QKeyEvent* e, bool fromEditor)
{
    // Other flags, such as the keypad one, are masked out so that they do not upset the comparison
    // of mods with 0 below.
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
        // Going backwards may arrive as Backtab or as Tab with Shift; both count as not forward.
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
            // If the write throws, the editor stays open with its text.
            writeEditor();
            closeEditor();
        }
        return true;
    case Qt::Key_Escape:
        cancelKey();
        return true;
    case Qt::Key_F2:
        if (!m_editorOpen && ds && ds->Active() && isEditable(m_col) && m_model->currentRow() >= 0)
            openEditor(editTextOf(selectedField()), false);
        return true;
    case Qt::Key_Delete:
        if (ctrl) {
            deleteRow();
            return true;
        }
        // Plain Delete goes on to the text handling below, where it counts as an edit in the
        // editor and is refused in the grid.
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
            // The ends are visual positions, so moved headers are respected.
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
    // Delete passes here only from the editor, where it changes the text although it is not
    // printable.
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
    // The edit begins before the line edit sees the key. Returning false then lets it change its
    // text, and textEdited sets m_editorModified.
    if (!m_editorModified)
        m_link.startEdit();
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
    // An ignored key travels on to the parent widget.
    if (!handled)
        e->ignore();
}

void TDBGrid::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(e->position().toPoint());
        // The base class is not called, so the data set decides where the cursor goes. A click
        // outside the cells gives an invalid index, which clickCell drops.
        guarded([&] { clickCell(index); });
    }
    e->accept();
}

// Dragging, releasing and double clicks must not move the view's own cursor.
void TDBGrid::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void TDBGrid::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }
void TDBGrid::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void TDBGrid::focusOutOfGrid(bool forward)
{
    // The window's focus chain taken from the grid itself, whatever part of it
    // (the grid, its open editor) has the focus; the link then reports the leaving.
    QWidget* w = this;
    // The focus chain is a ring, so the walk either finds a widget or comes back to the grid.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == this)
            return;   // nothing else takes the focus
        // The grid's own children, widgets of other windows and those that hand their focus to a
        // proxy are passed over.
        if (isAncestorOf(w) || w->window() != window() || w->focusProxy())
            continue;
        // StrongFocus contains the TabFocus bit and qualifies, whereas ClickFocus does not.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(window()) && w->isEnabled())
            break;
    }
    w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

} // namespace filbrac::widgets
