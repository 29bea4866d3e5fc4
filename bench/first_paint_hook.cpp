// Bench-only, linked into the start-up measuring executables and never into
// the program: quits right after the first paint of a top-level window that
// is not a dialog (an error box at start does not end the measurement).
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (widget->isWindow() && !qobject_cast<const QDialog*>(widget)) {
                m_seen = true;
                // Queued: the rest of this paint pass and its flush to the screen come first.
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            }
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installQuitAfterFirstPaint()
{
    QCoreApplication::instance()->installEventFilter(new QuitAfterFirstPaint(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQuitAfterFirstPaint)
