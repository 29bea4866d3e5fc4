#include "FolderCopyWindow.h"

#include "FolderPath.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "SelectDirectory.h"
#include "WindowLayout.h"

#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

FolderCopyWindow::FolderCopyWindow(QWidget* parent, QSize clientSize, const QString& title,
                                   const QString& folderCaption)
    : FixedDialog(parent, clientSize)
{
    setWindowTitle(title);
    const FolderRow folder = makeFolderRow(this, folderCaption);
    Label1 = folder.label;
    Edit1 = folder.edit;
    BitBtn1 = folder.chooser;
    connectGuarded(BitBtn1, this, &FolderCopyWindow::BitBtn1Click);
}

QPushButton* FolderCopyWindow::makeQuitButton()
{
    QPushButton* quit = makeButton(this, QStringLiteral("Quitter"), {486, 88, 91, 25});
    connectGuarded(quit, this, &FolderCopyWindow::Button1Click);
    return quit;
}

void FolderCopyWindow::bindDataStore(filbrac::data::Tdm& store)
{
    m_dm = &store;
}

QString FolderCopyWindow::programFolder() const
{
    return programFolderOf(*m_dm);
}

void FolderCopyWindow::setTablesActive(bool active)
{
    // Closing a table drops its pending change: a category or a quantity
    // still being typed is first ended as a save ends it, posted when changed
    // and dropped when untouched. A field refusing its text stops here,
    // before any table is closed.
    if (!active) {
        for (const auto& tableFile : m_dm->tableFiles())
            if (tableFile.table->Active())
                tableFile.table->CheckBrowseMode();
    }
    for (const auto& tableFile : m_dm->tableFiles())
        tableFile.table->setActive(active);
}

void FolderCopyWindow::BitBtn1Click()
{
    QString folder = programFolder();
    if (SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt, 1000))
        Edit1->setText(folder);
}

void FolderCopyWindow::Button1Click()
{
    close();
}

} // namespace filbrac::ui
