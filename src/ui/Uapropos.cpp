/*
 * Lays out a fixed-size window at absolute positions and wires its two buttons. Mouse clicks reach
 * BitBtn1Click and BitBtn2Click through connectGuarded, and Enter takes the same path because
 * keyPressEvent turns it into a click on the focused button. The mail button passes the text of
 * mailLink to a separate process and leaves the window open.
 */
#include "Uapropos.h"

#include "ErrorBox.h"
#include "Pictures.h"
#include "WindowLayout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

using namespace filbrac::widgets;

namespace filbrac::ui {

filbrac::widgets::CreatedOnFirstUse<Tfrmapropos> frmapropos;

namespace {

const QColor purple(128, 0, 128);
const QColor teal(0, 128, 128);
const QColor titleBarBlue(0, 0, 255);

// A title line in the display face, bold italic, sized to its text.
QLabel* makeTitle(QWidget* parent, const QString& text, QPoint at, const QColor& color, int pixelSize)
{
    // Created empty: the text is given only after the font is set, since the label's size depends
    // on both.
    QLabel* label = makeLabel(parent, QString(), at, color, true, true);
    QFont font(QStringLiteral("Elephant"));
    font.setPixelSize(pixelSize);
    label->setFont(styledFont(font, true, true));
    setAutoSizeTextWhenShown(label, text);
    // The spaces that pad the caption are kept out of the accessible name: " Filbrac  1.0  "
    // becomes "Filbrac 1.0".
    label->setAccessibleName(text.simplified());
    return label;
}

} // namespace

Tfrmapropos::Tfrmapropos(QWidget* parent) : FixedDialog(parent, {492, 269})
{
    setWindowTitle(QStringLiteral("A props"));
    Image1 = makePicture(this, trolleyPicture, {16, 16, 153, 113}, QStringLiteral("Chariot de courses"));
    Label1 = makeTitle(this, QStringLiteral(" Filbrac  1.0  "), {200, 16}, purple, 29);
    Panel1 = new QWidget(this);
    Panel1->setGeometry(246, 80, 190, 5);
    // A plain child widget does not paint its palette's Window colour unless this is set; without
    // it the bar would not show.
    Panel1->setAutoFillBackground(true);
    QPalette bar = Panel1->palette();
    bar.setColor(QPalette::Window, titleBarBlue);
    Panel1->setPalette(bar);
    Panel1->setAccessibleName(QStringLiteral("Barre bleue"));
    Label2 = makeTitle(this, QString::fromUtf8(FILBRAC_ABOUT_SUBTITLE), {216, 106}, teal, 24);
    Image2 = makePicture(this, freewareBanner, {16, 159, 211, 41}, QStringLiteral("Banni\u00e8re Filbrac"));
    Image2->setCursor(Qt::PointingHandCursor);
    BitBtn2 = makePictureButton(this, QStringLiteral(" Contacter l'auteur "), penPicture, {279, 175, 185, 25});
    BitBtn1 = makePictureButton(this, QStringLiteral("Ok"), tickPicture, {216, 230, 75, 25});
    const QColor windowText = palette().color(QPalette::WindowText);
    Label3 = makeLabel(this, QStringLiteral("Freeware "), {40, 232}, windowText, true, true);
    Label4 = makeLabel(this, QStringLiteral("Gratuiciel "), {368, 232}, windowText, true, true);

    // BitBtn2 was created first and would otherwise come first in the tab order.
    setTabOrder(BitBtn1, BitBtn2);
    BitBtn1->setFocus();

    connectGuarded(BitBtn1, this, &Tfrmapropos::BitBtn1Click);
    connectGuarded(BitBtn2, this, &Tfrmapropos::BitBtn2Click);
}

QString Tfrmapropos::mailLink()
{
    const QString destinataire = QStringLiteral(FILBRAC_AUTHOR_ADDRESS);
    const QString sujet = QStringLiteral("Filbrac 1.0");
    return QStringLiteral("mailto:") + destinataire + QStringLiteral("?subject=") + sujet;
}

void Tfrmapropos::BitBtn1Click()
{
    close();
}

void Tfrmapropos::BitBtn2Click()
{
    // The desktop's own opener, with the link as its one argument and no
    // shell; it returns at once and whatever it does is its own business.
    QProcess::startDetached(QStringLiteral("xdg-open"), {mailLink()});
}

void Tfrmapropos::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With no focused widget, or one that is not a push button, the cast gives null and the
        // key goes on to the base class.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            // The key ends here, so the base dialog does not act on the same press a second time.
            return;
        }
    }
    FixedDialog::keyPressEvent(event);
}

} // namespace filbrac::ui
