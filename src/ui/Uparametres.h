#pragma once
// The backup window: copies the data folder into the folder named in Edit1,
// with the tables closed around the copy.
#include "FirstUse.h"
#include "FixedDialog.h"

#include "Udm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace filbrac::ui {

class Tfrmsauvegarde : public widgets::FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmsauvegarde(QWidget* parent = nullptr);

    // Start-up binds the program's store; a test may pass its own.
    void bindDataStore(filbrac::data::Tdm* store = filbrac::data::dm);

    void BitBtn1Click();   // the folder chooser, from the program folder, into Edit1
    void Button2Click();   // closes the tables, copies the data folder, opens them again
    void Button1Click();   // closes the window

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button1 = nullptr;

private:
    filbrac::data::Tdm* m_dm = nullptr;
};

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmsauvegarde> frmsauvegarde;

} // namespace filbrac::ui
