#include "WindowLayout.h"

#include "BoldTextStyle.h"
#include "ErrorBox.h"
#include "EtchedGroupBox.h"
#include "PictureLabel.h"
#include "Pictures.h"
#include "TilePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPointer>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

namespace filbrac::widgets {

void applyWindowLook(QWidget* window)
{
    useBoldTextStyle();
    watchPressesForErrors();
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(15);
    window->setFont(font);
    QPalette palette = designedPalette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
}

QPalette designedPalette()
{
    // The style's own light palette, as Qt builds it for a desktop that sets
    // none: the fixed blue, red and green of the layouts are chosen against it.
    QStyle* style = QApplication::style();
    QPalette palette = style->standardPalette();
    style->polish(palette);
    // Every role set, so that none is taken from the desktop's palette.
    palette.setResolveMask(~QPalette::ResolveMask(0));
    return palette;
}

QFont styledFont(const QFont& base, bool bold, bool italic)
{
    QFont font = base;
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setAutoSizeText(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

namespace {

class SizeToTextWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            static_cast<QLabel*>(watched)->adjustSize();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void setAutoSizeTextWhenShown(QLabel* label, const QString& text)
{
    label->setText(text);
    if (label->isVisible()) {
        label->adjustSize();
        return;
    }
    label->installEventFilter(new SizeToTextWhenShown(label));
}

QLabel* makeLabel(QWidget* parent, const QString& text, QPoint at, const QColor& color, bool bold, bool italic)
{
    auto* label = new QLabel(parent);
    label->setFont(styledFont(parent->font(), bold, italic));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->move(at);
    setAutoSizeText(label, text);
    return label;
}

namespace {

// Presses the focused button on Return or Enter, once per press: a button that
// is no default button lets these keys through to its window otherwise.
class ReturnPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        return true;
    }
};

} // namespace

void pressOnReturn(QAbstractButton* button)
{
    static QPointer<ReturnPressesButton> filter;
    if (!filter)
        filter = new ReturnPressesButton(QCoreApplication::instance());
    button->installEventFilter(filter);
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QRect& geometry)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    pressOnReturn(button);
    button->setAccessibleName(accessibleCaption(text));
    return button;
}

QPushButton* makeButton(TilePanel* panel, const QString& text, const QRect& client)
{
    auto* button = makeButton(static_cast<QWidget*>(panel), text, QRect());
    panel->place(button, client);
    return button;
}

QPushButton* makePictureButton(QWidget* parent, const QString& text, const QString& picture, const QRect& geometry)
{
    QPushButton* button = makeButton(parent, text, geometry);
    button->setIcon(pictureIcon(picture, {16, 16}));
    button->setIconSize({16, 16});
    return button;
}

QLabel* makePicture(QWidget* parent, const QString& picture, const QRect& geometry, const QString& description)
{
    auto* image = new PictureLabel(picture, geometry.size(), parent);
    image->setGeometry(geometry);
    image->setAccessibleName(description);
    return image;
}

FolderRow makeFolderRow(QWidget* parent, const QString& caption)
{
    FolderRow row;
    row.label = makeLabel(parent, caption, {16, 16}, blueText, true, true);
    row.edit = new QLineEdit(parent);
    row.edit->setGeometry(16, 40, 505, 26);
    row.edit->setAccessibleName(accessibleCaption(caption));
    row.chooser = makePictureButton(parent, QString(), folderPicture, {535, 40, 42, 26});
    row.chooser->setAccessibleName(QStringLiteral("Choisir le dossier"));
    row.chooser->setCursor(Qt::PointingHandCursor);
    return row;
}

TilePanel* makePanel(QWidget* parent, const QRect& geometry, bool green)
{
    auto* panel = new TilePanel(parent);
    panel->setGeometry(geometry);
    if (green)
        panel->setFillColor(moneyGreen);
    return panel;
}

QGroupBox* makeGroupBox(QWidget* parent, const QString& caption, const QRect& geometry)
{
    auto* box = new EtchedGroupBox(caption, parent);
    box->setGeometry(geometry);
    box->setAccessibleName(accessibleCaption(caption));
    return box;
}

void nameAfterLabel(QWidget* control, QLabel* label)
{
    label->setBuddy(control);
    nameAfterCaption(control, label->text());
}

void nameAfterCaption(QWidget* control, const QString& caption)
{
    control->setAccessibleName(accessibleCaption(caption));
}

namespace {

// The frame as the window system reports it now. QWidget::frameGeometry()
// keeps the frame it first read until the window moves: read before the
// window manager has framed the window, it would stay empty.
QMargins frameMarginsOf(const QWidget* window)
{
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The frame the window manager last drew around one of the program's windows:
// the best guess for a window it has not framed yet.
QMargins& lastKnownFrame()
{
    static QMargins margins;
    return margins;
}

// Places the client area so that the window, frame included, is centred in
// the screen's available area, or at its top-left corner when larger. The
// position is the client's own, which every window manager keeps as asked.
void placeCentred(QWidget* window, QScreen* screen, const QMargins& frame)
{
    const QRect area = screen->availableGeometry();
    QRect outer = QRect(window->geometry().topLeft(), window->size()).marginsAdded(frame);
    outer.moveCenter(area.center());
    // Larger than the area, the window starts at its top-left corner: centred,
    // its title bar would be off the screen, out of reach of a move.
    if (outer.width() > area.width())
        outer.moveLeft(area.left());
    if (outer.height() > area.height())
        outer.moveTop(area.top());
    window->setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), window->size()));
}

// Centres a window again once the window manager has framed it, when the
// frame it was first centred with was a guess (its first showing).
class FrameWatch : public QObject {
public:
    static constexpr char name[] = "filbrac-frame-watch";   // found by name: the class has no meta-object of its own

    explicit FrameWatch(QObject* window) : QObject(window) { setObjectName(QLatin1String(name)); }
    void expect(QScreen* screen, const QMargins& guess)
    {
        m_screen = screen;
        m_guess = guess;
        m_pending = true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            break;
        case QEvent::Hide:
            m_pending = false;
            return false;
        default:
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        if (!m_pending || !window->isVisible())
            return false;
        const QMargins frame = frameMarginsOf(window);
        if (frame.isNull())
            return false;
        m_pending = false;
        lastKnownFrame() = frame;
        if (frame != m_guess && m_screen) {
            QPointer<QWidget> target(window);
            QPointer<QScreen> screen(m_screen);
            QMetaObject::invokeMethod(
                this, [target, screen, frame] {
                    if (target && screen)
                        placeCentred(target, screen, frame);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QScreen> m_screen;
    QMargins m_guess;
    bool m_pending = false;
};

} // namespace

void centreOnScreen(QWidget* window, QScreen* screen)
{
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    QMargins frame = frameMarginsOf(window);
    const bool guessed = frame.isNull();
    if (guessed)
        frame = lastKnownFrame();
    placeCentred(window, screen, frame);

    auto* watch = static_cast<FrameWatch*>(
        window->findChild<QObject*>(QLatin1String(FrameWatch::name), Qt::FindDirectChildrenOnly));
    if (!watch) {
        watch = new FrameWatch(window);
        window->installEventFilter(watch);
    }
    if (guessed)
        watch->expect(screen, frame);
}

QString accessibleCaption(const QString& caption)
{
    QString name;
    name.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;   // "&&" stands for one "&"; "&x" marks x as the access key
        name += caption[i];
    }
    return name.trimmed();
}

void setTabChain(std::initializer_list<QWidget*> chain)
{
    QWidget* previous = nullptr;
    for (QWidget* control : chain) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

} // namespace filbrac::widgets
