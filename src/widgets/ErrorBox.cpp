#include "ErrorBox.h"

#include "Errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <cxxabi.h>  // __cxa_demangle, for the fatal box's error kind
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace filbrac::ui {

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
    } catch (const filbrac::Abort&) {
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

// Drops the mouse press being delivered, if any, once the box is closed. A
// press on a button first takes the focus from the control before it; when
// leaving that control raises an error, the box runs before the press reaches
// the button, so the button would go down after the box, with its release
// long gone, and stay drawn pressed. The press is dropped as the one that
// brought an error, as a click refused by the control that kept the focus.
class PressInFlight : public QObject {
public:
    using QObject::QObject;

    static void dropNext()
    {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app)
            return;
        auto* dropper = new PressInFlight(app);
        app->installEventFilter(dropper);
        // Only the press already under way, delivered before the event loop
        // takes its next turn; a later click goes through.
        QMetaObject::invokeMethod(dropper, [dropper] { delete dropper; }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            return false;
        deleteLater();
        QCoreApplication::instance()->removeEventFilter(this);
        return true;
    }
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
    deliver(QCoreApplication::applicationName(), errorBoxText(report.message));
    PressInFlight::dropNext();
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

} // namespace filbrac::ui
