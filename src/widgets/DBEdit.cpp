#include "DBEdit.h"

#include "ClientDataSet.h"
#include "DataSource.h"
#include "Field.h"

#include "ErrorBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, [this] { onTextEdited(); });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == this && now && now != this && now->window() == window())
            leaveBox();
    });
}

TDBEdit::~TDBEdit()
{
    // ~QWidget gives the focus away and Qt tells of it before it drops this
    // box's connections, when the box is no more than a QWidget.
    disconnect(m_focusWatch);
    filbrac::data::relink(this, m_source, nullptr);
}

void TDBEdit::setDataSource(filbrac::data::TDataSource* source)
{
    if (!filbrac::data::relink(this, m_source, source))
        return;
    loadText();
}

void TDBEdit::setDataField(const QString& fieldName)
{
    m_fieldName = fieldName;
    loadText();
}

filbrac::data::TClientDataSet* TDBEdit::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

filbrac::data::TField* TDBEdit::field() const
{
    const auto* ds = dataSet();
    return ds && !m_fieldName.isEmpty() ? ds->FindField(m_fieldName.toStdString()) : nullptr;
}

void TDBEdit::loadText()
{
    QScopedValueRollback loading(m_loading, true);
    const auto* ds = dataSet();
    const auto* f = field();
    setMaxLength(f && f->Kind() == filbrac::data::FieldKind::String && f->Size() > 0 ? f->Size() : 32767);
    QString text;
    if (f && ds->Active() && ds->RecNo() >= 0)
        text = QString::fromStdString(hasFocus() ? f->EditText() : f->DisplayText());
    setText(text);
    m_modified = false;
}

bool TDBEdit::startEdit()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    const filbrac::data::TField* f = field();
    if (!ds || !f || !ds->Active() || f->Calculated())
        return false;
    if (ds->State() == DataSetState::dsEdit || ds->State() == DataSetState::dsInsert)
        return true;
    try {
        QScopedValueRollback starting(m_startingEdit, true);
        ds->Edit();
        return true;
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

void TDBEdit::onTextEdited()
{
    if (m_loading)
        return;
    if (!m_modified)
        startEdit();
    m_modified = true;
}

void TDBEdit::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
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
        if (f && !ucs4.isEmpty() && !f->isValidChar(char32_t(ucs4.front()))) {
            QApplication::beep();
            return;
        }
        if (!startEdit())
            return;
        QLineEdit::keyPressEvent(e);
        return;
    }
    const bool changes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete
        || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
    if (changes && !startEdit())
        return;
    QLineEdit::keyPressEvent(e);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* e)
{
    if (!e->commitString().isEmpty() && !startEdit())
        return;
    QLineEdit::inputMethodEvent(e);
}

void TDBEdit::focusInEvent(QFocusEvent* e)
{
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
    try {
        updateData();
        loadText();
    } catch (...) {
        showError(std::current_exception());
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

// --- DataLink -------------------------------------------------------------------

void TDBEdit::dataSetChanged()
{
    if (!m_startingEdit)
        loadText();
}

void TDBEdit::dataSetScrolled(int)
{
    if (!m_startingEdit)
        loadText();
}

void TDBEdit::recordChanged(filbrac::data::TField* changed)
{
    if (!m_startingEdit && (!changed || changed == field()))
        loadText();
}

void TDBEdit::editingChanged()
{
    const auto* ds = dataSet();
    if (!m_startingEdit && ds && ds->State() == DataSetState::dsBrowse)
        loadText();
}

void TDBEdit::activeChanged()
{
    loadText();
}

void TDBEdit::updateData()
{
    if (!m_modified)
        return;
    if (filbrac::data::TField* f = field())
        f->setAsString(text().toStdString());
    m_modified = false;
}

void TDBEdit::dataSourceDestroyed()
{
    m_source = nullptr;
    loadText();
}

void TDBEdit::focusControl(filbrac::data::TField* target, bool& handled)
{
    if (handled || !target || target != field() || !isVisible() || !isEnabled())
        return;
    setFocus(Qt::OtherFocusReason);
    handled = true;
}

} // namespace filbrac::widgets
