#pragma once
// Layout checks shared by the window tests: a table of where each control
// stands and what it says, and what a screen reader would find unnamed.
#include "TilePanel.h"
#include "qt_printers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace filbrac::test {

using namespace filbrac::widgets;

struct Placement {
    const char* name;
    QWidget* control;
    QWidget* container;
    QRect geometry;   // in the container's client area
    QString text;
};

// Geometry relative to the container's client area (a tile panel's client starts inside its frame).
inline QRect clientGeometry(const QWidget* control)
{
    QRect r = control->geometry();
    if (qobject_cast<const TilePanel*>(control->parentWidget()))
        r.translate(-TilePanel::frameSize, -TilePanel::frameSize);
    return r;
}

// The caption or text a control shows; empty for controls without one.
inline QString textOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return {};
}

// A control as a failure message names it: its object name, else its class and place.
inline QString describe(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    const QRect r = w->geometry();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(QString::fromLatin1(w->metaObject()->className()))
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Each control has the container, client geometry and text its row gives.
inline void expectPlacements(std::initializer_list<Placement> table)
{
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.control, nullptr);
        EXPECT_EQ(p.control->parentWidget(), p.container);
        EXPECT_EQ(clientGeometry(p.control), p.geometry);
        EXPECT_EQ(textOf(p.control), p.text);
    }
}

// The controls of `window` a screen reader would announce without a name: each
// shown control that takes the focus, and each picture, whose accessible name
// is blank.
inline QStringList unnamedControls(QWidget* window)
{
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window))
            continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        const auto* picture = qobject_cast<const QLabel*>(w);
        const bool isPicture = (picture && !picture->pixmap().isNull()) || (iface && iface->role() == QAccessible::Graphic);
        if (!(w->focusPolicy() & Qt::TabFocus) && !isPicture)
            continue;
        if (w->focusProxy())
            continue;   // announced through the control it passes the focus to
        if (!iface || iface->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << describe(w);
    }
    return unnamed;
}

// The hidden controls a screen reader would still find in `window`'s
// accessible tree, each with the container that lists it (the content of
// grids, lists, choosers and tab bars is not walked: a closed chooser's list is
// hidden by design, and a tab bar lists its scroll buttons whether shown or not).
inline QStringList exposedHiddenControls(QWidget* window)
{
    QStringList exposed;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            if (!child)
                continue;
            if (auto* w = qobject_cast<QWidget*>(child->object()); w && !w->isVisibleTo(window)) {
                const auto* container = qobject_cast<const QWidget*>(node->object());
                exposed << describe(w) + (container ? QStringLiteral(" in ") + describe(container) : QString());
                continue;   // what it holds is hidden with it
            }
            const QAccessible::Role role = child->role();
            if (role != QAccessible::Table && role != QAccessible::List && role != QAccessible::Tree
                && role != QAccessible::ComboBox && role != QAccessible::PageTabList)
                walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(window));
    return exposed;
}

} // namespace filbrac::test
