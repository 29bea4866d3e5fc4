/*
 * Filters the application's events for as long as an InputGuard lives, swallowing user input meant
 * for widgets outside one allowed widget tree. The constructor hooks eventFilter() into the
 * application and the destructor unhooks it. Returning true ends an event's delivery; false lets
 * it go on, which is what paint and timer events get.
 */
#include "InputGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace filbrac::report {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputGuard::InputGuard(QWidget* allowed) : m_allowed(allowed)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputGuard::~InputGuard()
{
    // The application may already be gone when the guard is destroyed.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type()))
        return false;
    // Null once the allowed window has been destroyed; from then on input to any widget is
    // dropped.
    QWidget* allowed = m_allowed.data();
    // isAncestorOf() stops at window boundaries, so a separate dialog opened from the allowed
    // window is blocked too.
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return !(allowed && (widget == allowed || allowed->isAncestorOf(widget)));
    // A native window hands its input on to its widgets, which are filtered above.
    if (qobject_cast<QWindow*>(watched))
        return false;
    // Shortcuts are delivered to actions and shortcut objects, not to widgets.
    return event->type() == QEvent::Shortcut;
}

} // namespace filbrac::report
