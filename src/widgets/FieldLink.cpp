/*
 * Ties a widget to a data source by passing the DataLink notifications on to the hooks the widget
 * has set, skipping the empty ones. The table is looked up through m_source at each call, so
 * without a source the field and editing queries answer null or false. Separately from the table,
 * a watch on the application's focus changes drives the focusLeft hook.
 */
#include "FieldLink.h"

#include "ClientDataSet.h"
#include "DataSource.h"

#include <QApplication>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

FieldLink::FieldLink(QWidget* owner) : m_owner(owner) {}

FieldLink::~FieldLink()
{
    // ~QWidget gives the focus away and Qt tells of it before it drops the
    // owner's connections, when the owner is no more than a QWidget.
    QObject::disconnect(m_focusWatch);
    filbrac::data::relink(this, m_source, nullptr);
}

void FieldLink::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
    // Drops the watch of an earlier call, so that one focus move cannot call focusLeft twice.
    QObject::disconnect(m_focusWatch);
    // Connected only when the hook is set, which is why onFocusChanged() calls it without a check.
    if (m_hooks.focusLeft)
        m_focusWatch = QObject::connect(qApp, &QApplication::focusChanged, m_owner,
                                        [this](QWidget* old, QWidget* now) { onFocusChanged(old, now); });
}

bool FieldLink::setSource(filbrac::data::TDataSource* source)
{
    return filbrac::data::relink(this, m_source, source);
}

filbrac::data::TClientDataSet* FieldLink::dataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

filbrac::data::TField* FieldLink::findField(const QString& name) const
{
    const auto* ds = dataSet();
    return ds ? ds->FindField(name.toStdString()) : nullptr;
}

bool FieldLink::tableEditing() const
{
    const auto* ds = dataSet();
    return ds && (ds->State() == DataSetState::dsEdit || ds->State() == DataSetState::dsInsert);
}

bool FieldLink::startEdit()
{
    filbrac::data::TClientDataSet* ds = dataSet();
    if (!ds)
        return false;
    if (tableEditing())
        return true;
    // Set only around Edit(), after the early returns, and put back on leaving the scope even when
    // Edit() throws.
    QScopedValueRollback starting(m_startingEdit, true);
    ds->Edit();
    return true;
}

void FieldLink::onFocusChanged(QWidget* old, QWidget* now)
{
    auto inside = [this](const QWidget* w) { return w && (w == m_owner || m_owner->isAncestorOf(w)); };
    // A move between the owner and its own child does not count, nor does one to another window or
    // to no widget at all, as when the application loses the focus.
    if (!inside(old) || inside(now) || !now || now->window() != m_owner->window())
        return;   // not a move to another control of this window
    m_hooks.focusLeft();
}

void FieldLink::dataSetChanged()
{
    if (m_hooks.dataSetChanged)
        m_hooks.dataSetChanged();
}

void FieldLink::dataSetScrolled(int distance)
{
    if (m_hooks.dataSetScrolled)
        m_hooks.dataSetScrolled(distance);
}

void FieldLink::recordChanged(filbrac::data::TField* field)
{
    if (m_hooks.recordChanged)
        m_hooks.recordChanged(field);
}

void FieldLink::editingChanged()
{
    if (m_hooks.editingChanged)
        m_hooks.editingChanged();
}

void FieldLink::activeChanged()
{
    if (m_hooks.activeChanged)
        m_hooks.activeChanged();
}

void FieldLink::updateData()
{
    if (m_hooks.updateData)
        m_hooks.updateData();
}

void FieldLink::typedText(std::vector<filbrac::data::TypedText>& out)
{
    if (m_hooks.typedText)
        m_hooks.typedText(out);
}

void FieldLink::focusControl(filbrac::data::TField* field, bool& handled)
{
    // Once handled is true the hook is not asked; a hook that declines leaves handled as it was.
    if (!handled && m_hooks.focusField && m_hooks.focusField(field))
        handled = true;
}

void FieldLink::dataSourceDestroyed()
{
    // Cleared before the hook runs, so the widget already sees source() and dataSet() as null.
    m_source = nullptr;
    if (m_hooks.sourceDestroyed)
        m_hooks.sourceDestroyed();
}

} // namespace filbrac::widgets
