#include "ShownChildrenAccessible.h"

#include "WindowLayout.h"

#include <QAccessibleWidget>
#include <QDialog>
#include <QGroupBox>
#include <QStatusBar>
#include <QToolBar>

namespace filbrac::widgets {

namespace {

class ShownChildrenAccessible : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Qt's own names for these containers: a group box's title, a status bar's message.
    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t != QAccessible::Name || !text.isEmpty())
            return text;
        if (auto* box = qobject_cast<QGroupBox*>(widget()))
            return accessibleCaption(box->title());
        if (auto* bar = qobject_cast<QStatusBar*>(widget()))
            return bar->currentMessage();
        return text;
    }

    int childCount() const override { return int(shownChildren().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> children = shownChildren();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(shownChildren().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> shownChildren() const
    {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && !child->isWindow() && !child->isHidden())
                shown.append(child);
        }
        return shown;
    }
};

QAccessibleInterface* shownChildrenOnly(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A plain widget made a window (the main window, the report's progress
    // window) is announced as a window or a dialog, not as a blank filler.
    if (className == QLatin1String("QWidget") && widget->isWindow())
        return new ShownChildrenAccessible(widget, widget->windowType() == Qt::Dialog ? QAccessible::Dialog
                                                                                      : QAccessible::Window);
    if (className == QLatin1String("QDialog"))
        return new ShownChildrenAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1String("QToolBar"))
        return new ShownChildrenAccessible(widget, QAccessible::ToolBar);
    if (className == QLatin1String("QStatusBar"))
        return new ShownChildrenAccessible(widget, QAccessible::StatusBar);
    if (className == QLatin1String("QStackedWidget"))
        return new ShownChildrenAccessible(widget, QAccessible::LayeredPane);
    // A group box made checkable before it is first announced keeps Qt's own
    // interface, which tells and toggles its check (this one does not).
    if (className == QLatin1String("QGroupBox") && !static_cast<QGroupBox*>(widget)->isCheckable())
        return new ShownChildrenAccessible(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installShownChildrenOnly()
{
    static const bool installed = (QAccessible::installFactory(shownChildrenOnly), true);
    (void)installed;
}

} // namespace filbrac::widgets
