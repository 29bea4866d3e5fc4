#pragma once
// The desktop trash as freedesktop.org lays it out: a
// file on the disk of the user's data folder goes to the home trash,
// `$XDG_DATA_HOME/Trash` (by default ~/.local/share/Trash), one on another
// disk to that disk's `.Trash/$uid` or `.Trash-$uid`; each is made when
// missing. Every trashed file gets a unique name in `files/` and an entry in
// `info/` whose `Path=` is percent-encoded, so a file manager can put it back.
#include <QString>

#include <optional>
#include <variant>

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
// The same, a refusal raised as the file error "Impossible de mettre … à la corbeille".
void moveToTrashOrRaise(const QString& path);

// Whether the file at `path` could go to its trash now: the trash it would
// go to is made ready (its folders made when missing) and must take new
// entries. Nothing else is written.
std::optional<TrashRefusal> checkTrash(const QString& path);

// A file's place in a trash: the file under `files/` and its entry under `info/`.
struct TrashedCopy {
    QByteArray file;
    QByteArray entry;
};

// Puts the file or link at `path` in its trash while it stays where it is: a
// hard link to it, or a copy of it where no link can be made. Its old place
// is never empty, so the caller can then rename a new file over it; when that
// fails, withdrawFromTrash takes the trash's copy back out.
std::variant<TrashedCopy, TrashRefusal> keepInTrash(const QString& path);
void withdrawFromTrash(const TrashedCopy& copy);

} // namespace filbrac::shellops
