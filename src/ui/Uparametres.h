#pragma once
// The backup window, Tfrmsauvegarde: the unit keeps the name the window's
// design gives it ("paramètres"), but holds nothing else. The window copies
// the data folder into the folder named in Edit1, with the tables closed
// around the copy.
#include "FolderCopyWindow.h"

namespace filbrac::ui {

class Tfrmsauvegarde : public FolderCopyWindow {
    Q_OBJECT
public:
    explicit Tfrmsauvegarde(QWidget* parent = nullptr);

    void Button2Click();   // closes the tables, copies the data folder, opens them again
};

extern Tfrmsauvegarde* frmsauvegarde;

} // namespace filbrac::ui
