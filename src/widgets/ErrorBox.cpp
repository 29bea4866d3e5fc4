#include "ErrorBox.h"

#include "Errors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMessageBox>
#include <QPointer>

#include <cxxabi.h>  // __cxa_demangle, for the fatal box's error kind
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace filbrac::widgets {

namespace {

ErrorSink& errorSink()
{
    static ErrorSink sink;
    return sink;
}

// What the box shows for one exception in flight.
struct ErrorReport {
    bool silent = false;
    QString message;
};

// Walks the chain of nested exceptions; the innermost non-empty message wins.
void describe(const std::exception_ptr& error, ErrorReport& report)
{
    try {
        std::rethrow_exception(error);
    } catch (const filbrac::data::Abort&) {
        report.silent = true;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        if (!message.isEmpty())
            report.message = message;
        try {
            std::rethrow_if_nested(e);
        } catch (...) {
            describe(std::current_exception(), report);
        }
    } catch (...) {
        // Not one of ours, nothing to read from it: keep what the outer level said.
    }
}

QString demangled(const char* mangled)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

// A press on a button first takes the focus from the control before it; when
// leaving that control raises an error, the box runs before the press reaches
// the button, which would then go down after the box, with its release long
// gone, and stay drawn pressed. Such a press is dropped: the control that
// kept the focus refused the click. Only a press whose focus change brought
// an error is dropped, in the same turn of the event loop.
class PressGuard : public QObject {
public:
    using QObject::QObject;

    static PressGuard* instance()
    {
        static QPointer<PressGuard> guard;
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!guard && app) {
            guard = new PressGuard(app);
            app->installEventFilter(guard);
        }
        return guard;
    }

    // Whether a press is moving the focus, read before the box takes its own clicks.
    bool pressMovingFocus() const { return m_pressMovingFocus; }

    // The box is closed: drop the press that moved the focus, still to be delivered.
    void dropPress()
    {
        m_dropPress = true;
        QMetaObject::invokeMethod(this, [this] { m_pressMovingFocus = m_dropPress = false; }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
                m_pressMovingFocus = true;
                QMetaObject::invokeMethod(this, [this] { m_pressMovingFocus = m_dropPress = false; }, Qt::QueuedConnection);
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const bool drop = m_dropPress;
            m_pressMovingFocus = m_dropPress = false;
            return drop;
        }
        default:
            return false;
        }
    }

private:
    bool m_pressMovingFocus = false;
    bool m_dropPress = false;
};

void deliver(const QString& title, const QString& text)
{
    if (const ErrorSink& sink = errorSink()) {
        sink(title, text);
        return;
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QPointer<QWidget> owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton, owner);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

QString errorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showError(std::exception_ptr error)
{
    if (!error)
        return;
    ErrorReport report;
    describe(error, report);
    if (report.silent)
        return;
    PressGuard* guard = PressGuard::instance();
    const bool pressUnderWay = guard && guard->pressMovingFocus();
    deliver(QCoreApplication::applicationName(), errorBoxText(report.message));
    if (pressUnderWay && guard)
        guard->dropPress();
}

void watchPressesForErrors()
{
    PressGuard::instance();
}

void guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        showError(std::current_exception());
    }
}

QString fatalErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Exception %1 : %2")
            .arg(demangled(typeid(e).name()), errorBoxText(QString::fromUtf8(e.what())));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return QStringLiteral("Exception %1.").arg(type ? demangled(type->name()) : QStringLiteral("inconnue"));
    }
}

void showFatalError(std::exception_ptr error)
{
    if (error)
        deliver(QStringLiteral("Erreur d'application"), fatalErrorText(error));
}

void setErrorSink(ErrorSink sink)
{
    errorSink() = std::move(sink);
}

} // namespace filbrac::widgets
