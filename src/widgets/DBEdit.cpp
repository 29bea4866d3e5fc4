/*
 * Binds a line edit to one field of a table through m_link. loadText brings the field's text in
 * and clears m_modified; typing first puts the table into editing through startEdit, then sets
 * m_modified; updateData writes the typed text back when the link asks or the box is left. While
 * the link is starting an edit, the reactions to the table skip their reload, which would
 * otherwise wipe the text being typed.
 */
#include "DBEdit.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "ErrorBox.h"
#include "ShownText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <utility>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { onTextEdited(); });
    FieldLink::Hooks hooks;
    hooks.dataSetChanged = [this] { tableChanged(); };
    hooks.dataSetScrolled = [this](int) { tableChanged(); };
    hooks.recordChanged = [this](filbrac::data::TField* changed) { fieldChanged(changed); };
    hooks.editingChanged = [this] { editingChanged(); };
    hooks.activeChanged = [this] { loadText(); };
    hooks.updateData = [this] { updateData(); };
    // Reports text typed but not yet written, leaving both the field and m_modified as they are.
    hooks.typedText = [this](std::vector<filbrac::data::TypedText>& out) {
        if (filbrac::data::TField* typedInto = field(); typedInto && m_modified)
            out.push_back({typedInto, text().toStdString()});
    };
    hooks.focusField = [this](filbrac::data::TField* target) { return focusField(target); };
    hooks.sourceDestroyed = [this] { loadText(); };
    hooks.focusLeft = [this] { leaveBox(); };
    m_link.setHooks(std::move(hooks));
}

TDBEdit::~TDBEdit() = default;

void TDBEdit::setDataSource(filbrac::data::TDataSource* source)
{
    if (!m_link.setSource(source))
        return;
    loadText();
}

void TDBEdit::setDataField(const QString& fieldName)
{
    m_fieldName = fieldName;
    loadText();
}

filbrac::data::TField* TDBEdit::field() const
{
    // Looked up on each call rather than kept, so no field pointer outlives a change of table or
    // name.
    return m_fieldName.isEmpty() ? nullptr : m_link.findField(m_fieldName);
}

// Replaces whatever the box holds, unwritten typing included, so callers that must keep typed text
// test m_modified first.
void TDBEdit::loadText()
{
    QScopedValueRollback loading(m_loading, true);
    const auto* ds = m_link.dataSet();
    const auto* f = field();
    // The limit is set before the text: going from a field of size 10 to one of size 30, the old
    // limit would cut the new text to 10 characters.
    setMaxLength(f && f->Kind() == filbrac::data::FieldKind::String && f->Size() > 0 ? f->Size() : 32767);
    QString text;
    if (f && ds->Active() && ds->RecNo() >= 0)
        text = hasFocus() ? shownEditText(*f, f->value()) : shownDisplayText(*f, f->value());
    setText(text);
    m_modified = false;
}

bool TDBEdit::startEdit()
{
    const filbrac::data::TClientDataSet* ds = m_link.dataSet();
    const filbrac::data::TField* f = field();
    if (!ds || !f || !ds->Active() || f->Calculated())
        return false;
    // An error is shown here and turned into a refusal, so the key handlers need only test the
    // result.
    try {
        return m_link.startEdit();
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

void TDBEdit::onTextEdited()
{
    if (m_loading)
        return;
    // Catches edits that do not come through keyPressEvent, such as a paste from the context menu.
    // Later changes skip this until the text is loaded or written again.
    if (!m_modified)
        startEdit();
    m_modified = true;
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Esc restores the field's text but does not cancel the table's editing, and the key goes no
    // further.
    if (e->key() == Qt::Key_Escape) {
        guarded([this] {
            loadText();
            selectAll();
        });
        return;
    }
    const QString text = e->text();
    if (!mods && !text.isEmpty() && text.front().isPrint()) {
        const filbrac::data::TField* f = field();
        const auto ucs4 = text.toUcs4();
        // Tested before startEdit, so a refused character does not put the table into editing.
        if (f && !ucs4.isEmpty() && !f->isValidChar(char32_t(ucs4.front()))) {
            QApplication::beep();
            return;
        }
        if (!startEdit())
            return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    // These keys alter the text without typing a printable character; cursor keys pass on without
    // starting an edit.
    const bool changes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete
        || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if (changes && !startEdit())
        return;
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Text still being composed passes freely; only committed text needs the table in editing.
    if (!e->commitString().isEmpty() && !startEdit())
        return;
    QLineEdit::inputMethodEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
    // Text that leaveBox could not write is still marked modified and must survive the focus
    // coming back.
    if (!m_modified)
        loadText();   // the edit text, before the base class selects it
    QLineEdit::focusInEvent(e);
}

void TDBEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
}

void TDBEdit::leaveBox()
{
    // Writes first, then reloads to switch to the display text. If the write throws, the focus
    // returns with the typed text selected for correction.
    try {
        updateData();
        loadText();
    } catch (...) {
        showError(std::current_exception());
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

// --- the link's reactions ----------------------------------------------------------

void TDBEdit::tableChanged()
{
    if (!m_link.startingEdit())
        loadText();
}

void TDBEdit::fieldChanged(filbrac::data::TField* changed)
{
    // A null field stands for a change to the whole record.
    if (!m_link.startingEdit() && (!changed || changed == field()))
        loadText();
}

void TDBEdit::editingChanged()
{
    const auto* ds = m_link.dataSet();
    if (!m_link.startingEdit() && ds && ds->State() == DataSetState::dsBrowse)
        loadText();
}

void TDBEdit::updateData()
{
    if (!m_modified)
        return;
    if (filbrac::data::TField* f = field())
        f->setTypedText(text().toStdString());
    // Not reached when setTypedText throws, so the text stays marked as unwritten.
    m_modified = false;
}

bool TDBEdit::focusField(filbrac::data::TField* target)
{
    // The null test comes first because an unbound box has a null field too, and the two would
    // compare equal.
    if (!target || target != field() || !isVisible() || !isEnabled())
        return false;
    setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace filbrac::widgets
