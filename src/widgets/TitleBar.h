#pragma once
// The title-bar buttons a window asks its window manager for. Qt's window
// flags tell an X11 window manager which functions a window allows, but for a
// title bar without buttons they leave out which decorations to draw; a
// window manager that reads only the decorations then draws every button.
// These hints name both, each time the window is shown.
#include <QtGlobal>

class QWidget;

namespace filbrac::widgets {

enum class TitleBarButtons {
    None,              // a fixed dialog: the caption and the border only
    MinimiseAndClose,  // the main window: system menu, minimise and close, no maximise
};

// Keeps `window`'s title-bar hints at `buttons` (and its frame not resizable)
// from its next showing on; does nothing on a platform other than X11.
void setTitleBarButtons(QWidget* window, TitleBarButtons buttons);

// The window's _MOTIF_WM_HINTS as written: flags, functions, decorations.
struct MotifHints {
    quint32 flags = 0;
    quint32 functions = 0;
    quint32 decorations = 0;
};
MotifHints motifHintsFor(TitleBarButtons buttons);

} // namespace filbrac::widgets
