#pragma once
// Qt's accessible interfaces of dialogs, group boxes, stacked pages, tool bars
// and status bars list their hidden children too: Qt's print dialog keeps its
// options, a preview button and the tab pages not chosen hidden, a tool bar
// its overflow button, a status bar its size grip while the window is
// maximised. Once installed, a screen reader finds in these containers only
// the controls they show, whoever built them; and a plain widget that is a
// window is announced as a window or a dialog, not as a blank filler.
namespace filbrac::widgets {

// Installs the interfaces for the windows created afterwards (an interface Qt
// has already made for a widget stays); a second call does nothing.
void installShownChildrenOnly();

} // namespace filbrac::widgets
