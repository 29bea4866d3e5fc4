/*
 * Builds the dialog that shows a list's text as QR codes and steps through them. showList comes
 * first: it splits the text, checks that each piece can be encoded and stores the pieces in
 * m_texts. From then on showCode alone moves m_current and redraws the code, its caption and the
 * button states, for showList and for both step buttons.
 */
#include "Utelephone.h"

#include "ListText.h"

#include "ErrorBox.h"
#include "QrCode.h"
#include "QrCodeView.h"
#include "WindowLayout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

// A label of fixed size with its text centred, named after its text.
QLabel* makeCentredLabel(QWidget* parent, const QRect& geometry, bool wrapped)
{
    auto* label = new QLabel(parent);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrapped);
    return label;
}

// The articles a code holds: its lines but the title and the total.
int articlesIn(const std::string& text, bool last)
{
    // Newlines separate the lines, so there is one line more than newlines: a title, two articles
    // and a total hold 3 newlines, 4 lines, and give 4 - 1 - 1 = 2. The floor of 0 covers a text
    // with too few lines.
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    return std::max(0, lines - 1 - (last ? 1 : 0));
}

QString articleCount(int articles)
{
    return QString::number(articles) + (articles == 1 ? QStringLiteral(" article") : QStringLiteral(" articles"));
}

} // namespace

Tfrmtelephone::Tfrmtelephone(QWidget* parent) : FixedDialog(parent, {540, 668})
{
    setWindowTitle(QStringLiteral("Liste pour le t\u00e9l\u00e9phone"));
    setClosableFromOutside(true);
    // Placed on multiples of 4 pixels: the code's corner falls on a whole
    // device pixel at the scales 1, 1.25, 1.5 and 2.
    Image1 = new QrCodeView(this);
    Image1->setGeometry(20, 16, 500, 500);
    Label1 = makeCentredLabel(this, {20, 524, 500, 44}, true);
    Label1->setText(QStringLiteral("Visez ce code avec l'appareil photo du t\u00e9l\u00e9phone : la liste s'affiche en texte."));
    Label1->setAccessibleName(Label1->text());
    Button1 = makeButton(this, QStringLiteral("&Pr\u00e9c\u00e9dent"), {20, 584, 110, 25});
    Label2 = makeCentredLabel(this, {140, 584, 260, 25}, false);
    Button2 = makeButton(this, QStringLiteral("&Suivant"), {410, 584, 110, 25});
    Button3 = makeButton(this, QStringLiteral("&Fermer"), {215, 628, 110, 25});
    setTabChain({Button2, Button1, Button3});

    connectGuarded(Button1, this, &Tfrmtelephone::Button1Click);
    connectGuarded(Button2, this, &Tfrmtelephone::Button2Click);
    connectGuarded(Button3, this, &Tfrmtelephone::Button3Click);
}

void Tfrmtelephone::showList(const std::string& utf8Text)
{
    std::vector<std::string> texts = filbrac::data::splitListText(utf8Text, qrCapacity());
    // Every code is checked before the window changes.
    for (const std::string& text : texts)
        encodeQr(text);
    // Reached only when no encodeQr call threw, so after an error the former texts and m_current
    // still belong together. The trial codes are dropped; showCode encodes its text again.
    m_texts = std::move(texts);
    showCode(0);
    (Button2->isEnabled() ? Button2 : Button3)->setFocus();
}

// The index must be valid in m_texts; it is not checked here, so callers check it first.
void Tfrmtelephone::showCode(int index)
{
    m_current = index;
    const int count = static_cast<int>(m_texts.size());
    const std::string& text = m_texts[static_cast<std::size_t>(index)];
    Image1->setModules(encodeQr(text));
    // Only the last code is counted as holding the total. A list that fits in one code has index 0
    // == count - 1 and so counts as last too.
    const QString holds = articleCount(articlesIn(text, index == count - 1));
    Image1->setAccessibleName(count == 1 ? QStringLiteral("Code QR de la liste : ") + holds
                                         : QStringLiteral("Code QR de la liste (%1/%2) : ").arg(index + 1).arg(count)
                                               + holds);
    Label2->setText(QStringLiteral("Code %1 sur %2").arg(index + 1).arg(count));
    Label2->setAccessibleName(Label2->text());
    Button1->setEnabled(index > 0);
    Button2->setEnabled(index < count - 1);
    // A button disabled under the focus would leave the keys nowhere.
    if (!focusWidget() || !focusWidget()->isEnabled())
        (Button2->isEnabled() ? Button2 : (Button1->isEnabled() ? Button1 : Button3))->setFocus();
}

void Tfrmtelephone::Button1Click()
{
    if (m_current > 0)
        showCode(m_current - 1);
}

void Tfrmtelephone::Button2Click()
{
    // Before showList has run, m_texts is empty and 0 + 1 < 0 is false, so a direct call does
    // nothing.
    if (m_current + 1 < static_cast<int>(m_texts.size()))
        showCode(m_current + 1);
}

void Tfrmtelephone::Button3Click()
{
    close();
}

void Tfrmtelephone::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    FixedDialog::keyPressEvent(event);
}

} // namespace filbrac::ui
