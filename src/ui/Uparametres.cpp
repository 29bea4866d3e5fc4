#include "Uparametres.h"

#include "FolderPath.h"

#include "ErrorBox.h"
#include "FolderCopy.h"
#include "SelectDirectory.h"
#include "WindowLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace filbrac::widgets;
using namespace filbrac::shellops;

namespace filbrac::ui {

filbrac::widgets::CreatedOnFirstUse<Tfrmsauvegarde> frmsauvegarde;

Tfrmsauvegarde::Tfrmsauvegarde(QWidget* parent) : FixedDialog(parent, {596, 128})
{
    setWindowTitle(QStringLiteral("Sauvegarde des donn\u00e9es"));
    const FolderRow folder = makeFolderRow(this, QStringLiteral("Chemin de destination de la sauvegarde : "));
    Label1 = folder.label;
    Edit1 = folder.edit;
    BitBtn1 = folder.chooser;
    Button2 = makeButton(this, QStringLiteral("Sauvegarder les donn\u00e9es "), {16, 88, 217, 25});
    Button1 = makeButton(this, QStringLiteral("Quitter"), {486, 88, 91, 25});

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, BitBtn1);
    setTabOrder(BitBtn1, Edit1);
    Button1->setFocus();

    connectGuarded(BitBtn1, this, &Tfrmsauvegarde::BitBtn1Click);
    connectGuarded(Button2, this, &Tfrmsauvegarde::Button2Click);
    connectGuarded(Button1, this, &Tfrmsauvegarde::Button1Click);
}

void Tfrmsauvegarde::bindDataStore(filbrac::data::Tdm* store)
{
    m_dm = store;
}

void Tfrmsauvegarde::BitBtn1Click()
{
    QString folder = programFolderOf(*m_dm);
    if (SelectDirectory(folder, sdAllowCreate | sdPerformCreate | sdPrompt, 1000))
        Edit1->setText(folder);
}

void Tfrmsauvegarde::Button2Click()
{
    m_dm->tcategories.setActive(false);
    m_dm->tproduits.setActive(false);
    m_dm->tcourses.setActive(false);
    CopiaTodo(programFolderOf(*m_dm) + QStringLiteral("/Data/"), Edit1->text());
    m_dm->tcategories.setActive(true);
    m_dm->tproduits.setActive(true);
    m_dm->tcourses.setActive(true);
}

void Tfrmsauvegarde::Button1Click()
{
    close();
}

} // namespace filbrac::ui
