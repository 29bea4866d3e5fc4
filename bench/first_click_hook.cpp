// Bench-only, linked into a start-up measuring executable and never into the
// program: after the first paint of the main window, clicks its "Liste des
// catégories" button and quits right after the first paint of the window that
// click opens, so that the measure runs from start to the first answer to a click.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

const QString buttonText = QStringLiteral("Liste des cat\u00e9gories");

QAbstractButton* buttonIn(QWidget* window)
{
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->text() == buttonText)
            return button;
    return nullptr;
}

class QuitAfterClickAnswer : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow())
            return false;
        if (!m_mainWindow && !qobject_cast<QDialog*>(widget)) {
            m_mainWindow = widget;
            // Queued: the main window's first paint reaches the screen before the click.
            QTimer::singleShot(0, widget, [widget] {
                if (QAbstractButton* button = buttonIn(widget))
                    button->click();
                else
                    QCoreApplication::exit(2);
            });
        } else if (m_mainWindow && widget != m_mainWindow && !m_quitting) {
            m_quitting = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    QWidget* m_mainWindow = nullptr;
    bool m_quitting = false;
};

void installQuitAfterClickAnswer()
{
    QCoreApplication::instance()->installEventFilter(new QuitAfterClickAnswer(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQuitAfterClickAnswer)
