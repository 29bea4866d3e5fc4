#include "Urestauration.h"

#include "FolderPath.h"

#include "ErrorBox.h"
#include "FolderCopy.h"
#include "MessageBoxes.h"
#include "SelectDirectory.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

filbrac::widgets::CreatedOnFirstUse<Tfrmrestauration> frmrestauration;

Tfrmrestauration::Tfrmrestauration(QWidget* parent) : FixedDialog(parent, {597, 130})
{
    setWindowTitle(QStringLiteral("Restauration des donn\u00e9es "));
    // Closed in any way, the window gives its notice and closes.
    setClosableFromOutside(true);
    const FolderRow folder = makeFolderRow(this, QStringLiteral("Chemin de la sauvegarde pour restauration : "));
    Label1 = folder.label;
    Edit1 = folder.edit;
    BitBtn1 = folder.chooser;
    Button1 = makeButton(this, QStringLiteral("Quitter"), {486, 88, 91, 25});
    Button2 = makeButton(this, QStringLiteral("Restaurer les donn\u00e9es "), {8, 88, 217, 25});

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, Button1);
    setTabOrder(Button1, Button2);
    Edit1->setFocus();

    connectGuarded(BitBtn1, this, &Tfrmrestauration::BitBtn1Click);
    connectGuarded(Button2, this, &Tfrmrestauration::Button2Click);
    connectGuarded(Button1, this, &Tfrmrestauration::Button1Click);
}

void Tfrmrestauration::bindDataStore(filbrac::data::Tdm* store)
{
    m_dm = store;
}

void Tfrmrestauration::BitBtn1Click()
{
    QString folder = programFolderOf(*m_dm);
    if (SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt, 1000))
        Edit1->setText(folder);
}

void Tfrmrestauration::Button2Click()
{
    m_dm->tcategories.setActive(false);
    m_dm->tproduits.setActive(false);
    m_dm->tcourses.setActive(false);
    const int copied = CopiaTodo(Edit1->text(), programFolderOf(*m_dm));
    if (copied == CopyRefused || copied == CopyCancelled) {
        // Nothing on disk changed: the tables get back what they held.
        m_dm->tcategories.setActive(true);
        m_dm->tproduits.setActive(true);
        m_dm->tcourses.setActive(true);
        return;
    }
    // The tables now hold what the data files hold, so that the windows show
    // the restored rows and no later save writes the old ones over them.
    m_dm->ReloadDataFiles(showError);
    emit tablesReloaded();
}

void Tfrmrestauration::Button1Click()
{
    close();
}

void Tfrmrestauration::FormClose()
{
    information(QStringLiteral("Relancez le logiciel pour que la restauration soit prise en compte."));
}

void Tfrmrestauration::closeEvent(QCloseEvent* event)
{
    if (isVisible())
        guarded([this] { FormClose(); });
    FixedDialog::closeEvent(event);
}

} // namespace filbrac::ui
