#pragma once
// The about window: the program's name and version, its pictures, and a
// button that opens a new mail to the author in the user's mail program.
#include "FirstUse.h"
#include "FixedDialog.h"

class QLabel;
class QPushButton;
class QWidget;

namespace filbrac::ui {

class Tfrmapropos : public widgets::FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmapropos(QWidget* parent = nullptr);

    void BitBtn1Click();   // "Ok": closes the window
    void BitBtn2Click();   // hands the mail link to the desktop's handler, unwaited

    // "mailto:" + address + "?subject=" + subject, nothing encoded.
    static QString mailLink();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;

protected:
    // Enter presses the focused button, as the space bar does.
    void keyPressEvent(QKeyEvent* event) override;
};

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmapropos> frmapropos;

} // namespace filbrac::ui
