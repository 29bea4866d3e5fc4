#pragma once
// Keeps a recovery copy (RecoveryCopy.h) of each table holding changes that
// no write has reached, written within a second of each stored change and
// removed once a write has reached the file; at start-up, offers the copies
// left by a program that ended without writing them. The copy's bytes are
// made in the event loop; writing and flushing them to disk, which may wait
// on the disk, runs on a thread of its own, in the order asked.
#include "RecoveryCopy.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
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
    // gives the table the recovered rows as unwritten changes, No puts the
    // copy in the trash; a damaged copy is named in an error box and set aside.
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

private:
    struct Entry {
        filbrac::data::TClientDataSet* table = nullptr;
        const char* fileName = "";
        QString name;   // as the question names the table
        bool due = false;
    };
    void storedChange(Entry& entry);
    void writeDue();
    void write(Entry& entry, bool quiet);
    void offer(Entry& entry);

    void tellFailure(const std::string& message);

    class DiskWriter;
    filbrac::data::Tdm& m_dm;
    filbrac::data::RecoveryCopies m_copies;
    QTimer m_timer;
    bool m_failureTold = false;
    std::array<Entry, 3> m_entries;
    // Last: its thread ends first.
    std::unique_ptr<DiskWriter> m_disk;
};

// The start-up question for one table's copy, as it is shown.
QString recoveryQuestion(const QString& tableName, qint64 savedAt, const QString& changedFileName);

} // namespace filbrac::ui
