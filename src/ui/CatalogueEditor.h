#pragma once
// What the two catalogue editors share: their way out. Their own button
// ("Quiiter", "Quitter") writes the edited table's data file and closes the
// window; the end of the program, which closes the open window before the
// main one, leaves it the same way. A write that fails never keeps the user
// in the window: the changes stay in the table, marked unwritten, for a
// later save or the main window's quit question.
#include "FixedDialog.h"

#include <string>

class QCloseEvent;

namespace filbrac::data {
class Tdm;
class TClientDataSet;
}

namespace filbrac::ui {

class CatalogueEditor : public widgets::FixedDialog {
    Q_OBJECT
public:
    // Asked after a failed write of the window's own way out.
    static QString closeUnwrittenQuestion();

protected:
    CatalogueEditor(QWidget* parent, QSize clientSize);

    // Named when the store is bound: the table the window writes when it is
    // left, and that table's data file.
    void setWrittenTable(filbrac::data::Tdm& store, filbrac::data::TClientDataSet& table, std::string fileName);
    // A table that the window's write carries along, after its own, when it
    // holds unwritten changes: the products, whose category a rename changed.
    void setCarriedTable(filbrac::data::TClientDataSet& table, std::string fileName);
    // Writes the window's table to its data file, then the carried one.
    void writeTables();

    // The window's own way out: ends the table's pending change as a save
    // does (a field refusing its text raises its error, and the window stays
    // for the text to be put right), writes the data file and closes. A
    // write that fails shows its error, then asks closeUnwrittenQuestion().
    void leave();

    // A close that is not the window's own (the end of the program) leaves
    // the window as its button does, except that a write that fails shows its
    // error and lets the window close, leaving the question to the main
    // window's quit question. A field refusing its text keeps the window
    // open, and with it the program.
    void closeEvent(QCloseEvent* event) override;

private:
    enum class AfterFailedWrite { Ask, Close };
    // True when the window may close.
    bool writtenOrLeft(AfterFailedWrite afterFailure);

    filbrac::data::Tdm* m_store = nullptr;
    filbrac::data::TClientDataSet* m_table = nullptr;
    std::string m_fileName;
    filbrac::data::TClientDataSet* m_carried = nullptr;
    std::string m_carriedFileName;
    bool m_leaving = false;
};

} // namespace filbrac::ui
