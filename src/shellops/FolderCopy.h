#pragma once
// The folder copy: a folder (or a file) copied into a destination folder under
// its own name, merging into what is there. It asks nothing, shows a progress
// window when it takes long, and reports its own errors in a box of its own.
#include <QString>

#include <functional>

namespace filbrac::shellops {

enum CopyResult : int {
    CopyDone = 0,
    CopyRefused = 1,     // nothing touched: an empty or missing path, a copy into itself
    CopyFailed = 2,      // stopped at a file or folder that could not be written
    CopyCancelled = 3,   // stopped from the progress window, or "&Non" to losing files no trash takes
};

// Copies `Origen` into the folder `Destino`, which is created when missing.
// A trailing separator or two separators in a row name the same folder; a
// relative path is read from the current folder.
//
// Before anything is written the whole copy is checked: every source
// readable, every target's folder open to new entries, and a trash ready for
// every file it replaces. When some replaced file has no trash, one question
// asks whether to lose those files; its default "&Non" copies nothing
// (CopyCancelled), so no file is destroyed without a yes.
//
// Every file is then written to a temporary name beside its target; once all
// are written and on disk they are renamed into place, one rename each, so a
// target always holds its old or its new content. A replaced file reaches the
// desktop trash (Trash.h) as a second name before the rename. When a file
// cannot be put in place, the copy stops there; its error box names the
// temporary file, which is kept, and lists the files put in place and those
// not. Refusals and failures show an error box of the copy's own. Returns a
// CopyResult.
int CopiaTodo(const QString& Origen, const QString& Destino);

// Removes the temporary files of the copies going on, before the program
// ends in the middle of one (a termination signal read in the event loop
// that a copy's progress window serves).
void removeUnfinishedCopies();

// Tests: runs before each file is renamed into place, its old one already in the trash.
void setBeforeEachReplace(std::function<void(const QString& target)> hook);

// The title of the copy's own message boxes.
inline const QString copyErrorTitle = QStringLiteral("Erreur lors de la copie");

} // namespace filbrac::shellops
