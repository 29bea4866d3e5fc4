#pragma once
// The secondary windows' frame: a fixed dialog border without title-bar
// buttons, centred on the screen each time it is shown, left only through its
// own buttons (Esc, Enter and the window manager's close do nothing by
// themselves). Tahoma 15 px on the button-face colour, as every window.
#include <QDialog>

class FixedDialog : public QDialog {
    Q_OBJECT
public:
    // `clientSize` in pixels at 96 dots per inch; an empty size leaves it free.
    explicit FixedDialog(QWidget* parent = nullptr, QSize clientSize = {});

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
