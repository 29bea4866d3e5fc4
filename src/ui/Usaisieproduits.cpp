/*
 * Builds the product window and links it to two tables of the store: categories feed the chooser,
 * products feed the two edit boxes and the grid. The button handlers start, finish or drop changes
 * on tproduits, and the bound controls work on that same table through dsproduits. Construction
 * leaves everything unbound, so bindDataStore has to come before the first click. Leaving goes
 * through the base class, which is told at binding time which table belongs to which file.
 */
#include "Usaisieproduits.h"

#include "Udm.h"

#include "DBEdit.h"
#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Pictures.h"
#include "TilePanel.h"
#include "WindowLayout.h"

#include <QLabel>
#include <QPushButton>

namespace filbrac::ui {

using namespace filbrac::widgets;

filbrac::widgets::CreatedOnFirstUse<Tfrmsaisieproduits> frmsaisieproduits;

Tfrmsaisieproduits::Tfrmsaisieproduits(QWidget* parent) : CatalogueEditor(parent, {859, 428})
{
    setWindowTitle(QStringLiteral("Saisie des articles"));
    // Both creation steps must precede the tab chain and the connections, which use the pointers
    // they fill; until then those are null.
    createControls();
    createPanel();

    // The window's order (price, grid, panel, name, chooser), then the panel's own.
    setTabChain({DBEdit1, DBGrid1, Button1, Button2, Button3, Button4, Button5, Button6,
                 DBEdit2, DBLookupComboBox1});

    connectGuarded(Button2, this, &Tfrmsaisieproduits::Button2Click);
    connectGuarded(Button3, this, &Tfrmsaisieproduits::Button3Click);
    connectGuarded(Button4, this, &Tfrmsaisieproduits::Button4Click);
    connectGuarded(Button5, this, &Tfrmsaisieproduits::Button5Click);
    connectGuarded(Button6, this, &Tfrmsaisieproduits::Button6Click);
    connectGuarded(Button1, this, &Tfrmsaisieproduits::Button1Click);
}

void Tfrmsaisieproduits::createControls()
{
    const QString hint = QStringLiteral("S\u00e9lectionnez d'abord une cat\u00e9gorie avant de s\u00e9lectionner "
                                        "un article !  ");
    Label4 = makeLabel(this, hint, {86, 8}, redText, false, true);
    Label3 = makeLabel(this, QStringLiteral("Cat\u00e9gories : "), {24, 43}, blueText, true, true);
    Label1 = makeLabel(this, QStringLiteral("Article : "), {248, 43}, blueText, true, true);
    Label2 = makeLabel(this, QStringLiteral("Prix : "), {496, 43}, blueText, true, true);

    DBLookupComboBox1 = new TDBLookupComboBox(this);
    DBLookupComboBox1->setGeometry(24, 67, 209, 26);
    // Each input takes its accessible name from the label above it, so the labels are created
    // first.
    DBLookupComboBox1->setAccessibleName(accessibleCaption(Label3->text()));
    DBEdit2 = new TDBEdit(this);
    DBEdit2->setGeometry(248, 67, 233, 26);
    DBEdit2->setAccessibleName(accessibleCaption(Label1->text()));
    // The numbering runs against the screen order: DBEdit1 is the price on the right, DBEdit2 the
    // product name in the middle. Bindings and tab order depend on keeping them apart.
    DBEdit1 = new TDBEdit(this);
    DBEdit1->setGeometry(496, 67, 121, 26);
    DBEdit1->setAccessibleName(accessibleCaption(Label2->text()));

    DBGrid1 = new TDBGrid(this);
    DBGrid1->setGeometry(24, 112, 593, 297);
    DBGrid1->setAccessibleName(QStringLiteral("Liste des articles"));
    DBGrid1->setOptions(TGridOptions(dgEditing) | dgColumnResize | dgColLines | dgRowLines | dgTabs
                        | dgConfirmDelete | dgCancelOnExit | dgTitleHotTrack);
    auto column = [](const char* field, int width) {
        TColumn c;
        c.fieldName = QString::fromLatin1(field);
        c.width = width;
        return c;
    };
    // The widths add up to 170 + 300 + 94 = 564 of the grid's 593 pixels, so 29 remain. The names
    // must match the table's fields, as they are what ties a column to its data.
    DBGrid1->setColumns({column("Categories", 170), column("Produits", 300), column("Prix", 94)});
}

void Tfrmsaisieproduits::createPanel()
{
    Panel1 = makePanel(this, {640, 16, 201, 393}, true);
    Button2 = makeButton(Panel1, QStringLiteral("Nouveau"), {24, 23, 153, 25});
    Button3 = makeButton(Panel1, QStringLiteral("Enregister"), {24, 70, 153, 25});
    Button4 = makeButton(Panel1, QStringLiteral("Modifier"), {24, 112, 153, 25});
    Button5 = makeButton(Panel1, QStringLiteral("Annuler"), {24, 152, 153, 25});
    Button6 = makeButton(Panel1, QStringLiteral("Supprimer"), {24, 192, 153, 25});
    // A label leaves the panel's green showing through the picture's transparent parts.
    Image1 = makePicture(Panel1, trolleyPicture, {0, 0, 129, 89}, QStringLiteral("Caddie de courses"));
    // The picture is made at the panel's origin and gets its real position here, with the same 129
    // by 89 size.
    Panel1->place(Image1, {35, 234, 129, 89});
    Button1 = makeButton(Panel1, QStringLiteral("Quitter"), {20, 340, 157, 25});
}

void Tfrmsaisieproduits::bindDataStore(filbrac::data::Tdm& store)
{
    // The store is borrowed, not owned, and must outlive the window's use of it.
    m_dm = &store;
    setWrittenTable(store, store.tproduits, "Produits.xml");
    // The chooser is given a list but no product field here. Its list field and key field are both
    // Categories, so the text shown is itself the key.
    DBLookupComboBox1->setListSource(&m_dm->dscategories);
    DBLookupComboBox1->setListField(QStringLiteral("Categories"));
    DBLookupComboBox1->setKeyField(QStringLiteral("Categories"));
    DBEdit2->setDataSource(&m_dm->dsproduits);
    DBEdit2->setDataField(QStringLiteral("Produits"));
    DBEdit1->setDataSource(&m_dm->dsproduits);
    DBEdit1->setDataField(QStringLiteral("Prix"));
    DBGrid1->setDataSource(&m_dm->dsproduits);
}

void Tfrmsaisieproduits::showEvent(QShowEvent* event)
{
    CatalogueEditor::showEvent(event);
    // Only a window in which no child has held the focus yet starts on the price box; shown again,
    // it keeps the control last used.
    if (!focusWidget())
        DBEdit1->setFocus(Qt::TabFocusReason);
}

void Tfrmsaisieproduits::Button2Click()
{
    m_dm->tproduits.Insert();
}

void Tfrmsaisieproduits::Button3Click()
{
    // The posted row stays in the table in memory; the file is left to the way out through
    // leave().
    m_dm->tproduits.Post();
}

void Tfrmsaisieproduits::Button4Click()
{
    m_dm->tproduits.Edit();
}

void Tfrmsaisieproduits::Button5Click()
{
    m_dm->tproduits.Cancel();
}

void Tfrmsaisieproduits::Button6Click()
{
    // A refusal also cancels the pending insertion or edit, so text typed but not posted is lost
    // even though the product stays.
    if (confirm(QStringLiteral("Voluez-vous vraiment suppimer ce produit ?")))
        m_dm->tproduits.Delete();
    else
        m_dm->tproduits.Cancel();
}

void Tfrmsaisieproduits::Button1Click()
{
    // Closing is left to the base class, which works with the table and file name given to
    // setWrittenTable, so binding must have happened first.
    leave();
}

} // namespace filbrac::ui
