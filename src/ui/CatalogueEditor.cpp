#include "CatalogueEditor.h"

#include "OtherComputerQuestions.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"

#include <QCloseEvent>
#include <QScopedValueRollback>

namespace filbrac::ui {

using namespace filbrac::widgets;

QString CatalogueEditor::closeUnwrittenQuestion()
{
    return QStringLiteral("Fermer sans enregistrer ? Les modifications restent en m\u00e9moire jusqu'\u00e0 la fin du "
                          "programme.");
}

CatalogueEditor::CatalogueEditor(QWidget* parent, QSize clientSize) : FixedDialog(parent, clientSize) {}

void CatalogueEditor::setWrittenTable(filbrac::data::Tdm& store, filbrac::data::TClientDataSet& table,
                                      std::string fileName)
{
    m_store = &store;
    m_table = &table;
    m_fileName = std::move(fileName);
}

void CatalogueEditor::setCarriedTable(filbrac::data::TClientDataSet& table, std::string fileName)
{
    m_carried = &table;
    m_carriedFileName = std::move(fileName);
}

void CatalogueEditor::writeTables()
{
    writeTableFile(*m_table, m_store->dataFilePath(m_fileName));
    if (m_carried && m_carried->HasUnwrittenChanges())
        writeTableFile(*m_carried, m_store->dataFilePath(m_carriedFileName));
}

bool CatalogueEditor::writtenOrLeft(AfterFailedWrite afterFailure)
{
    // Ended before the write rather than by it, so that a window left
    // without writing leaves its changes posted in the table, which the other
    // windows and the quit question then see, and no edit pending behind a
    // hidden window. A closed table has nothing to end and its write writes nothing.
    if (m_table->Active())
        m_table->CheckBrowseMode();
    try {
        writeTables();
        return true;
    } catch (...) {
        showError(std::current_exception());
    }
    return afterFailure == AfterFailedWrite::Close || confirm(closeUnwrittenQuestion());
}

void CatalogueEditor::leave()
{
    if (!writtenOrLeft(AfterFailedWrite::Ask))
        return;
    const QScopedValueRollback leaving(m_leaving, true);
    close();
}

void CatalogueEditor::closeEvent(QCloseEvent* event)
{
    // The program's end closes the open modal window (not spontaneously)
    // before the main window, whose quit question comes after.
    if (!m_leaving && !event->spontaneous() && isVisible() && m_table) {
        bool mayClose = false;
        guarded([&] { mayClose = writtenOrLeft(AfterFailedWrite::Close); });
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    FixedDialog::closeEvent(event);
}

} // namespace filbrac::ui
