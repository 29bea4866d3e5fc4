/*
 * Sets the title-bar buttons of an X11 window by writing its _MOTIF_WM_HINTS property over Qt's
 * own xcb connection. setTitleBarButtons only attaches or updates an event filter on the window.
 * At each Show event that filter has writeHints turn the stored choice into bit masks through
 * motifHintsFor and send them.
 */
#include "TitleBar.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace filbrac::widgets {

namespace {

// The Motif window-manager hints, as window managers read them.
constexpr quint32 hintFunctions = 1u << 0;
constexpr quint32 hintDecorations = 1u << 1;
constexpr quint32 functionMove = 1u << 2;
constexpr quint32 functionMinimise = 1u << 3;
constexpr quint32 functionClose = 1u << 5;
constexpr quint32 decorationBorder = 1u << 1;
constexpr quint32 decorationTitle = 1u << 3;
constexpr quint32 decorationMenu = 1u << 4;
constexpr quint32 decorationMinimise = 1u << 5;

void writeHints(QWidget* window, TitleBarButtons buttons)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    static constexpr char name[] = "_MOTIF_WM_HINTS";
    // The length leaves out the terminating NUL, and the 0 before it has the server create the
    // atom if it does not exist yet.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const MotifHints hints = motifHintsFor(buttons);
    // The last two fields, input mode and status, stay zero: flags does not mark them as set.
    const quint32 value[5] = {hints.flags, hints.functions, hints.decorations, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom, atom->atom,
                        32, 5, value);
    // xcb buffers requests, so without the flush the property could reach the server after the
    // window is mapped.
    xcb_flush(connection);
    free(atom);
}

// Writes the hints when the window is shown, before it is mapped: Qt writes
// its own whenever it creates the native window.
class TitleBarHints : public QObject {
public:
    static constexpr char name[] = "filbrac-title-bar-hints";   // found by name: the class has no meta-object of its own

    TitleBarHints(QWidget* window, TitleBarButtons buttons) : QObject(window), m_buttons(buttons)
    {
        setObjectName(QLatin1String(name));
    }
    void setButtons(TitleBarButtons buttons) { m_buttons = buttons; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            writeHints(static_cast<QWidget*>(watched), m_buttons);
        // The event is only observed; returning true would keep the window from handling its own
        // Show.
        return false;
    }

private:
    TitleBarButtons m_buttons;
};

} // namespace

MotifHints motifHintsFor(TitleBarButtons buttons)
{
    MotifHints hints;
    // Resize and maximise are never granted. None gives functions 4 and decorations 2 + 8 = 10;
    // MinimiseAndClose gives functions 4 + 8 + 32 = 44 and decorations 10 + 16 + 32 = 58.
    hints.flags = hintFunctions | hintDecorations;
    hints.functions = functionMove;
    hints.decorations = decorationBorder | decorationTitle;
    if (buttons == TitleBarButtons::MinimiseAndClose) {
        hints.functions |= functionMinimise | functionClose;
        hints.decorations |= decorationMenu | decorationMinimise;
    }
    return hints;
}

void setTitleBarButtons(QWidget* window, TitleBarButtons buttons)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A second call changes the existing filter instead of adding another. The search stops at
    // direct children so that a nested window's filter is not taken for this one's.
    if (auto* hints = window->findChild<QObject*>(QLatin1String(TitleBarHints::name), Qt::FindDirectChildrenOnly)) {
        static_cast<TitleBarHints*>(hints)->setButtons(buttons);
        return;
    }
    window->installEventFilter(new TitleBarHints(window, buttons));
}

} // namespace filbrac::widgets
