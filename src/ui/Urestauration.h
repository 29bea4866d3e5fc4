#pragma once
// The restore window: copies the Data folder named in Edit1, or the one
// inside the folder named there, into the program folder, with the tables
// closed around the copy, then opens the tables again
// from the data files as start-up does; its closing notice still asks for a
// restart.
#include "FirstUse.h"
#include "FolderCopyWindow.h"

namespace filbrac::ui {

class Tfrmrestauration : public FolderCopyWindow {
    Q_OBJECT
public:
    explicit Tfrmrestauration(QWidget* parent = nullptr);

    // Closes the tables, copies Edit1's folder (restoreSource) into the program folder, then
    // loads the tables from the data files (each failure in its own error
    // box); a copy refused or cancelled before touching anything reopens them
    // with what they held.
    void Button2Click();
    void FormClose();      // the restart notice, at every closing

signals:
    // The tables were loaded again from the data files by a restore.
    void tablesReloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The folder a restore copies from, for the folder a user chose: that folder
// when it is a Data folder holding a data file, else the Data folder inside
// it (the folder a backup was made into) when that one holds a data file. An
// empty or missing path is returned as it is, for the copy to refuse. Any
// other choice would restore nothing: its error is raised.
QString restoreSource(const QString& chosen);

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmrestauration> frmrestauration;

} // namespace filbrac::ui
