/*
 * Adds the backup and quit buttons to the folder window it inherits, then copies the program
 * folder's Data subfolder to the path typed in Edit1.
 */
#include "Uparametres.h"

#include "ErrorBox.h"
#include "FolderCopy.h"
#include "WindowLayout.h"

#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

Tfrmsauvegarde* frmsauvegarde = nullptr;

Tfrmsauvegarde::Tfrmsauvegarde(QWidget* parent)
    : FolderCopyWindow(parent, {596, 128}, QStringLiteral("Sauvegarde des donn\u00e9es"),
                       QStringLiteral("Chemin de destination de la sauvegarde : "))
{
    Button2 = makeButton(this, QStringLiteral("Sauvegarder les donn\u00e9es "), {16, 88, 217, 25});
    Button1 = makeQuitButton();

    // Each call starts from the widget the previous one placed, so their order matters: Button1,
    // Button2, BitBtn1, Edit1.
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BitBtn1);
    setTabOrder(BitBtn1, Edit1);
    Button1->setFocus();

    connectGuarded(Button2, this, &Tfrmsauvegarde::Button2Click);
}

void Tfrmsauvegarde::Button2Click()
{
    setTablesActive(false);
    CopiaTodo(programFolder() + QStringLiteral("/Data/"), Edit1->text());
    setTablesActive(true);
}

} // namespace filbrac::ui
