#pragma once
// The data folder shared with other computers (a folder kept in sync by
// Syncthing, Nextcloud or Dropbox): when a data file changes under the
// running program, its table takes the change at once (TClientDataSet::
// takeFileChanges): reloaded when it has nothing unwritten, merged and kept
// unwritten otherwise. Nothing is written. The program's own saves change
// nothing, since the table already knows the bytes it wrote. A sync tool's
// conflict copy beside a data file (ConflictCopies.h), found at start-up or
// later, is offered on a question naming it: its rows that the table lacks
// are added (unwritten) and the copy goes to the trash. Nothing is taken
// while a modal window is open or a report is prepared (ModalGate.h), and
// questions wait for a quiet moment (QuietMoment.h).
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

namespace filbrac::data {
class Tdm;
}

namespace filbrac::ui {

class DataFolderWatcher : public QObject {
    Q_OBJECT
public:
    explicit DataFolderWatcher(filbrac::data::Tdm& store, QObject* parent = nullptr);

    // Looks at every data file now, as a change in the folder does.
    void checkNow();
    // The same, then offers the conflict copies.
    void checkNowWithCopies();

signals:
    // A table took its file's new content; the list's total may have changed.
    void tablesUpdated();

private:
    void arm();
    // Offers each conflict copy not declined yet; true when a table changed.
    bool offerConflictCopies();

    filbrac::data::Tdm& m_dm;
    QString m_folder;
    QFileSystemWatcher m_watcher;
    // A save or a sync tool changes a folder in a burst (a temporary file, a
    // rename): one look once it settles.
    QTimer m_settle;
    // A table with a row being typed is looked at again until it ends.
    QTimer m_retry;
    // A sync tool makes a conflict copy and puts the new file in place in two
    // steps: copies are offered once the folder has been quiet for a while,
    // after the new file was taken, so that a reload never follows the copy's trashing.
    QTimer m_quiet;
    // The copies the user chose to keep, not offered again in this run.
    QSet<QString> m_declined;
    // A question is open: a look that comes meanwhile waits for it.
    bool m_asking = false;
    // The copies are offered at the next quiet moment (QuietMoment.h).
    bool m_offerWaiting = false;
};

} // namespace filbrac::ui
