#include "FixedDialog.h"

#include "WindowLayout.h"

#include <QKeyEvent>
#include <QScreen>

FixedDialog::FixedDialog(QWidget* parent, QSize clientSize)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    if (clientSize.isValid())
        setFixedSize(clientSize);
    filbrac::ui::applyWindowLook(this);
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
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}
