// Containers as a screen reader finds them once the kit's interfaces are
// installed: only the children they show, Qt's own names and roles kept.
#include "ShownChildrenAccessible.h"

#include <QAccessible>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Runs one check over several kinds of container, each described by a case with a factory and the
// role and name expected of it. The test builds the container, gives it one shown and one hidden
// button, and reads it back through its accessible interface. The interfaces have to be installed
// before the first query, because Qt keeps the interface it has once made for an object.
struct ContainerCase {
    const char* name;
    // A factory, not a widget: the case table is built apart from the test body, and a QWidget
    // needs a QApplication. The caller owns the result.
    std::function<QWidget*()> make;
    QAccessible::Role role;
    QString accessibleName;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of the type;
// without it a failing case would be printed as raw bytes.
void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.name; }

class ShownChildren : public ::testing::TestWithParam<ContainerCase> {};

} // namespace

TEST_P(ShownChildren, ListsOnlyTheShownChildren)
{
    filbrac::widgets::installShownChildrenOnly();
    std::unique_ptr<QWidget> container(GetParam().make());
    auto* shown = new QPushButton(QStringLiteral("Shown"), container.get());
    auto* hidden = new QPushButton(QStringLiteral("Hidden"), container.get());
    // An explicit hide() outlasts the parent's show(), while the other button appears along with
    // the container.
    hidden->hide();
    container->show();

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(container.get());
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), GetParam().role);
    EXPECT_EQ(iface->text(QAccessible::Name), GetParam().accessibleName);
    QList<QObject*> children;
    for (int i = 0; i < iface->childCount(); ++i)
        children << iface->child(i)->object();
    // Membership is tested rather than an exact count, since a container such as a tool bar may
    // have children of its own.
    EXPECT_TRUE(children.contains(shown));
    EXPECT_FALSE(children.contains(hidden));
    const int at = int(children.indexOf(shown));
    // child() and indexOfChild() must agree on the numbering, which skips hidden children.
    EXPECT_EQ(iface->indexOfChild(iface->child(at)), at);
    // The hidden button still has an interface of its own; its container just does not count it.
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(hidden)), -1);
}

// The group box's name loses its blanks and access key mark, " &Options " giving "Options", and
// the status bar is named by its message. The last two cases are plain widgets that differ only in
// the Qt::Dialog flag, which decides the role. The case names end up in the test names, so they
// must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Containers, ShownChildren,
    ::testing::Values(
        ContainerCase{"dialog", [] { auto* d = new QDialog; d->setWindowTitle(QStringLiteral("Titre")); return static_cast<QWidget*>(d); },
                      QAccessible::Dialog, QStringLiteral("Titre")},
        ContainerCase{"groupBox", [] { return static_cast<QWidget*>(new QGroupBox(QStringLiteral(" &Options "))); },
                      QAccessible::Grouping, QStringLiteral("Options")},
        ContainerCase{"toolBar", [] { auto* toolBar = new QToolBar; toolBar->setAccessibleName(QStringLiteral("Outils")); return static_cast<QWidget*>(toolBar); },
                      QAccessible::ToolBar, QStringLiteral("Outils")},
        ContainerCase{"statusBar", [] { auto* s = new QStatusBar; s->showMessage(QStringLiteral("Prêt")); return static_cast<QWidget*>(s); },
                      QAccessible::StatusBar, QStringLiteral("Prêt")},
        ContainerCase{"stackedPages", [] { return static_cast<QWidget*>(new QStackedWidget); }, QAccessible::LayeredPane, QString()},
        ContainerCase{"plainWindow", [] { return new QWidget; }, QAccessible::Window, QString()},
        ContainerCase{"plainDialogWindow", [] { return new QWidget(nullptr, Qt::Dialog); }, QAccessible::Dialog, QString()}),
    [](const ::testing::TestParamInfo<ContainerCase>& testInfo) { return std::string(testInfo.param.name); });
