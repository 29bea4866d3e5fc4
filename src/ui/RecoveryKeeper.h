#pragma once
// Keeps a recovery copy (RecoveryCopy.h) of each table holding changes that
// no write has reached, written within a second of each stored change and
// removed once a write has reached the file. A row being changed is in the
// copy too, with the text still being typed into its cells, looked at once a
// second while it lasts. At start-up, offers the copies
// left by a program that ended without writing them. The copy's bytes are
// made in the event loop; writing and flushing them to disk, which may wait
// on the disk, runs on a thread of its own, in the order asked. Beside the
// copies it keeps the journal of this computer's writes (WriteJournal.h).
#include "RecoveryCopy.h"
#include "WriteJournal.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace filbrac::data {
class TClientDataSet;
class Tdm;
}

namespace filbrac::ui {

class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    // Longest wait between a stored change and its copy on disk.
    static constexpr int delayMs = 1000;

    // Follows the store's three tables; copies go to `stateFolder`.
    RecoveryKeeper(filbrac::data::Tdm& store, const std::string& stateFolder, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    // At start-up, once the data files are loaded: for each open table with
    // a copy of this data folder, asks whether to take its rows back. Yes
    // merges the copy's changes since its base into the table as unwritten
    // changes (TClientDataSet::takeCopyRows), No puts the copy in the trash;
    // a damaged copy is named in an error box and set aside. A copy holding
    // rows that typing could not have stored (CopiedRows.h) is said so in the
    // question; Yes takes its other rows, and either answer sets it aside
    // with an error box naming those rows.
    void offerRecoveredCopies();
    // Brings every copy up to date at once. With `takeTypedText`, the text
    // still being typed in a bound control is posted first. `quiet`: nobody
    // may be there to read a failure.
    void writeNow(bool takeTypedText, bool quiet);
    // The program ends through its window, after the quit question: what no
    // write reached was declined there, so its copies go to the trash. A
    // closed table was asked nothing and keeps its copy.
    void discardDeclined();
    // Waits until every copy asked for is on disk (or has failed).
    void waitForDisk();

    const filbrac::data::RecoveryCopies& copies() const { return m_copies; }
    const filbrac::data::WriteJournal& journal() const { return m_journal; }

private:
    struct Entry {
        filbrac::data::TClientDataSet* table = nullptr;
        const char* fileName = "";
        QString name;   // as the question names the table
        bool due = false;
        // What the copy holds while a row is being typed: the content with
        // that row posted. None when the copy holds the stored rows.
        std::optional<filbrac::data::DataPacket> typed;
    };
    void storedChange(Entry& entry);
    void writeDue();
    void write(Entry& entry, bool quiet);
    // The copy of a table with a row being typed: `content` as
    // TClientDataSet::unwrittenPacket gives it (none: no copy).
    void writeTyped(Entry& entry, std::optional<filbrac::data::DataPacket> content, bool quiet);
    // Writes the copy again when the row being typed has changed since.
    void followTyping();
    void offer(Entry& entry);
    void recordWrite(Entry& entry, const std::string& path, std::uint64_t writtenHash,
                     const filbrac::data::RowFingerprints& base);
    // Names the copy's fault in an error box and renames the copy beside itself.
    void setAside(Entry& entry, std::string message);

    void tellFailure(const std::string& message);

    class DiskWriter;
    filbrac::data::Tdm& m_dm;
    filbrac::data::RecoveryCopies m_copies;
    filbrac::data::WriteJournal m_journal;
    QTimer m_timer;
    QTimer m_typing;
    bool m_failureTold = false;
    std::array<Entry, 3> m_entries;
    // Last: its thread ends first.
    std::unique_ptr<DiskWriter> m_disk;
};

// The start-up question for one table's copy, as it is shown.
QString recoveryQuestion(const QString& tableName, qint64 savedAt, const QString& changedFileName);

} // namespace filbrac::ui
