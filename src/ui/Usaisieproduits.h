#pragma once
// The product editor: adds, changes and deletes the products of the bound
// store's tproduits, one category at a time, chosen in its category chooser.
// Only "Quitter" writes Produits.xml; "Enregister" posts and writes nothing.
#include "FirstUse.h"
#include "CatalogueEditor.h"

class QLabel;
class QPushButton;

namespace filbrac::data {
class Tdm;
}

namespace filbrac::widgets {
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TilePanel;
}

namespace filbrac::ui {

class Tfrmsaisieproduits : public CatalogueEditor {
    Q_OBJECT
public:
    explicit Tfrmsaisieproduits(QWidget* parent = nullptr);

    // Start-up binds the program's store, inside guarded(), once it exists;
    // a test may bind a store of its own.
    void bindDataStore(filbrac::data::Tdm& store);

    void Button2Click();   // inserts a new product under the current category
    void Button3Click();   // posts, writes nothing
    void Button4Click();   // edits the current product
    void Button5Click();   // cancels the pending change
    void Button6Click();   // asks, deletes (or cancels) the current product
    void Button1Click();   // writes Produits.xml, closes (CatalogueEditor::leave)

    // The controls, named as the window's design names them.
    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    widgets::TDBLookupComboBox* DBLookupComboBox1 = nullptr;
    widgets::TDBEdit* DBEdit2 = nullptr;
    widgets::TDBEdit* DBEdit1 = nullptr;
    widgets::TDBGrid* DBGrid1 = nullptr;
    widgets::TilePanel* Panel1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    filbrac::data::Tdm* m_dm = nullptr;

private:
    void createControls();
    void createPanel();
};

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmsaisieproduits> frmsaisieproduits;

} // namespace filbrac::ui
