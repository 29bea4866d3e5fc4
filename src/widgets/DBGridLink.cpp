/*
 * Ties the grid to its data link: setUpLink registers the hooks through which the link reports
 * changes and asks for typed text. The reactions close or refill the editor, refresh the model and
 * bring the view's cursor back in line. leaveGrid settles pending input when the focus goes.
 */
#include "DBGrid.h"

#include "ClientDataSet.h"
#include "Field.h"

#include "DataSetModel.h"
#include "ErrorBox.h"

#include <QLineEdit>
#include <QScopedValueRollback>

namespace filbrac::widgets {

using filbrac::data::DataSetState;

void TDBGrid::setUpLink()
{
    FieldLink::Hooks hooks;
    hooks.dataSetChanged = [this] { tableChanged(); };
    hooks.dataSetScrolled = [this](int) { tableScrolled(); };
    hooks.recordChanged = [this](filbrac::data::TField* field) { rowChanged(field); };
    hooks.editingChanged = [this] { editingChanged(); };
    hooks.activeChanged = [this] { activeChanged(); };
    hooks.updateData = [this] { writeEditor(); };
    // Reports the waiting text without writing it, so m_editorModified stays set.
    hooks.typedText = [this](std::vector<filbrac::data::TypedText>& out) {
        if (filbrac::data::TField* field = selectedField(); field && m_editorOpen && m_editorModified)
            out.push_back({field, editorText().toStdString()});
    };
    hooks.focusField = [this](filbrac::data::TField* field) { return editField(field); };
    hooks.sourceDestroyed = [this] { sourceDestroyed(); };
    hooks.focusLeft = [this] { leaveGrid(); };
    m_link.setHooks(std::move(hooks));
}

void TDBGrid::leaveGrid()
{
    // The error box and the focus changes below can make the focus leave again while this call is
    // still running.
    if (m_inLeave)
        return;
    QScopedValueRollback busy(m_inLeave, true);
    try {
        filbrac::data::TClientDataSet* ds = dataSet();
        if (!ds || !ds->Active()) {
            closeEditor();
            return;
        }
        // Tested before writeEditor so that an abandoned new row is cancelled rather than written
        // to.
        if ((m_options & dgCancelOnExit) && ds->State() == DataSetState::dsInsert && rowUntouched()) {
            closeEditor();
            ds->Cancel();
            return;
        }
        writeEditor();
        closeEditor();
    } catch (...) {
        showError(std::current_exception());
        // A failed write leaves the editor open, so the focus returns to the text for correction.
        if (m_editorOpen) {
            inplaceEditor()->setFocus(Qt::OtherFocusReason);
            inplaceEditor()->selectAll();
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
}

// --- the link's reactions ----------------------------------------------------------------

void TDBGrid::tableChanged()
{
    if (m_model->dataSet() != dataSet())
        rebuildColumns();
    // Starting an edit can itself report a change; closing here would then take away the editor
    // the user is typing in.
    if (!m_link.startingEdit())
        closeEditor();
    m_model->refreshRows();
    syncCurrent();
}

void TDBGrid::tableScrolled()
{
    if (!m_link.startingEdit())
        closeEditor();
    m_model->refreshMarker();
    // Only the rows the cursor left and reached change their looks.
    updateRow(m_shownRow);
    syncCurrent(true);
    updateRow(m_shownRow);
}

void TDBGrid::rowChanged(filbrac::data::TField* field)
{
    m_model->refreshRow(m_model->currentRow());
    // Typed text is not overwritten by a change from the table. A null field refreshes the editor
    // whichever field it shows.
    if (m_editorOpen && !m_editorModified && (!field || field == selectedField()))
        inplaceEditor()->setText(editTextOf(selectedField()));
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

void TDBGrid::sourceDestroyed()
{
    closeEditor();
    // Rebuilding replaces the model's data set and field pointers with what dataSet() gives now.
    rebuildColumns();
}

} // namespace filbrac::widgets
