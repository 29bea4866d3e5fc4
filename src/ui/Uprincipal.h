#pragma once
// The main window: the category chooser and product grid above, the shopping
// list with its total below, the buttons that open the other windows on the
// right. Its list buttons work on the bound store's tcourses and write
// Courses.xml.
#include <QWidget>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QPushButton;

namespace filbrac::data {
class Tdm;
}

namespace filbrac::widgets {
class TDBGrid;
class TDBLookupComboBox;
class TilePanel;
class WrappedButton;
}

namespace filbrac::ui {

class Tfrmprincipal : public QWidget {
    Q_OBJECT
public:
    explicit Tfrmprincipal(QWidget* parent = nullptr);

    // Start-up calls these, each inside guarded(), in this order: FormCreate
    // right after construction, bindDataStore with the program's store once
    // it exists (before its DataModuleCreate), FormShow just before the
    // window is first shown. A test may bind a store of its own.
    void FormCreate();
    void bindDataStore(filbrac::data::Tdm& store);
    void FormShow();

    // The list operations; each raises the table's error at the failing step.
    void Button3Click();   // adds the selected product, opens its quantity for typing
    void Button4Click();   // edits the current line
    void Button5Click();   // posts, recomputes, writes Courses.xml, empties the reminder
    void Button6Click();   // asks, deletes (or cancels) the current line, recomputes
    void Button12Click();  // asks, empties (or cancels) the list, recomputes, writes Courses.xml
    void Button7Click();   // sums the line totals into Label4; leaves the list on its last line
    // The list's file changed on another computer and the list took it:
    // the total follows, the current line stays.
    void listChangedElsewhere();

    void BitBtn1Click();   // the information box
    void BitBtn2Click();   // the about window
    void Button1Click();   // the category editor
    void Button2Click();   // the product editor
    void Button8Click();   // the backup window
    void Button9Click();   // the restore window
    void Button10Click();  // the print preview
    void Button11Click();  // closes the main window, which ends the program

    // Asked before the main window closes (its close box, Alt+F4, "Quitter le
    // programme"): for the list, the products, then the categories, when they
    // hold changes no write has reached, asks whether to write them first. Yes
    // writes as the list's save or the editor's own way out does, No writes nothing,
    // Annuler (Esc, the close box) sets CanClose false. A failed write raises
    // its error, which keeps the program running.
    void FormCloseQuery(bool& CanClose);

    // The controls, named as the window's design names them.
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    widgets::TDBLookupComboBox* DBLookupComboBox1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Label2 = nullptr;
    widgets::TilePanel* Panel1 = nullptr;
    widgets::TDBGrid* DBGrid2 = nullptr;
    widgets::WrappedButton* Button3 = nullptr;
    widgets::TilePanel* Panel3 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label6 = nullptr;
    widgets::TilePanel* Panel4 = nullptr;
    widgets::TDBGrid* DBGrid1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Button7 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button12 = nullptr;
    widgets::TilePanel* Panel2 = nullptr;
    QPushButton* Button8 = nullptr;
    QPushButton* Button9 = nullptr;
    widgets::TilePanel* Panel5 = nullptr;
    QPushButton* Button10 = nullptr;
    QPushButton* Button11 = nullptr;
    QLabel* Image2 = nullptr;

protected:
    // Ends the program once FormCloseQuery lets the window close.
    void closeEvent(QCloseEvent* event) override;

private:
    void writeList();      // recomputes, writes Courses.xml, empties the reminder
    int lineWithoutTotal() const;  // the first line whose total has no amount, -1 for none
    void createSelection();
    void createList();
    void createSideColumn();
    void configureGrids();
    void arrangeTabOrder();
    void bindButtons();

    filbrac::data::Tdm* m_dm = nullptr;
};

extern Tfrmprincipal* frmprincipal;

} // namespace filbrac::ui
