// The main window as a screen reader finds it: every control named after its
// caption or the label beside it, pictures described, the hidden button left out.
#include "layout_support.h"
#include "mainwindow_test_support.h"

#include "WrappedButton.h"

#include <QAccessible>
#include <QGroupBox>
#include <QPushButton>

using namespace filbrac::ui;

using filbrac::test::exposedHiddenControls;
using filbrac::test::unnamedControls;

namespace {

// A control without an accessibility interface yields "(no interface)" instead of a null
// dereference, so the comparison fails with readable text.
QString accessibleName(QWidget* control)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("(no interface)");
}

} // namespace

TEST_F(MainWindowTest, EveryControlIsAnnouncedByItsCaptionOrLabel)
{
    start();
    auto* w = frmprincipal;
    EXPECT_EQ(unnamedControls(w), QStringList());

    // The expected names carry no padding: the layout test finds " Infos" on BitBtn1 and two
    // spaces either side of the title of GroupBox1, yet both names here start and end with a
    // letter.
    const struct {
        QWidget* control;
        QString name;
    } names[] = {
        {w->DBLookupComboBox1, QStringLiteral("Cat\u00e9gories :")},
        {w->DBGrid2, QStringLiteral("Articles :")},
        {w->DBGrid1, QStringLiteral("Ma liste de courses")},
        {w->Button3, QStringLiteral("Ajouter \u00e0 ma liste de courses")},
        {w->BitBtn1, QStringLiteral("Infos")},
        {w->GroupBox1, QStringLiteral("S\u00e9lection des articles")},
        {w->Image1, QStringLiteral("Caddie de courses")},
        {w->Image2, QStringLiteral("Filbrac")},
    };
    for (const auto& n : names)
        EXPECT_EQ(accessibleName(n.control), n.name);
    // The link from label to control is checked apart from the name, since a name set directly on
    // the control would satisfy the loop above as well.
    EXPECT_EQ(w->Label1->buddy(), w->DBLookupComboBox1);
    EXPECT_EQ(w->Label2->buddy(), w->DBGrid2);
}

TEST_F(MainWindowTest, TheHiddenTotalButtonIsNotAnnounced)
{
    start();
    auto* w = frmprincipal;
    EXPECT_EQ(exposedHiddenControls(w), QStringList());

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w->GroupBox2);
    ASSERT_NE(list, nullptr);
    // Collected as objects so that the buttons can be looked up by identity. Finding Button5 shows
    // that the walk reached real children, without which the absence of Button7 would prove
    // nothing.
    QList<QObject*> children;
    for (int i = 0; i < list->childCount(); ++i)
        children << list->child(i)->object();
    EXPECT_FALSE(children.contains(w->Button7));
    EXPECT_TRUE(children.contains(w->Button5));
    EXPECT_EQ(list->indexOfChild(list->child(0)), 0);
}
