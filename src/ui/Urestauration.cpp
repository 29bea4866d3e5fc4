#include "Urestauration.h"

#include "Udm.h"

#include "ErrorBox.h"
#include "FolderCopy.h"
#include "MessageBoxes.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

Tfrmrestauration* frmrestauration = nullptr;

Tfrmrestauration::Tfrmrestauration(QWidget* parent)
    : FolderCopyWindow(parent, {597, 130}, QStringLiteral("Restauration des donn\u00e9es "),
                       QStringLiteral("Chemin de la sauvegarde pour restauration : "))
{
    // Closed in any way, the window gives its notice and closes.
    setClosableFromOutside(true);
    Button1 = makeQuitButton();
    Button2 = makeButton(this, QStringLiteral("Restaurer les donn\u00e9es "), {8, 88, 217, 25});

    setTabOrder(Edit1, BitBtn1);
    setTabOrder(BitBtn1, Button1);
    setTabOrder(Button1, Button2);
    Edit1->setFocus();

    connectGuarded(Button2, this, &Tfrmrestauration::Button2Click);
}

void Tfrmrestauration::Button2Click()
{
    setTablesActive(false);
    const int copied = CopiaTodo(Edit1->text(), programFolder());
    if (copied == CopyRefused || copied == CopyCancelled) {
        // Nothing on disk changed: the tables get back what they held.
        setTablesActive(true);
        return;
    }
    // The tables now hold what the data files hold, so that the windows show
    // the restored rows and no later save writes the old ones over them.
    store().ReloadDataFiles(showError);
    emit tablesReloaded();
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
