#pragma once
// The one place where every error ends: the application's error box.
#include <QAbstractButton>
#include <QString>
#include <exception>
#include <functional>

namespace filbrac::widgets {

// The text the box shows for a message: a full stop is appended when the
// message is not empty and its last character's code is above '.'.
QString errorBoxText(const QString& message);

// Shows the error box for the exception in flight (an Abort shows nothing).
// Call from a catch block or with std::current_exception().
void showError(std::exception_ptr error);

// Starts watching mouse presses that move the focus, so that a press whose
// focus change raised an error is dropped after the error box (a button would
// otherwise stay drawn pressed). Every window's look sets it up.
void watchPressesForErrors();

// Runs a handler; an exception escaping it goes to showError and the program
// goes on. Every event handler boundary (button clicks, widget key and focus
// events, creation and show handlers) goes through here.
void guarded(const std::function<void()>& handler);

// A slot running a window's handler through guarded():
//   connect(Button5, &QPushButton::clicked, this, guardedHandler(this, &Tfrmprincipal::Button5Click));
template <class Window>
auto guardedHandler(Window* window, void (Window::*handler)())
{
    return [window, handler] { guarded([window, handler] { (window->*handler)(); }); };
}

// Wires a button's click to a window's handler through guarded().
template <class Window>
void connectGuarded(QAbstractButton* button, Window* window, void (Window::*handler)())
{
    QObject::connect(button, &QAbstractButton::clicked, window, guardedHandler(window, handler));
}

// The fatal box for an error that escaped start-up itself, outside every
// handler: titled "Erreur d'application", it names the error's kind and message.
void showFatalError(std::exception_ptr error);
QString fatalErrorText(std::exception_ptr error);

// Tests: receive each error box's final text instead of showing it; nullptr restores.
using ErrorSink = std::function<void(const QString& title, const QString& text)>;
void setErrorSink(ErrorSink sink);

} // namespace filbrac::widgets
