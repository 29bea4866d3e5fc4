#pragma once
// The restore window: copies the folder named in Edit1 into the program
// folder, with the tables closed around the copy, then opens the tables again
// from the data files as start-up does; its closing notice still asks for a
// restart.
#include "FirstUse.h"
#include "FixedDialog.h"

#include "Udm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace filbrac::ui {

class Tfrmrestauration : public widgets::FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmrestauration(QWidget* parent = nullptr);

    // Start-up binds the program's store; a test may pass its own.
    void bindDataStore(filbrac::data::Tdm* store = filbrac::data::dm);

    void BitBtn1Click();   // the folder chooser, from the program folder, into Edit1
    // Closes the tables, copies Edit1's folder into the program folder, then
    // loads the tables from the data files (each failure in its own error
    // box); a copy refused or cancelled before touching anything reopens them
    // with what they held.
    void Button2Click();
    void Button1Click();   // closes the window
    void FormClose();      // the restart notice, at every closing

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

signals:
    // The tables were loaded again from the data files by a restore.
    void tablesReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    filbrac::data::Tdm* m_dm = nullptr;
};

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmrestauration> frmrestauration;

} // namespace filbrac::ui
