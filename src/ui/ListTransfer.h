#pragma once
// The list grid's way to and from other programs and the phone: its context
// menu (right click, the Menu key, Shift+F10) with "&Copier la liste", "Code
// &QR pour le téléphone…" and "C&oller des articles", and Ctrl+C / Ctrl+V on
// the grid while no cell is being edited (a cell's editor keeps its own).
#include <QObject>

class QMenu;
class QAction;
class QPoint;

namespace filbrac::data {
class Tdm;
}
namespace filbrac::widgets {
class TDBGrid;
}

namespace filbrac::ui {

class Tfrmprincipal;
class Tfrmtelephone;

class ListTransfer : public QObject {
    Q_OBJECT
public:
    // Owned by the window; the phone window is built at its first use.
    ListTransfer(Tfrmprincipal& window, filbrac::data::Tdm& store);

    // The clipboard gets the list's text form.
    void copyList();
    // The phone window, modal, with the list's codes.
    void showPhoneCodes();
    // Adds the clipboard's lines that name products, recomputes the total,
    // and names in one box the lines that name none. Raises PasteRefused,
    // the list untouched, for a clipboard without text (an image) and for a
    // text too long or holding control characters.
    void pasteArticles();

    // The menu and its entries, built at their first use: start-up never waits for them.
    QMenu* menu();
    QAction* copyAction();
    QAction* phoneAction();
    QAction* pasteAction();
    // The phone window, once built (nullptr before its first use).
    Tfrmtelephone* phoneWindow() const { return m_phoneWindow; }
    void setStore(filbrac::data::Tdm& store) { m_dm = &store; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUpMenu(const QPoint& globalPos);
    // Where a menu opened from the keyboard goes: at the current cell.
    QPoint currentCellPos() const;

    Tfrmprincipal& m_window;
    // Kept apart from the window: the grid's events still come while the
    // window is being destroyed, when it is no longer a Tfrmprincipal.
    filbrac::widgets::TDBGrid* m_grid;
    filbrac::data::Tdm* m_dm;
    QMenu* m_menu = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_phone = nullptr;
    QAction* m_paste = nullptr;
    Tfrmtelephone* m_phoneWindow = nullptr;
};

// Gives the main window's list grid its menu and keys over `store`; a window
// bound again keeps its one ListTransfer, bound to the new store.
void installListTransfer(Tfrmprincipal& window, filbrac::data::Tdm& store);

} // namespace filbrac::ui
