#pragma once
// The secondary windows' frame: a fixed dialog border without title-bar
// buttons, centred on the screen (frame included) each time it is shown, left
// only through its own buttons: Esc and Enter do nothing by themselves, a
// close asked by the window manager is refused unless the window accepts one,
// and a window manager that minimises it anyway sees it restored at once.
// Tahoma 15 px on the button-face colour, as every window.
#include <QDialog>

namespace filbrac::widgets {

class FixedDialog : public QDialog {
    Q_OBJECT
public:
    // `clientSize` in pixels at 96 dots per inch; an empty size leaves it free.
    explicit FixedDialog(QWidget* parent = nullptr, QSize clientSize = {});

    // Lets a close asked from outside (the window manager, Alt+F4) close the
    // window like its own buttons do; refused by default.
    void setClosableFromOutside(bool closable) { m_closableFromOutside = closable; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_closableFromOutside = false;
};

} // namespace filbrac::widgets
