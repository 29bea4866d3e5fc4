#include "FixedDialog.h"

#include "TitleBar.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace filbrac::widgets {

FixedDialog::FixedDialog(QWidget* parent, QSize clientSize)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (clientSize.isValid())
        setFixedSize(clientSize);
    filbrac::widgets::applyWindowLook(this);
    filbrac::widgets::setTitleBarButtons(this, filbrac::widgets::TitleBarButtons::None);
}

void FixedDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The dialog has no minimise button, but some window managers draw one
    // whatever the hints say; minimising would hide the main window with it.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMinimized); }, Qt::QueuedConnection);
    }
}

void FixedDialog::closeEvent(QCloseEvent* event)
{
    // A close asked from outside (Alt+F4, the window manager) is refused; the
    // window's own buttons close it through close() or done().
    if (event->spontaneous() && !m_closableFromOutside) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FixedDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog closes on Esc and clicks the default button on Enter.
    if (event->matches(QKeySequence::Cancel) || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FixedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    filbrac::widgets::centreOnScreen(this);
}

} // namespace filbrac::widgets
