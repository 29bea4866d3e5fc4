#pragma once
// The folder copy: a folder (or a file) copied into a destination folder under
// its own name, merging into what is there. It asks nothing, shows a progress
// window when it takes long, and reports its own errors in a box of its own.
#include <QString>

namespace filbrac::shellops {

enum CopyResult : int {
    CopyDone = 0,
    CopyRefused = 1,     // nothing touched: an empty or missing path, a copy into itself
    CopyFailed = 2,      // stopped at a file or folder that could not be written
    CopyCancelled = 3,   // stopped from the progress window
};

// Copies `Origen` into the folder `Destino`, which is created when missing.
// A trailing separator or two separators in a row name the same folder; a
// relative path is read from the current folder. Every file is first written
// to a temporary name beside its destination; once all are written and on
// disk they are renamed into place, so a failed copy never leaves a truncated
// file. A file it replaces goes to the desktop trash first (Trash.h); when no
// trash takes it, the copy stops there and leaves it in place, so the copy
// never destroys a file. Refusals and failures show an error box of the
// copy's own. Returns a CopyResult.
int CopiaTodo(const QString& Origen, const QString& Destino);

// The title of the copy's own message boxes.
inline const QString copyErrorTitle = QStringLiteral("Erreur lors de la copie");

} // namespace filbrac::shellops
