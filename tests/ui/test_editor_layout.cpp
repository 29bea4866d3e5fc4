// The two catalogue editors as start-up builds them: frame, controls where the
// design puts them, looks, grids, tab order, accessible names, and their
// opening from the main window.
#include "mainwindow_test_support.h"
#include "layout_support.h"

#include "DBEdit.h"
#include "TilePanel.h"
#include "Usaisiecategories.h"
#include "Usaisieproduits.h"
#include "WrappedButton.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <map>

using filbrac::data::dm;
using filbrac::data::DataSetState;
using namespace filbrac::ui;
using namespace filbrac::widgets;

namespace {

using filbrac::test::clientGeometry;
using filbrac::test::Placement;

// Captions only: an edit box's text is the bound value, which these tables leave out.
QString textOf(QWidget* w)
{
    // A control that is neither a button nor a label gives a null string, which compares equal to
    // the empty `{}` its row holds, so edit boxes, grids and panels pass the text check without a
    // special case.
    if (auto* b = qobject_cast<QPushButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return {};
}

// Compares a table of expected rows with the live controls: direct parent, geometry and caption. A
// control moved to another container fails on its parent even when it would look the same on
// screen.
void checkPlacements(const std::vector<Placement>& table)
{
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        // The later lines dereference the control, so a null one has to stop here. ASSERT returns
        // from this helper alone: the remaining rows are skipped, while the calling test goes on
        // to its next checks.
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->parentWidget(), p.container);
        EXPECT_EQ(clientGeometry(p.control), p.geometry);
        EXPECT_EQ(textOf(p.control), p.text);
        // Qt makes a push button in a dialog auto-default unless told otherwise, and Enter in an
        // edit box would then press one. Both flags must therefore be off. The accessible name has
        // to repeat the caption letter for letter.
        if (auto* button = qobject_cast<QPushButton*>(p.control)) {
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
            EXPECT_EQ(button->accessibleName(), p.text);
        }
    }
}

// Has to be called before the editor is opened, since it ends by expecting a hidden window.
void checkFrame(FixedDialog* w, const QString& title, QSize size)
{
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->size(), size);
    // Equal minimum and maximum sizes are what keep the user from resizing the window; the current
    // size alone would not show that.
    EXPECT_EQ(w->minimumSize(), size);
    EXPECT_EQ(w->maximumSize(), size);
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // The masked value is zero only when none of these hints is set, so a single leftover title
    // bar button fails the check.
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font set in points, so 15 also proves that the size was given in
    // pixels and does not follow the screen's resolution.
    EXPECT_EQ(w->font().pixelSize(), 15);
    EXPECT_FALSE(w->isVisible());
}

// The names of the focusable controls in the window's Tab order.
QString tabChain(QWidget* w, const std::map<QWidget*, QString>& names)
{
    QStringList chain;
    // The focus chain is a ring through the window itself, so the walk starts after `w` and stops
    // on coming back to it. The ring also holds labels, panels and inner widgets of the controls;
    // the focus policy and the map filter those out.
    for (QWidget* it = w->nextInFocusChain(); it != w; it = it->nextInFocusChain())
        if ((it->focusPolicy() & Qt::TabFocus) && names.count(it))
            chain << names.at(it);
    return chain.join(u' ');
}

// What differs from label to label. Italics and a size that fits the text are expected of them
// all, so checkLabels tests these without a field here.
struct Look {
    QLabel* label;
    QColor color;
    bool bold;
};

void checkLabels(const std::vector<Look>& looks)
{
    for (const Look& l : looks) {
        SCOPED_TRACE(l.label->text().toStdString());
        EXPECT_EQ(l.label->palette().color(QPalette::WindowText), l.color);
        EXPECT_EQ(l.label->font().bold(), l.bold);
        EXPECT_TRUE(l.label->font().italic());
        // The label must be exactly as large as its text needs. That size depends on the installed
        // font, which is why the placement tables take a label's width and height from the label
        // itself and fix only its position.
        EXPECT_EQ(l.label->size(), l.label->sizeHint());
    }
}

// Runs `inside` once the modal window opened by `open` is up, then leaves it
// through `leave` (the window's own way out).
void whileModal(QDialog* dialog, const std::function<void()>& open, const std::function<void()>& inside,
                QPushButton* leave)
{
    // Shows that the timer's callback really ran. Without it, an `open` that never brought the
    // window up would pass with none of the inner checks made.
    bool ran = false;
    // Queued before open(), because open() blocks in the dialog's own event loop and only that
    // loop can fire the timer. The callback captures this function's locals by reference, so
    // `open` must not return before the dialog has closed.
    QTimer::singleShot(0, dialog, [&] {
        if (QTest::qWaitForWindowExposed(dialog))
            inside();
        ran = true;
        QTest::mouseClick(leave, Qt::LeftButton);
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);   // never leave the test hanging
    });
    open();
    EXPECT_TRUE(ran);
    // The dialog is hidden by now but still exists, so a test can open the same object again.
    EXPECT_FALSE(dialog->isVisible());
}

// Centred on the available area, or at its left or top edge along a side
// where the window is larger than the area (the title bar stays on screen).
bool centredOnScreen(const QWidget* w)
{
    // The frame includes the title bar and borders, which the widget's own geometry leaves out.
    const QRect frame = w->frameGeometry();
    const QRect area = w->screen()->availableGeometry();
    const QPoint delta = frame.center() - area.center();
    // A frame 859 wide on an area 800 wide, both starting at 0, has its centre at 429 against 399.
    // The centre offset of 30 would fail, whereas the left edges agree and give 0.
    const int dx = frame.width() > area.width() ? frame.left() - area.left() : delta.x();
    const int dy = frame.height() > area.height() ? frame.top() - area.top() : delta.y();
    // Integer centres round down, so a small offset is allowed for both axes together: 1 and 1
    // pass, 2 and 1 do not.
    return std::abs(dx) + std::abs(dy) <= 2;
}

} // namespace

TEST_F(MainWindowTest, CategoryEditorIsLaidOutAsDesigned)
{
    start();
    auto* w = frmsaisiecategories.get();
    checkFrame(w, QStringLiteral("Saisie des cat\u00e9gories"), {471, 392});
    // Rows for the buttons and the picture name Panel1 as container, so their positions count from
    // the panel's corner and not from the window's.
    checkPlacements({
        {"Label1", w->Label1, w, {24, 16, w->Label1->width(), w->Label1->height()}, QStringLiteral("Cat\u00e9gories : ")},
        {"DBEdit1", w->DBEdit1, w, {24, 40, 233, 26}, {}},
        {"DBGrid1", w->DBGrid1, w, {24, 96, 233, 278}, {}},
        {"Panel1", w->Panel1, w, {289, 21, 160, 353}, {}},
        {"Button2", w->Button2, w->Panel1, {18, 16, 119, 25}, QStringLiteral("Nouvelle")},
        {"Button3", w->Button3, w->Panel1, {18, 55, 119, 25}, QStringLiteral("Enregistrer")},
        {"Button4", w->Button4, w->Panel1, {18, 95, 119, 25}, QStringLiteral("Modifier")},
        {"Button5", w->Button5, w->Panel1, {18, 136, 119, 25}, QStringLiteral("Annuler")},
        {"Button6", w->Button6, w->Panel1, {18, 176, 119, 25}, QStringLiteral("Supprimer")},
        {"Image1", w->Image1, w->Panel1, {22, 220, 110, 65}, {}},
        {"Button1", w->Button1, w->Panel1, {18, 304, 119, 25}, QStringLiteral("Quiiter")},
    });
    checkLabels({{w->Label1, Qt::blue, true}});
    EXPECT_EQ(w->Panel1->fillColor(), QColor(192, 220, 192));
    // Measured in device-independent pixels: on a screen scaled by 2, a picture of 220 by 130 real
    // pixels still counts as 110 by 65.
    EXPECT_EQ(w->Image1->pixmap().deviceIndependentSize().toSize(), QSize(110, 65));
    EXPECT_EQ(w->DBEdit1->maxLength(), 30);
    // The name drops the trailing space that the label's caption carries.
    EXPECT_EQ(w->DBEdit1->accessibleName(), QStringLiteral("Catégories :"));
    EXPECT_EQ(w->DBGrid1->accessibleName(), QStringLiteral("Liste des catégories"));
    EXPECT_EQ(w->Image1->accessibleName(), QStringLiteral("Caddie de courses"));

    auto* grid = w->DBGrid1;
    // The whole option set is compared, so an extra option fails as surely as a missing one. This
    // grid reacts to title clicks and draws no cell lines; the product editor's grid is the
    // reverse.
    EXPECT_EQ(grid->options(), TGridOptions(dgEditing) | dgColumnResize | dgTabs | dgConfirmDelete | dgCancelOnExit
                                   | dgTitleClick | dgTitleHotTrack);
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // Stops the test before columns()[0] could read past the end of an empty list.
    ASSERT_EQ(grid->columns().size(), 1);
    EXPECT_EQ(grid->columns()[0].fieldName, QStringLiteral("Categories"));
    EXPECT_EQ(grid->columnWidth(0), 200);
    EXPECT_EQ(grid->dataSource(), &dm->dscategories);

    // The order is not the one on screen: Button4 and Button5 come before Button1. The Ctrl+Tab
    // test relies on the same neighbours, DBEdit1 before the grid and Button4 after it.
    EXPECT_EQ(tabChain(w, {{w->DBEdit1, "DBEdit1"}, {w->DBGrid1, "DBGrid1"}, {w->Button1, "Button1"},
                           {w->Button2, "Button2"}, {w->Button3, "Button3"}, {w->Button4, "Button4"},
                           {w->Button5, "Button5"}, {w->Button6, "Button6"}}),
              QStringLiteral("DBEdit1 DBGrid1 Button4 Button5 Button1 Button2 Button3 Button6"));
}

TEST_F(MainWindowTest, ProductEditorIsLaidOutAsDesigned)
{
    start();
    auto* w = frmsaisieproduits.get();
    checkFrame(w, QStringLiteral("Saisie des articles"), {859, 428});
    // Pins a label's position only; its size is taken as it is and judged by checkLabels.
    auto at = [](QLabel* l, int x, int y) { return QRect(QPoint(x, y), l->size()); };
    checkPlacements({
        {"Label4", w->Label4, w, at(w->Label4, 86, 8),
         QStringLiteral("S\u00e9lectionnez d'abord une cat\u00e9gorie avant de s\u00e9lectionner un article !  ")},
        {"Label3", w->Label3, w, at(w->Label3, 24, 43), QStringLiteral("Cat\u00e9gories : ")},
        {"Label1", w->Label1, w, at(w->Label1, 248, 43), QStringLiteral("Article : ")},
        {"Label2", w->Label2, w, at(w->Label2, 496, 43), QStringLiteral("Prix : ")},
        {"DBLookupComboBox1", w->DBLookupComboBox1, w, {24, 67, 209, 26}, {}},
        {"DBEdit2", w->DBEdit2, w, {248, 67, 233, 26}, {}},
        {"DBEdit1", w->DBEdit1, w, {496, 67, 121, 26}, {}},
        {"DBGrid1", w->DBGrid1, w, {24, 112, 593, 297}, {}},
        {"Panel1", w->Panel1, w, {640, 16, 201, 393}, {}},
        {"Button2", w->Button2, w->Panel1, {24, 23, 153, 25}, QStringLiteral("Nouveau")},
        {"Button3", w->Button3, w->Panel1, {24, 70, 153, 25}, QStringLiteral("Enregister")},
        {"Button4", w->Button4, w->Panel1, {24, 112, 153, 25}, QStringLiteral("Modifier")},
        {"Button5", w->Button5, w->Panel1, {24, 152, 153, 25}, QStringLiteral("Annuler")},
        {"Button6", w->Button6, w->Panel1, {24, 192, 153, 25}, QStringLiteral("Supprimer")},
        {"Image1", w->Image1, w->Panel1, {35, 234, 129, 89}, {}},
        {"Button1", w->Button1, w->Panel1, {20, 340, 157, 25}, QStringLiteral("Quitter")},
    });
    checkLabels({{w->Label4, Qt::red, false}, {w->Label3, Qt::blue, true}, {w->Label1, Qt::blue, true},
                 {w->Label2, Qt::blue, true}});
    EXPECT_EQ(w->Panel1->fillColor(), QColor(192, 220, 192));
    EXPECT_FALSE(w->Image1->autoFillBackground());   // the panel shows through the picture
    EXPECT_TRUE(w->Image1->pixmap().hasAlphaChannel());
    EXPECT_EQ(w->DBEdit2->maxLength(), 50);
    const std::pair<QWidget*, const char*> names[] = {
        {w->DBLookupComboBox1, "Catégories :"}, {w->DBEdit2, "Article :"}, {w->DBEdit1, "Prix :"},
        {w->DBGrid1, "Liste des articles"}, {w->Image1, "Caddie de courses"}};
    for (const auto& [control, name] : names)
        EXPECT_EQ(control->accessibleName(), QString::fromUtf8(name));
    // The list must already be filled, in this order, although the editor has not been opened yet.
    EXPECT_EQ(w->DBLookupComboBox1->listItems(), QStringList({"Boissons", "Fruits", "L\u00e9gumes"}));

    auto* grid = w->DBGrid1;
    EXPECT_EQ(grid->options(), TGridOptions(dgEditing) | dgColumnResize | dgColLines | dgRowLines | dgTabs
                                   | dgConfirmDelete | dgCancelOnExit | dgTitleHotTrack);
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    // The widths add up to 564, which fits in the grid's 593.
    const std::pair<const char*, int> columns[] = {{"Categories", 170}, {"Produits", 300}, {"Prix", 94}};
    ASSERT_EQ(grid->columns().size(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(grid->columns()[c].fieldName, QString::fromLatin1(columns[c].first));
        EXPECT_EQ(grid->columnWidth(c), columns[c].second);
    }
    EXPECT_EQ(grid->dataSource(), &dm->dsproduits);

    // The price box DBEdit1 comes first and the category chooser last, although the chooser is
    // leftmost on screen. The opening test accordingly expects the focus in DBEdit1.
    EXPECT_EQ(tabChain(w, {{w->DBEdit1, "DBEdit1"}, {w->DBGrid1, "DBGrid1"}, {w->Button1, "Button1"},
                           {w->Button2, "Button2"}, {w->Button3, "Button3"}, {w->Button4, "Button4"},
                           {w->Button5, "Button5"}, {w->Button6, "Button6"}, {w->DBEdit2, "DBEdit2"},
                           {w->DBLookupComboBox1, "DBLookupComboBox1"}}),
              QStringLiteral("DBEdit1 DBGrid1 Button1 Button2 Button3 Button4 Button5 Button6 DBEdit2 "
                             "DBLookupComboBox1"));
}

TEST_F(MainWindowTest, ListOfCategoriesOpensTheCategoryEditorModally)
{
    start();
    auto* w = frmsaisiecategories.get();
    dm->tcategories.Next();   // Fruits, left current by the main window
    dm->tcategories.Edit();   // and its editing is not reset by the opening
    // The first round finds the edit begun above still open. Leaving through Button1 ends it, so
    // the second round must find the table browsing, still on the same record.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        whileModal(
            w, [] { QTest::mouseClick(frmprincipal->Button1, Qt::LeftButton); },
            [&] {
                EXPECT_TRUE(w->isModal());
                EXPECT_TRUE(centredOnScreen(w));
                if (round == 0) {   // later openings give the focus back where it was left
                    EXPECT_EQ(QApplication::focusWidget(), w->DBEdit1);
                }
                EXPECT_EQ(w->DBEdit1->text(), QStringLiteral("Fruits"));
                EXPECT_EQ(dm->tcategories.State(), round == 0 ? DataSetState::dsEdit : DataSetState::dsBrowse);
            },
            w->Button1);
    }
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_EQ(dm->tcategories.State(), DataSetState::dsBrowse);
}

// The choice is made during the first opening and read during the second, so it has to survive the
// closing in between.
TEST_F(MainWindowTest, ListOfProductsOpensTheProductEditorWhoseChooserKeepsItsChoice)
{
    start();
    auto* w = frmsaisieproduits.get();
    whileModal(
        w, [] { QTest::mouseClick(frmprincipal->Button2, Qt::LeftButton); },
        [&] {
            EXPECT_TRUE(w->isModal());
            EXPECT_TRUE(centredOnScreen(w));
            EXPECT_EQ(QApplication::focusWidget(), w->DBEdit1);
            EXPECT_EQ(w->DBLookupComboBox1->text(), QString());
            w->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
        },
        w->Button1);
    whileModal(
        w, [] { QTest::mouseClick(frmprincipal->Button2, Qt::LeftButton); },
        [&] {
            EXPECT_EQ(w->DBLookupComboBox1->text(), QStringLiteral("Fruits"));
            EXPECT_EQ(dm->tproduits.RecordCount(), 2);
        },
        w->Button1);
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
}

// Every grid keeps Tab for its cells; Ctrl+Tab and Ctrl+Shift+Tab take the
// focus on to the next and back to the previous control of its window.
TEST_F(MainWindowTest, CtrlTabAndCtrlShiftTabLeaveEveryGrid)
{
    start();
    auto* m = frmprincipal;
    auto* c = frmsaisiecategories.get();
    auto* p = frmsaisieproduits.get();
    struct Case {
        const char* name;
        QDialog* dialog;       // opened modally by `opener`, or nullptr for the main window
        QPushButton* opener;
        QPushButton* leave;
        TDBGrid* grid;
        QWidget* next;
        QWidget* previous;
    };
    // The neighbours follow each window's tab order. In the product editor that runs DBEdit1,
    // DBGrid1, Button1, hence Button1 as next and DBEdit1 as previous.
    const Case cases[] = {
        {"product grid", nullptr, nullptr, nullptr, m->DBGrid2, m->BitBtn1, m->Button3},
        {"list grid", nullptr, nullptr, nullptr, m->DBGrid1, m->Button4, m->Button2},
        {"category editor", c, m->Button1, c->Button1, c->DBGrid1, c->Button4, c->DBEdit1},
        {"product editor", p, m->Button2, p->Button1, p->DBGrid1, p->Button1, p->DBEdit1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        auto check = [&] {
            t.grid->setFocus(Qt::TabFocusReason);
            // Keys go to whichever widget holds the focus, as a user's would, so a grid that lost
            // it is noticed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), t.grid);   // dgTabs: between its cells
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            EXPECT_EQ(QApplication::focusWidget(), t.next);
            // Ctrl+Tab has just moved the focus away, so the grid needs it back before the reverse
            // direction is tried.
            t.grid->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), t.previous);
        };
        // Main window rows have no dialog, opener or leave button, so their check runs directly.
        if (t.dialog)
            whileModal(t.dialog, [&] { QTest::mouseClick(t.opener, Qt::LeftButton); }, check, t.leave);
        else
            check();
    }
    EXPECT_TRUE(errors.empty());
}
