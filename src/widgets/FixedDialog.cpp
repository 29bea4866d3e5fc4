#include "FixedDialog.h"

#include "WindowLayout.h"

#include <QCloseEvent>
#include <QKeyEvent>

FixedDialog::FixedDialog(QWidget* parent, QSize clientSize)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (clientSize.isValid())
        setFixedSize(clientSize);
    filbrac::ui::applyWindowLook(this);
}

void FixedDialog::closeEvent(QCloseEvent* event)
{
    // A close asked from outside (Alt+F4, the window manager) is refused; the
    // window's own buttons close it through close() or done().
    if (event->spontaneous()) {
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
    filbrac::ui::centreOnScreen(this);
}
