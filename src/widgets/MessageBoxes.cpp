/*
 * Asks the user a question in a modal box and returns the button that answers it. Both
 * messageDlg() forms put the requested buttons into the order of buttonOrder; the shorter one
 * picks a default and passes on to the longer, which holds a ModalHold while it gets the answer
 * from the responder, if one is set, or else from showBox(). confirm(), information() and
 * confirmDelete() are fixed questions built on the shorter form.
 */
#include "MessageBoxes.h"

#include "ModalGate.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <array>
#include <utility>

namespace filbrac::widgets {

namespace {

MessageBoxResponder& responder()
{
    // Returned by reference so that setMessageBoxResponder() can replace it; while it is empty,
    // the real box is shown.
    static MessageBoxResponder r;
    return r;
}

// Buttons always appear in this order, whatever the request's order.
constexpr std::array<std::pair<MsgButton, const char*>, 4> buttonOrder{{
    {MsgButton::Yes, "&Oui"},
    {MsgButton::No, "&Non"},
    {MsgButton::Ok, "OK"},
    {MsgButton::Cancel, "Annuler"},
}};

bool has(const std::vector<MsgButton>& buttons, MsgButton b)
{
    return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

MsgButton defaultFor(const std::vector<MsgButton>& buttons)
{
    // Ok wins over Yes, and without either the first button is taken: {No, Cancel} gives No.
    for (MsgButton b : {MsgButton::Ok, MsgButton::Yes})
        if (has(buttons, b))
            return b;
    return buttons.empty() ? MsgButton::Ok : buttons.front();
}

// What Esc and the close box answer: never a yes.
MsgButton cancelFor(const std::vector<MsgButton>& buttons)
{
    // {Yes, No} gives No, while {Yes, No, Cancel} gives Cancel. A box with Ok alone also gives
    // Cancel, so a caller can receive an answer it offered no button for.
    if (!has(buttons, MsgButton::Cancel) && has(buttons, MsgButton::No))
        return MsgButton::No;
    return MsgButton::Cancel;
}

// A QMessageBox whose Esc and close box end it as a cancel whatever buttons it
// holds, and that centres itself on the monitor of the window active when asked.
class FilbracMessageBox : public QMessageBox {
public:
    FilbracMessageBox(QWidget* owner, QScreen* screen) : QMessageBox(owner), m_screen(screen) {}
    bool cancelled() const { return m_cancelled; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            // Kept in a flag because no button was clicked, so clickedButton() could not tell
            // showBox() of the cancel.
            m_cancelled = true;
            QDialog::reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        m_cancelled = true;
        QDialog::closeEvent(event);  // skips QMessageBox's, which needs an escape button
    }
    void showEvent(QShowEvent* event) override
    {
        // QMessageBox settles its size in its own showEvent, so centring has to come after it.
        QMessageBox::showEvent(event);
        if (m_screen)
            centreOnScreen(this, m_screen);
    }

private:
    QScreen* m_screen;
    bool m_cancelled = false;
};

MsgButton showBox(const MessageBoxRequest& request)
{
    QWidget* owner = QApplication::activeWindow();
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    FilbracMessageBox box(owner, screen);
    box.setIcon(request.icon == MsgIcon::Error ? QMessageBox::Critical : QMessageBox::Information);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    // Plain text shows characters such as < and & in a message as they are, instead of reading
    // them as markup.
    box.setTextFormat(Qt::PlainText);

    // clickedButton() returns only a pointer, so each button is kept with the answer it stands
    // for.
    std::vector<std::pair<QPushButton*, MsgButton>> shown;
    for (const auto& [kind, label] : buttonOrder) {
        if (!has(request.buttons, kind))
            continue;
        // One role for all keeps the buttons in our order on every platform layout.
        QPushButton* button = box.addButton(QString::fromUtf8(label), QMessageBox::ActionRole);
        shown.emplace_back(button, kind);
        if (kind == request.defaultButton)
            box.setDefaultButton(button);
    }
    box.exec();

    if (!box.cancelled()) {
        for (const auto& [button, kind] : shown)
            if (box.clickedButton() == button)
                return kind;
    }
    return cancelFor(request.buttons);
}

} // namespace

MsgButton messageDlg(const QString& title, const QString& text, const std::vector<MsgButton>& buttons, MsgIcon icon)
{
    std::vector<MsgButton> ordered;
    for (const auto& entry : buttonOrder)
        if (has(buttons, entry.first))
            ordered.push_back(entry.first);
    // Sorted before the default is chosen, because defaultFor() may fall back on the first button:
    // {Cancel, No} becomes {No, Cancel} and defaults to No.
    return messageDlg(title, text, ordered, icon, defaultFor(ordered));
}

MsgButton messageDlg(const QString& title, const QString& text, const std::vector<MsgButton>& buttons, MsgIcon icon,
                     MsgButton defaultButton)
{
    // Walking buttonOrder also removes duplicates: {Cancel, Ok, Ok} becomes {Ok, Cancel}.
    std::vector<MsgButton> ordered;
    for (const auto& entry : buttonOrder)
        if (has(buttons, entry.first))
            ordered.push_back(entry.first);
    // A default that is not among the buttons is replaced by defaultFor()'s choice, so showBox()
    // can find it whenever there is a button.
    const MessageBoxRequest request{title, text, ordered, has(ordered, defaultButton) ? defaultButton : defaultFor(ordered), icon};
    // Answered or not, the box is open for as long as the question is asked.
    const ModalHold asking;
    if (const MessageBoxResponder& answer = responder())
        return answer(request);
    return showBox(request);
}

bool confirm(const QString& text)
{
    // Yes is the default button; Esc and the close box come back as No, hence false.
    return messageDlg(QStringLiteral("Confirmer"), text, {MsgButton::Yes, MsgButton::No}) == MsgButton::Yes;
}

void information(const QString& text)
{
    messageDlg(QStringLiteral("Informations"), text, {MsgButton::Ok});
}

bool confirmDelete()
{
    // Ok is the default button here, and Esc or the close box answers Cancel, so the result is
    // false.
    return messageDlg(QStringLiteral("Confirmer"), QStringLiteral("Supprimer l'enregistrement ?"),
                      {MsgButton::Ok, MsgButton::Cancel})
        == MsgButton::Ok;
}

void setMessageBoxResponder(MessageBoxResponder responder_)
{
    responder() = std::move(responder_);
}

} // namespace filbrac::widgets
