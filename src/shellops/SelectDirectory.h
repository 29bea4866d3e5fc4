#pragma once
// The folder chooser: a modal dialog with a name box, the folder list (the
// chain from the root down to the open folder, then its subfolders), the
// greyed file list and the list of mounted volumes.
#include <QDialog>
#include <QFlags>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace filbrac::shellops {

enum SelectDirOpt {
    sdAllowCreate = 0x1,    // the name box takes a folder that does not exist yet
    sdPerformCreate = 0x2,  // such a folder is created once accepted
    sdPrompt = 0x4,         // the user is asked before such a folder is accepted
};
Q_DECLARE_FLAGS(SelectDirOpts, SelectDirOpt)
Q_DECLARE_OPERATORS_FOR_FLAGS(SelectDirOpts)

// Shows the chooser on `Directory` (the current folder when it does not
// exist). Returns true and sets `Directory` to the name box's text as typed
// when the user accepts; false, leaving it alone, on "Annuler". With
// sdPerformCreate the accepted folder and its missing parents are then
// created; an empty name raises "Impossible de créer le répertoire".
// A non-zero `HelpCtx` shows the "&Aide" button.
bool SelectDirectory(QString& Directory, SelectDirOpts Options, int HelpCtx);

class FolderChooser : public QDialog {
    Q_OBJECT
public:
    FolderChooser(const QString& startFolder, SelectDirOpts options, int helpContext, QWidget* parent = nullptr);

    // The folder the lists show, without a separator at its end except for the root.
    QString openFolder() const { return m_folder; }
    // Shows `folder` in the lists (and makes it the process's current folder).
    void openFolderAt(const QString& folder);

    QLineEdit* nameBox = nullptr;
    QListWidget* folderList = nullptr;
    QListWidget* fileList = nullptr;
    QComboBox* driveList = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* helpButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillDrives();
    void okClicked();
    void helpClicked();
    void folderSelected(QListWidgetItem* item);
    void folderActivated(QListWidgetItem* item);
    void driveChosen(int index);

    SelectDirOpts m_options;
    QString m_folder;
};

} // namespace filbrac::shellops
