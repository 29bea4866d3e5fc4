// The layout builders' accessible names and the group box's accessible tree.
#include "BoldTextStyle.h"
#include "Pictures.h"
#include "WindowLayout.h"

#include <QAccessible>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace filbrac::widgets;

namespace {

QString nameOf(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

TEST(WindowLayout, CaptionsLoseAccessKeyMarksAndSurroundingBlanks)
{
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"&Nom du r\u00e9pertoire :", "Nom du r\u00e9pertoire :"},
        {"  Ma liste de courses  ", "Ma liste de courses"},
        {"Pierre && Fils", "Pierre & Fils"},
        {"Fin&", "Fin&"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessibleCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.name)) << c.caption;
}

TEST(WindowLayout, ControlsWithoutCaptionAreNamedAfterTheirLabel)
{
    QWidget window;
    QLabel* label = makeLabel(&window, QStringLiteral("&Cat\u00e9gories : "), {0, 0}, blueText, true, false);
    auto* grid = new QTableView(&window);
    nameAfterLabel(grid, label);
    EXPECT_EQ(label->buddy(), grid);
    EXPECT_EQ(nameOf(grid), QStringLiteral("Cat\u00e9gories :"));

    QPushButton* button = makeButton(&window, QStringLiteral(" &Infos"), {0, 30, 80, 25});
    EXPECT_EQ(nameOf(button), QStringLiteral("Infos"));
    QLabel* picture = makePicture(&window, trolleyPicture, {0, 60, 50, 50},
                                  QStringLiteral("Caddie de courses"));
    EXPECT_EQ(nameOf(picture), QStringLiteral("Caddie de courses"));
}

// The ink a widget lays down: the sum of how far each pixel is from white.
qint64 inkOf(QWidget* widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    qint64 ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - image.constScanLine(y)[x];
    return ink;
}

// Tahoma from fonts-wine has a bold face (wider, with the regular strokes) and
// no italic: a bold italic label resolves to the bold face, slanted, and is
// drawn visibly heavier than the regular italic one. A family whose bold face
// is really bold (DejaVu Serif, the display titles' substitute) is left as it is.
TEST(WindowLook, BoldItalicLabelsUseTheBoldFaceAndDrawBold)
{
    for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"}) {
        ASSERT_TRUE(QFile::exists(QString::fromLatin1(file))) << file << " (package fonts-wine)";
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    }
    const struct {
        const char* family;
        bool synthetic;
    } cases[] = {{"Tahoma", true}, {"DejaVu Serif", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        QWidget window;
        applyWindowLook(&window);
        QFont font(QString::fromLatin1(c.family));
        font.setPixelSize(15);
        window.setFont(font);
        QPalette white = window.palette();
        white.setColor(QPalette::Window, Qt::white);
        window.setPalette(white);
        QLabel* boldItalic = makeLabel(&window, QStringLiteral("Cat\u00e9gories : "), {0, 0}, Qt::black, true, true);
        QLabel* italic = makeLabel(&window, QStringLiteral("Cat\u00e9gories : "), {0, 30}, Qt::black, false, true);
        window.show();

        const QFontInfo face(boldItalic->font());
        EXPECT_EQ(face.family(), QString::fromLatin1(c.family));
        EXPECT_TRUE(face.bold());
        EXPECT_TRUE(face.italic());
        EXPECT_EQ(needsSyntheticBold(boldItalic->font()), c.synthetic);
        EXPECT_FALSE(needsSyntheticBold(italic->font()));
        EXPECT_GT(inkOf(boldItalic) * 10, inkOf(italic) * 12) << inkOf(boldItalic) << " vs " << inkOf(italic);
    }
}

// A label sized when shown takes its text's size before its first paint, and
// one already shown is sized at once.
TEST(WindowLayout, LabelSizedWhenShownFitsItsTextOnceShown)
{
    QWidget window;
    auto* label = new QLabel(&window);
    label->move(10, 20);
    setAutoSizeTextWhenShown(label, QStringLiteral(" Filbrac  1.0  "));
    EXPECT_EQ(label->text(), QStringLiteral(" Filbrac  1.0  "));
    window.show();
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_EQ(label->pos(), QPoint(10, 20));

    setAutoSizeTextWhenShown(label, QStringLiteral("Liste de courses, plus longue"));
    EXPECT_EQ(label->size(), label->sizeHint());
}

// A hidden control is left out of the box's children until it is shown.
TEST(WindowLayout, GroupBoxesExposeOnlyTheControlsTheyShow)
{
    QWidget window;
    QGroupBox* box = makeGroupBox(&window, QStringLiteral("  Ma liste de courses  "), {0, 0, 300, 200});
    QPushButton* shown = makeButton(box, QStringLiteral("Modifier"), {10, 20, 80, 25});
    QPushButton* hidden = makeButton(box, QString(), {10, 50, 80, 25});
    hidden->hide();
    window.show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Grouping);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Ma liste de courses"));
    ASSERT_EQ(iface->childCount(), 1);
    EXPECT_EQ(iface->child(0)->object(), shown);
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), -1);
    EXPECT_EQ(iface->child(1), nullptr);

    hidden->show();
    ASSERT_EQ(iface->childCount(), 2);
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), 1);
}

} // namespace

TEST(WindowLayout, ATabChainRunsThroughItsControlsInTheOrderGiven)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    auto* third = new QLineEdit(&window);
    setTabChain({first, third, second});
    EXPECT_EQ(first->nextInFocusChain(), third);
    EXPECT_EQ(third->nextInFocusChain(), second);
    EXPECT_EQ(second->previousInFocusChain(), third);
}
