#pragma once
// The phone window: the shopping list's text as QR codes that a phone's
// camera reads as text. A list too long for one code is split at whole lines
// into several, shown one at a time.
#include "FixedDialog.h"

#include <string>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace filbrac::widgets {
class QrCodeView;
}

namespace filbrac::ui {

class Tfrmtelephone : public widgets::FixedDialog {
    Q_OBJECT
public:
    explicit Tfrmtelephone(QWidget* parent = nullptr);

    // Makes the codes of the list's text form (ListText.h) and shows the
    // first. Raises an error when a line cannot fit in a code.
    void showList(const std::string& utf8Text);

    void Button1Click();   // "&Précédent": the previous code
    void Button2Click();   // "&Suivant": the next code
    void Button3Click();   // "&Fermer"

    // The text each code holds, in order, and the one shown (0-based).
    const std::vector<std::string>& codeTexts() const { return m_texts; }
    int currentCode() const { return m_current; }

    widgets::QrCodeView* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

protected:
    // Esc closes the window, as "&Fermer" does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showCode(int index);

    std::vector<std::string> m_texts;
    int m_current = 0;
};

} // namespace filbrac::ui
