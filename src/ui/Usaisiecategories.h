#pragma once
// The category editor: adds, renames and deletes the categories of the bound
// store's tcategories. "Enregistrer" and "Quiiter" write Categories.xml, and
// Produits.xml with it when a rename took products along; every other change
// stays in memory until one of them.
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
class TilePanel;
}

namespace filbrac::ui {

class Tfrmsaisiecategories : public CatalogueEditor {
    Q_OBJECT
public:
    explicit Tfrmsaisiecategories(QWidget* parent = nullptr);

    // Start-up binds the program's store, inside guarded(), once it exists;
    // a test may bind a store of its own.
    void bindDataStore(filbrac::data::Tdm& store);

    void Button2Click();   // inserts a new category
    void Button3Click();   // posts, writes Categories.xml (and Produits.xml, see above)
    void Button4Click();   // edits the current category
    void Button5Click();   // cancels the pending change
    void Button6Click();   // asks, deletes (or cancels) the current category
    void Button1Click();   // writes Categories.xml, closes (CatalogueEditor::leave)

    // The controls, named as the window's design names them.
    QLabel* Label1 = nullptr;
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
};

// Built at its first use (FirstUse.h) while the program runs.
extern filbrac::widgets::CreatedOnFirstUse<Tfrmsaisiecategories> frmsaisiecategories;

} // namespace filbrac::ui
