#pragma once
// The data folder shared with other computers (a folder kept in sync by
// Syncthing, Nextcloud or Dropbox): when a data file changes under the
// running program, its table takes the change at once (TClientDataSet::
// takeFileChanges): reloaded when it has nothing unwritten, merged and kept
// unwritten otherwise. Nothing is written. The program's own saves change
// nothing, since the table already knows the bytes it wrote.
//
// A sync tool's conflict copy beside a data file (ConflictCopies.h), found at
// start-up or later: when it holds one of this computer's own writes (the
// journal, WriteJournal.h), it is this user's saved work, merged at once
// against that write's base, without a question, and written. A copy written
// elsewhere is left to the computer that wrote it; only once it is a day old
// is it offered, "&Non" by default, and "&Oui" adds its rows that the table
// lacks. A copy goes to the trash only once its rows are written: at once
// when the table had nothing unwritten, else after the table's next write.
//
// A copy's rows are input (CopiedRows.h): a copy that cannot be read, or that
// holds rows typing could not have stored, is named in an error box and set
// aside beside itself (its other rows are taken).
//
// Nothing is taken while a modal window is open or a report is prepared
// (ModalGate.h), and copies wait for a quiet moment (QuietMoment.h).
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>

namespace filbrac::data {
class TClientDataSet;
class Tdm;
class WriteJournal;
}

namespace filbrac::ui {

class DataFolderWatcher : public QObject {
    Q_OBJECT
public:
    // Without a journal, every conflict copy counts as written elsewhere.
    explicit DataFolderWatcher(filbrac::data::Tdm& store, const filbrac::data::WriteJournal* journal = nullptr,
                               QObject* parent = nullptr);

    // How old a copy written elsewhere must be before it is offered.
    static constexpr qint64 foreignCopyAgeSeconds = 24 * 60 * 60;

    // Looks at every data file now, as a change in the folder does.
    void checkNow();
    // The same, then offers the conflict copies.
    void checkNowWithCopies();

signals:
    // A table took its file's new content; the list's total may have changed.
    void tablesUpdated();

private:
    void arm();
    // Takes or offers each conflict copy not declined yet; true when a table changed.
    bool offerConflictCopies();
    // One copy of `table`'s file; true when the table changed.
    bool takeConflictCopy(filbrac::data::TClientDataSet& table, const char* dataFileName, const QString& path);
    // The foreign copy's question, once it is a day old; false until then.
    bool askForForeignCopy(const char* dataFileName, const QString& path);
    // Names the copy's fault and renames it beside itself.
    void setAside(const QString& path, const std::string& fault);

    filbrac::data::Tdm& m_dm;
    const filbrac::data::WriteJournal* m_journal;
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
    // Copies taken into a table with other unwritten changes: trashed once
    // the table's write count passes the one kept here.
    QHash<QString, std::uint64_t> m_taken;
    // Wakes when the next copy written elsewhere becomes a day old.
    QTimer m_dayOld;
    // A question is open: a look that comes meanwhile waits for it.
    bool m_asking = false;
    // The copies are offered at the next quiet moment (QuietMoment.h).
    bool m_offerWaiting = false;
};

} // namespace filbrac::ui
