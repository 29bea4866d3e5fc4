#pragma once
// The program's one kind of question and notice box, and a hook through
// which tests answer it without showing anything.
#include <QString>
#include <functional>
#include <vector>

namespace filbrac::widgets {

enum class MsgButton { Yes, No, Ok, Cancel };
// The box's icon: questions and notices inform; a refusal or a failure is an error.
enum class MsgIcon { Information, Error };

// One request as a message box would show it.
struct MessageBoxRequest {
    QString title;
    QString text;
    std::vector<MsgButton> buttons;   // in the order shown
    MsgButton defaultButton;
    MsgIcon icon = MsgIcon::Information;
};

// Shows a modal box (information icon unless told otherwise, no heading,
// buttons "&Oui" "&Non" "OK" "Annuler" in that order). Returns the pressed
// button; Esc and the close box give Cancel (or No when there is no Cancel button).
MsgButton messageDlg(const QString& title, const QString& text, const std::vector<MsgButton>& buttons,
                     MsgIcon icon = MsgIcon::Information);
// The same with another default button, for a question whose safe answer is
// not the first one ("&Non" before a loss).
MsgButton messageDlg(const QString& title, const QString& text, const std::vector<MsgButton>& buttons, MsgIcon icon,
                     MsgButton defaultButton);

// "Confirmer" with "&Oui" (default) and "&Non": true only for "&Oui".
bool confirm(const QString& text);
// "Informations" with one "OK".
void information(const QString& text);
// A data grid's delete confirmation: "Supprimer l'enregistrement ?", "OK"/"Annuler".
bool confirmDelete();

// Tests: answer every box through `responder` instead of showing it; pass
// nullptr to show real boxes again.
using MessageBoxResponder = std::function<MsgButton(const MessageBoxRequest&)>;
void setMessageBoxResponder(MessageBoxResponder responder);

} // namespace filbrac::widgets
