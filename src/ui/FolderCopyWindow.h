#pragma once
// What the backup and restore windows share: a folder row (caption, path box,
// chooser opening at the program folder), a copy button and "Quitter", over
// the program's data store, whose tables are closed around a copy so that no
// table holds a data file open while the folder is copied.
#include "FixedDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace filbrac::data {
class Tdm;
}

namespace filbrac::ui {

class FolderCopyWindow : public widgets::FixedDialog {
    Q_OBJECT
public:
    // Start-up binds the program's store; a test may pass its own.
    void bindDataStore(filbrac::data::Tdm& store);

    void BitBtn1Click();   // the folder chooser, from the program folder, into Edit1
    void Button1Click();   // closes the window

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Button1 = nullptr;   // "Quitter"
    QPushButton* Button2 = nullptr;   // the copy

protected:
    // Titles the window and lays its folder row; each window then makes its
    // two buttons in its own order (the order a screen reader reads them in)
    // with makeQuitButton and widgets::makeButton.
    FolderCopyWindow(QWidget* parent, QSize clientSize, const QString& title, const QString& folderCaption);

    // "Quitter", bottom right, closing the window.
    QPushButton* makeQuitButton();

    filbrac::data::Tdm& store() const { return *m_dm; }
    QString programFolder() const;
    // Opens or closes the three tables, categories first; before closing,
    // ends each pending change as a save does.
    void setTablesActive(bool active);

private:
    filbrac::data::Tdm* m_dm = nullptr;
};

} // namespace filbrac::ui
