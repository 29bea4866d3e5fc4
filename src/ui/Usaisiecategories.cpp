/*
 * Builds the category window and turns its buttons into operations on one shared table. The edit
 * box and the grid both hang on the store's dscategories, while the button handlers act on
 * tcategories directly. A change can therefore be started from a button, typed in a control and
 * finished by another button. bindDataStore has to run before any button is used, because the
 * handlers go through the store pointer it sets.
 */
#include "Usaisiecategories.h"

#include "Udm.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "TilePanel.h"
#include "WindowLayout.h"

#include <QLabel>
#include <QPushButton>

namespace filbrac::ui {

using namespace filbrac::widgets;

filbrac::widgets::CreatedOnFirstUse<Tfrmsaisiecategories> frmsaisiecategories;

Tfrmsaisiecategories::Tfrmsaisiecategories(QWidget* parent) : CatalogueEditor(parent, {471, 392})
{
    setWindowTitle(QStringLiteral("Saisie des cat\u00e9gories"));

    Label1 = makeLabel(this, QStringLiteral("Cat\u00e9gories : "), {24, 16}, blueText, true, true);
    DBEdit1 = new TDBEdit(this);
    DBEdit1->setGeometry(24, 40, 233, 26);
    // The accessible name is derived from Label1's text, so the label has to exist before this
    // line.
    DBEdit1->setAccessibleName(accessibleCaption(Label1->text()));
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setGeometry(24, 96, 233, 278);
    DBGrid1->setAccessibleName(QStringLiteral("Liste des cat\u00e9gories"));
    DBGrid1->setOptions(TGridOptions(dgEditing) | dgColumnResize | dgTabs | dgConfirmDelete | dgCancelOnExit
                        | dgTitleClick | dgTitleHotTrack);
    TColumn name;
    name.fieldName = QStringLiteral("Categories");
    name.width = 200;
    // The single column takes 200 of the grid's 233 pixels, leaving 33 for the frame and whatever
    // else the grid draws beside it.
    DBGrid1->setColumns({name});

    Panel1 = makePanel(this, {289, 21, 160, 353}, true);
    Button2 = makeButton(Panel1, QStringLiteral("Nouvelle"), {18, 16, 119, 25});
    Button3 = makeButton(Panel1, QStringLiteral("Enregistrer"), {18, 55, 119, 25});
    Button4 = makeButton(Panel1, QStringLiteral("Modifier"), {18, 95, 119, 25});
    Button5 = makeButton(Panel1, QStringLiteral("Annuler"), {18, 136, 119, 25});
    Button6 = makeButton(Panel1, QStringLiteral("Supprimer"), {18, 176, 119, 25});
    Image1 = makePicture(Panel1, trolleyPicture, {0, 0, 110, 65}, QStringLiteral("Caddie de courses"));
    Panel1->place(Image1, {22, 220, 110, 65});
    Button1 = makeButton(Panel1, QStringLiteral("Quiiter"), {18, 304, 119, 25});

    // The window's order (edit box, grid, panel), then the panel's own.
    setTabChain({DBEdit1, DBGrid1, Button4, Button5, Button1, Button2, Button3, Button6});

    connectGuarded(Button2, this, &Tfrmsaisiecategories::Button2Click);
    connectGuarded(Button3, this, &Tfrmsaisiecategories::Button3Click);
    connectGuarded(Button4, this, &Tfrmsaisiecategories::Button4Click);
    connectGuarded(Button5, this, &Tfrmsaisiecategories::Button5Click);
    connectGuarded(Button6, this, &Tfrmsaisiecategories::Button6Click);
    connectGuarded(Button1, this, &Tfrmsaisiecategories::Button1Click);
}

void Tfrmsaisiecategories::bindDataStore(filbrac::data::Tdm& store)
{
    // Kept as a plain pointer: the window does not own the store, which must outlive every click.
    m_dm = &store;
    setWrittenTable(store, store.tcategories, "Categories.xml");
    // A renamed category takes its products along (Tdm::carryRenamedCategory).
    setCarriedTable(store.tproduits, "Produits.xml");
    DBEdit1->setDataSource(&m_dm->dscategories);
    DBEdit1->setDataField(QStringLiteral("Categories"));
    DBGrid1->setDataSource(&m_dm->dscategories);
}

void Tfrmsaisiecategories::showEvent(QShowEvent* event)
{
    CatalogueEditor::showEvent(event);
    // focusWidget() is null until a child of the window has been given the focus, so the edit box
    // gets it on a first showing and a later choice is kept.
    if (!focusWidget())
        DBEdit1->setFocus(Qt::TabFocusReason);
}

void Tfrmsaisiecategories::Button2Click()
{
    m_dm->tcategories.Insert();
}

void Tfrmsaisiecategories::Button3Click()
{
    // Post comes first so that the files receive the finished row; if it raises, writeTables is
    // not reached.
    m_dm->tcategories.Post();
    writeTables();
}

void Tfrmsaisiecategories::Button4Click()
{
    m_dm->tcategories.Edit();
}

void Tfrmsaisiecategories::Button5Click()
{
    m_dm->tcategories.Cancel();
}

void Tfrmsaisiecategories::Button6Click()
{
    // Answering no does more than keep the row: it also drops an insertion or edit still pending
    // on it.
    if (confirm(QStringLiteral("Voluez-vous vraiment suppimer cette categorie ?")))
        m_dm->tcategories.Delete();
    else
        m_dm->tcategories.Cancel();
}

void Tfrmsaisiecategories::Button1Click()
{
    leave();
}

} // namespace filbrac::ui
