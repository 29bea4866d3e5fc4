#pragma once
// Builders for the controls every window places by pixel, as its layout gives
// them at 96 dots per inch: labels sized to their text, plain buttons and
// buttons with a 16 x 16 picture, tile panels, stretched pictures, etched
// group boxes. Each builder gives its control an accessible name (its caption,
// or the description passed for a picture) so a screen reader can announce it.
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScreen;
class QWidget;

namespace filbrac::widgets {

class TilePanel;

inline const QColor blueText(0, 0, 255);
inline const QColor redText(255, 0, 0);
inline const QColor moneyGreen(192, 220, 192);

// Tahoma at 15 pixels on the button-face colour: the look of every window;
// the application's style becomes BoldTextStyle, so bold text reads as bold.
// The window keeps the designed light colours whatever the desktop's palette:
// its fixed text colours would not read on a dark one.
void applyWindowLook(QWidget* window);

// The light palette the windows are designed on: the style's standard one,
// every role set.
QPalette designedPalette();

// `base` made bold and/or italic.
QFont styledFont(const QFont& base, bool bold, bool italic);

// Sets a label's text and sizes the label to it from its fixed top-left corner.
void setAutoSizeText(QLabel* label, const QString& text);

// The same, the label sized when it is first shown: for a text in a face no
// other window uses, whose loading a window built at start-up and kept hidden
// should not cost.
void setAutoSizeTextWhenShown(QLabel* label, const QString& text);

// A label sized to its text at `at`, in the parent's font made bold/italic.
QLabel* makeLabel(QWidget* parent, const QString& text, QPoint at, const QColor& color, bool bold, bool italic);

// Return and Enter press `button` while it has the focus, as Space does.
void pressOnReturn(QAbstractButton* button);

// A button that never becomes the default one: Return and Enter press it only
// while it has the focus.
QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry);
// The same, placed in the panel's client coordinates.
QPushButton* makeButton(TilePanel* panel, const QString& text, const QRect& client);
// A button with a 16 x 16 picture before its caption.
QPushButton* makePictureButton(QWidget* parent, const QString& text, const QString& picture, const QRect& geometry);

// A picture stretched to `geometry`, announced by `description`.
QLabel* makePicture(QWidget* parent, const QString& picture, const QRect& geometry, const QString& description);

// The backup and restore windows' folder line: a caption above an edit box
// named after it, and a folder button beside the box (505 and 42 wide).
struct FolderRow {
    QLabel* label;
    QLineEdit* edit;
    QPushButton* chooser;
};
FolderRow makeFolderRow(QWidget* parent, const QString& caption);

// A tile panel, filled with money green when `green`.
TilePanel* makePanel(QWidget* parent, const QRect& geometry, bool green);

// An etched group box with its caption on the frame.
QGroupBox* makeGroupBox(QWidget* parent, const QString& caption, const QRect& geometry);

// Names a control without a caption (a grid, a chooser, an edit box) after the
// label beside it, which also becomes the label's buddy.
void nameAfterLabel(QWidget* control, QLabel* label);
// Names a control after a caption that is not a label of its own (the group
// box a grid fills, for instance).
void nameAfterCaption(QWidget* control, const QString& caption);

// Moves a window so that it is centred, frame included, on `screen`'s
// available area (the window's own screen when null), or at the area's
// top-left corner along a side where it is larger than the area, so that its
// title bar stays on the screen; nothing happens without a screen. Before the window manager has framed the window, the frame of the
// last window it framed stands in, and the window is centred again once its
// own frame is known.
void centreOnScreen(QWidget* window, QScreen* screen = nullptr);

// Sets the window's tab order to run through `chain` in the order given:
// Tab on each control leads to the next one.
void setTabChain(std::initializer_list<QWidget*> chain);

// The name a screen reader gives a caption: without its access-key marks and
// the blanks around it ("&Nom du répertoire :" gives "Nom du répertoire :").
QString accessibleCaption(const QString& caption);

} // namespace filbrac::widgets
