#pragma once
// The desktop session's end (X11 session management): the session manager
// asks each program to keep its users' work before a logout or a shutdown.
#include <functional>

class QGuiApplication;

namespace filbrac::ui {

class RecoveryKeeper;

// Whether the session may end. With the user there (`interaction`), the
// quit question is asked (`quitQuestion` returns false for "Annuler");
// then, or without anyone to ask, the recovery copies are brought up to
// date, text still being typed included.
bool sessionMayEnd(bool interaction, RecoveryKeeper& keeper, const std::function<bool()>& quitQuestion);
// Answers the application's commitDataRequest through sessionMayEnd,
// cancelling the logout when it may not end.
void watchSessionEnd(QGuiApplication& app, RecoveryKeeper& keeper, std::function<bool()> quitQuestion);

} // namespace filbrac::ui
