#pragma once
// Names for the controls of Qt's print dialog that a screen reader would
// announce without one, or by their face alone.
class QPrintDialog;

namespace filbrac::report {

// Call once the dialog is built, before it is shown.
void nameUnnamedControls(QPrintDialog& dialog);

} // namespace filbrac::report
