#pragma once
// While a modal window is open (a question, an editor, a print dialog) or a
// report walks its table with events served, nothing may reload or merge the
// tables under it: what the user answers or prints is what was shown. Those
// who change the tables on their own (the data folder's watch) look here
// first and come back once the gate is free.
#include <QtGlobal>

namespace filbrac::widgets {

// Held for a scope: a modal box answered through the tests' responder, or a
// walk that serves the event loop, counts as open while it runs.
class ModalHold {
public:
    ModalHold();
    ~ModalHold();
    ModalHold(const ModalHold&) = delete;
    ModalHold& operator=(const ModalHold&) = delete;
};

// False while a hold is in place, a modal window is shown or a pop-up (an
// opened drop-down list, a menu) is open.
bool nothingModalOpen();

} // namespace filbrac::widgets
