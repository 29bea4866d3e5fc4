#pragma once
// What the user hears of another computer's writes to the shared data folder:
// a merge that kept a line twice or kept an edit over a deletion is told at a
// quiet moment (QuietMoment.h), and a data file the other computer left
// damaged is offered to be set aside. Return never answers with a change:
// the notices have "OK" alone, the offer defaults to "&Non".
#include <string>

class QObject;

namespace filbrac::data {
class TClientDataSet;
class Tdm;
}

namespace filbrac::ui {

// From now on, as long as `owner` lives: the store's merges are told, and
// the quiet moment waits while a row of its tables is being edited.
void tellOtherComputersChanges(filbrac::data::Tdm& store, QObject* owner);

// Writes `table` to its data file `path`. When another computer left that
// file changed and unreadable, offers once to put it in the trash and write
// this computer's table there instead; "&Non" writes nothing and stops the
// handler silently (the changes stay in memory and in the recovery copy).
// Any other failure raises its error.
void writeTableFile(filbrac::data::TClientDataSet& table, const std::string& path);

// The folder's watch found `path`, the file of `table`, changed by another
// computer and unreadable: the same offer, at a quiet moment, once for each
// content of the file, while `owner` lives.
void offerSettingAsideWhenQuiet(filbrac::data::TClientDataSet& table, const std::string& path, const std::string& message,
                                QObject* owner);

} // namespace filbrac::ui
