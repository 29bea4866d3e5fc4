// The main window's layout: frame, controls where the design puts them, their
// looks, the grids' columns and the tab order.
#include "layout_support.h"
#include "mainwindow_test_support.h"

#include "Pictures.h"
#include "TilePanel.h"
#include "WrappedButton.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>

#include <map>

using filbrac::data::dm;
using namespace filbrac::ui;
using namespace filbrac::widgets;
using filbrac::test::expectPlacements;

TEST_F(MainWindowTest, WindowFrameIsFixedWithMinimiseAndCloseOnly)
{
    start();
    auto* w = frmprincipal;
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Filbrac 1.0"));
    EXPECT_EQ(w->size(), QSize(844, 767));
    // Equal minimum and maximum sizes are what keep the window from being resized, so a new size
    // has to be set in both as well.
    EXPECT_EQ(w->minimumSize(), QSize(844, 767));
    EXPECT_EQ(w->maximumSize(), QSize(844, 767));
    const Qt::WindowFlags flags = w->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma"));
    // Pixels, not points: the placements below are fixed pixel rectangles, and a point size would
    // make the text grow with the screen's DPI inside them.
    EXPECT_EQ(w->font().pixelSize(), 15);
}

TEST_F(MainWindowTest, ControlsStandWhereTheDesignPutsThem)
{
    start();
    auto* w = frmprincipal;
    // The rectangle in each row is relative to the parent named before it, not to the window:
    // DBGrid2 sits at 0,0 in Panel1, which itself sits at 20,113 in GroupBox1. The grid is 389 by
    // 157 in a panel of 393 by 161, four pixels less each way, and DBGrid1 keeps the same
    // difference in Panel4. A control moved to another parent therefore needs a new rectangle too.
    expectPlacements({
        {"GroupBox1", w->GroupBox1, w, {12, 8, 561, 289}, QStringLiteral("  S\u00e9lection des articles  ")},
        {"DBLookupComboBox1", w->DBLookupComboBox1, w->GroupBox1, {20, 54, 201, 26}, {}},
        {"BitBtn1", w->BitBtn1, w->GroupBox1, {277, 56, 108, 25}, QStringLiteral(" Infos")},
        {"BitBtn2", w->BitBtn2, w->GroupBox1, {424, 56, 113, 25}, QStringLiteral(" A propos")},
        {"Panel1", w->Panel1, w->GroupBox1, {20, 113, 393, 161}, {}},
        {"DBGrid2", w->DBGrid2, w->Panel1, {0, 0, 389, 157}, {}},
        {"Button3", w->Button3, w->GroupBox1, {432, 151, 105, 86}, QStringLiteral("Ajouter \u00e0 ma liste de courses")},
        {"Panel3", w->Panel3, w, {592, 24, 233, 113}, {}},
        {"Button1", w->Button1, w->Panel3, {26, 19, 180, 25}, QStringLiteral("Liste des cat\u00e9gories")},
        {"Button2", w->Button2, w->Panel3, {26, 62, 180, 25}, QStringLiteral("Liste des articles")},
        {"Image1", w->Image1, w, {592, 168, 233, 192}, {}},
        {"GroupBox2", w->GroupBox2, w, {12, 312, 561, 441}, QStringLiteral("  Ma liste de courses  ")},
        {"Panel4", w->Panel4, w->GroupBox2, {20, 40, 519, 313}, {}},
        {"DBGrid1", w->DBGrid1, w->Panel4, {0, 0, 515, 309}, {}},
        {"Button7", w->Button7, w->GroupBox2, {38, 363, 110, 25}, {}},
        {"Button4", w->Button4, w->GroupBox2, {20, 394, 110, 25}, QStringLiteral("Modifier")},
        {"Button5", w->Button5, w->GroupBox2, {154, 394, 110, 25}, QStringLiteral("Enregistrer")},
        {"Button6", w->Button6, w->GroupBox2, {291, 393, 110, 25}, QStringLiteral("Supprimer")},
        {"Button12", w->Button12, w->GroupBox2, {429, 392, 110, 25}, QStringLiteral("Effacer la liste")},
        {"Panel2", w->Panel2, w, {592, 392, 233, 121}, {}},
        {"Button8", w->Button8, w->Panel2, {24, 24, 180, 25}, QStringLiteral("Sauvegarde des donn\u00e9es")},
        {"Button9", w->Button9, w->Panel2, {24, 64, 180, 25}, QStringLiteral("Restauration des donn\u00e9es")},
        {"Panel5", w->Panel5, w, {592, 548, 233, 111}, {}},
        {"Button10", w->Button10, w->Panel5, {24, 24, 180, 25}, QStringLiteral("Imprimer la liste")},
        {"Button11", w->Button11, w->Panel5, {24, 63, 180, 25}, QStringLiteral("Quitter le programme")},
        {"Image2", w->Image2, w, {592, 680, 233, 65}, {}},
    });
    // Button7 keeps its place in the table above while hidden; the category test below still calls
    // its handler directly.
    EXPECT_FALSE(w->Button7->isVisible());
    // A picture that failed to load would leave the label its size, so the placement check alone
    // would not notice.
    EXPECT_FALSE(w->Image1->pixmap().isNull());
    EXPECT_FALSE(w->Image2->pixmap().isNull());
    for (auto* panel : {w->Panel2, w->Panel3, w->Panel5})
        EXPECT_EQ(panel->fillColor(), QColor(192, 220, 192));
}

TEST_F(MainWindowTest, LabelsSizeToTheirTextInTheirColours)
{
    start();
    auto* w = frmprincipal;
    struct Look {
        QLabel* label;
        QPoint at;
        QColor color;
        bool italic;
    };
    const Look looks[] = {
        {w->Label1, {20, 30}, Qt::blue, true},
        {w->Label2, {20, 91}, Qt::blue, true},
        {w->Label3, {312, 359}, Qt::blue, true},
        {w->Label4, {442, 359}, Qt::red, false},
        {w->Label6, {213, 16}, Qt::red, true},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.label->text().toStdString());
        EXPECT_EQ(l.label->pos(), l.at);
        EXPECT_EQ(l.label->palette().color(QPalette::WindowText), l.color);
        EXPECT_TRUE(l.label->font().bold());
        EXPECT_EQ(l.label->font().italic(), l.italic);
        // A label narrower than its hint would cut the text, and a wider one would cover more than
        // the words need.
        EXPECT_EQ(l.label->width(), l.label->sizeHint().width());
    }
    // Button3Click is expected to lengthen the text of Label6. The width must follow, which shows
    // that the label is resized when its text changes and not just once at the start.
    const int before = w->Label6->width();
    w->Button3Click();
    EXPECT_GT(w->Label6->width(), before);
    EXPECT_EQ(w->Label6->width(), w->Label6->sizeHint().width());
}

// The pictures the first paint shows are read from their drawing made ahead,
// which must hold exactly the pixels the window would have drawn itself.
TEST_F(MainWindowTest, PicturesDrawnAheadHoldTheSamePixelsAsADrawing)
{
    start();
    // QImage equality also compares the pixel format, so both pictures are brought to one format
    // first; otherwise equal pixels stored differently would count as different.
    auto rgba = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    const std::pair<QString, QSize> pictures[] = {
        {trolleyPicture, {233, 192}}, {bannerPicture, {233, 65}}, {infoPicture, {16, 16}}, {helpPicture, {16, 16}}};
    for (const auto& [resource, size] : pictures) {
        SCOPED_TRACE(resource.toStdString());
        const QImage ahead = readDrawnPicture(drawnPicturePath(resource, size), size);
        // Checked first because two null images compare equal: if neither picture could be made,
        // the next line would pass.
        ASSERT_FALSE(ahead.isNull());
        EXPECT_EQ(rgba(ahead), rgba(drawPicture(resource, size)));
        // The same path is read with a size one pixel wider, for instance 234 by 192 for the
        // trolley, whose drawing is 233 by 192. A drawing that does not have the requested size
        // must come back null instead of being accepted as it is.
        EXPECT_TRUE(readDrawnPicture(drawnPicturePath(resource, size), size + QSize(1, 0)).isNull());
    }
    // On a scaled screen the labels' pixmaps may hold more pixels than the drawing of 233 across,
    // so the exact comparison is made at a ratio of 1 alone.
    if (qApp->devicePixelRatio() == 1.0) {
        EXPECT_EQ(rgba(frmprincipal->Image1->pixmap().toImage()), rgba(drawPicture(trolleyPicture, {233, 192})));
        EXPECT_EQ(rgba(frmprincipal->Image2->pixmap().toImage()), rgba(drawPicture(bannerPicture, {233, 65})));
    }
}

TEST_F(MainWindowTest, InfoButtonHasItsPictureHintAndHandPointer)
{
    start();
    auto* w = frmprincipal;
    EXPECT_EQ(w->BitBtn1->toolTip(), QStringLiteral("A lire pour commencer !"));
    EXPECT_EQ(w->BitBtn1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(w->BitBtn1->icon().isNull());
    EXPECT_FALSE(w->BitBtn2->icon().isNull());
    EXPECT_EQ(w->BitBtn1->iconSize(), QSize(16, 16));

    QTest::mouseClick(w->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], QStringLiteral("Informations|S\u00e9lectionnez la cat\u00e9gorie pour voir les articles. "
                                           "Ensuite s\u00e9lectionnez l'article dans le tableau. Puis cliquez sur le "
                                           "bouton \u00e0 droite pour l'ajouter \u00e0 la liste"));
}

TEST_F(MainWindowTest, GridsShowTheirColumnsWithTheirOptions)
{
    start();
    auto* products = frmprincipal->DBGrid2;
    // The sets are compared whole, so an option too many fails as surely as one lost. dgTitles is
    // absent here and present in DBGrid1, which matches the header being hidden on the one and
    // visible on the other.
    EXPECT_EQ(products->options(), TGridOptions(dgEditing) | dgColumnResize | dgTabs | dgConfirmDelete
                                       | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
    EXPECT_FALSE(products->horizontalHeader()->isVisible());
    EXPECT_FALSE(products->verticalHeader()->isVisible());
    EXPECT_EQ(products->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(products->columnWidth(0), 270);
    EXPECT_EQ(products->columnWidth(1), 94);
    EXPECT_EQ(products->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Produits"));

    auto* list = frmprincipal->DBGrid1;
    EXPECT_EQ(list->options(), TGridOptions(dgEditing) | dgTitles | dgColumnResize | dgTabs | dgConfirmDelete
                                   | dgCancelOnExit | dgTitleClick | dgTitleHotTrack);
    EXPECT_TRUE(list->horizontalHeader()->isVisible());
    EXPECT_FALSE(list->verticalHeader()->isVisible());
    const QStringList titles{"Articles", "Prix", "Qte", "Total"};
    for (int c = 0; c < titles.size(); ++c) {
        SCOPED_TRACE(titles[c].toStdString());
        EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        const auto& column = list->columns()[c];
        // Font and colour may be unset, so they are asserted before the lines below dereference
        // them.
        ASSERT_TRUE(column.titleFont && column.titleColor);
        EXPECT_TRUE(column.titleFont->bold() && column.titleFont->italic());
        EXPECT_EQ(column.titleFont->pixelSize(), 15);
        EXPECT_EQ(*column.titleColor, QColor(Qt::blue));
        EXPECT_EQ(column.titleAlignment, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    // The price column is as wide as ten zeros in the grid's font or its own title in the title
    // font, whichever is wider, plus four pixels. With a zero of 8 pixels and a title of 30, that
    // is max(84, 34), so 84. Both are measured at run time because they depend on the font; the
    // other three columns have fixed widths.
    const int tenZeros = 10 * list->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
    const int prixTitle = QFontMetrics(*list->columns()[1].titleFont).horizontalAdvance(QStringLiteral("Prix")) + 4;
    EXPECT_EQ(list->columnWidth(0), 270);
    EXPECT_EQ(list->columnWidth(1), std::max(tenZeros, prixTitle));
    EXPECT_EQ(list->columnWidth(2), 40);
    EXPECT_EQ(list->columnWidth(3), 94);
    EXPECT_EQ(list->columns()[0].color, QColor(Qt::black));
}

TEST_F(MainWindowTest, TabOrderFollowsTheContainers)
{
    start();
    QStringList chain;
    auto* w = frmprincipal;
    // Widgets not in this map are passed over in the walk, so a new control has to be added here
    // before its place in the order is checked.
    const std::map<QWidget*, QString> names{
        {w->DBLookupComboBox1, "DBLookupComboBox1"}, {w->Button3, "Button3"}, {w->DBGrid2, "DBGrid2"},
        {w->BitBtn1, "BitBtn1"}, {w->BitBtn2, "BitBtn2"}, {w->Button1, "Button1"}, {w->Button2, "Button2"},
        {w->DBGrid1, "DBGrid1"}, {w->Button4, "Button4"}, {w->Button5, "Button5"}, {w->Button6, "Button6"},
        {w->Button12, "Button12"}, {w->Button8, "Button8"}, {w->Button9, "Button9"}, {w->Button10, "Button10"},
        {w->Button11, "Button11"}};
    // The focus chain is a ring: starting after the window and stopping on meeting it again visits
    // each widget once.
    for (QWidget* it = w->nextInFocusChain(); it != w; it = it->nextInFocusChain()) {
        // isVisibleTo asks whether the widget would show if the window did, so the result does not
        // depend on the window being on screen.
        if ((it->focusPolicy() & Qt::TabFocus) && it->isVisibleTo(w) && names.count(it))
            chain << names.at(it);
    }
    // This is not the reading order: Button3 comes before DBGrid2, which stands to its left, and
    // both come before BitBtn1 above them.
    EXPECT_EQ(chain.join(u' '), QStringLiteral("DBLookupComboBox1 Button3 DBGrid2 BitBtn1 BitBtn2 Button1 Button2 "
                                               "DBGrid1 Button4 Button5 Button6 Button12 Button8 Button9 "
                                               "Button10 Button11"));

    // Tab from the chooser reaches "Ajouter..." then the product grid, and stays in the grid.
    ASSERT_EQ(QApplication::focusWidget(), w->DBLookupComboBox1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->Button3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->DBGrid2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->DBGrid2);
}

TEST_F(MainWindowTest, ChoosingACategoryChangesTheProductGridOnly)
{
    start();
    // 2.5 times 2 gives the 5,00 € expected at the end. Button7Click is called directly because
    // the button is hidden, and after the addition so that the total includes the line.
    addLine("Pommes", 2.5, 2);
    frmprincipal->Button7Click();
    const int listRows = frmprincipal->DBGrid1->model()->rowCount();
    EXPECT_EQ(frmprincipal->DBGrid2->model()->rowCount(), 1);   // Boissons: Eau

    frmprincipal->DBLookupComboBox1->chooseKey(QStringLiteral("Fruits"));
    EXPECT_EQ(frmprincipal->DBGrid2->model()->rowCount(), 2);
    EXPECT_EQ(frmprincipal->DBGrid1->model()->rowCount(), listRows);
    EXPECT_EQ(total(), QStringLiteral("5,00 \u20ac"));
}
