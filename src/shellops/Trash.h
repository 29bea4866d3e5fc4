#pragma once
// The desktop trash as freedesktop.org lays it out: a
// file on the disk of the user's data folder goes to the home trash,
// `$XDG_DATA_HOME/Trash` (by default ~/.local/share/Trash), one on another
// disk to that disk's `.Trash/$uid` or `.Trash-$uid`; each is made when
// missing. Every trashed file gets a unique name in `files/` and an entry in
// `info/` whose `Path=` is percent-encoded, so a file manager can put it back.
#include <QString>

#include <optional>

namespace filbrac::shellops {

// Why a file could not be put in a trash: the folder (or file) that refused
// and the system's error number.
struct TrashRefusal {
    QString path;
    int error = 0;
};

// Moves the file, link or folder at `path` into its trash, whatever the
// current folder. Returns nothing once it is there (its old place is then
// free), or why not; on a refusal nothing has moved. A trash folder whose
// write bits are all off refuses, also for a user whom permissions do not stop.
std::optional<TrashRefusal> moveToTrash(const QString& path);

} // namespace filbrac::shellops
