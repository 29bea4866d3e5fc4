#include "RecoveryKeeper.h"

#include "CopiedRows.h"
#include "Errors.h"
#include "FileBytes.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Trash.h"

#include <QDateTime>

#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace filbrac::data;
using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool isEditing(const TClientDataSet& table)
{
    return table.State() == DataSetState::dsEdit || table.State() == DataSetState::dsInsert;
}

void report(const std::string& message)
{
    showError(std::make_exception_ptr(FileError(message)));
}

} // namespace

// Copies' writes and removals, one after the other on a thread started at
// the first: a removal never overtakes the write before it. A write still
// waiting is replaced by a newer one of the same copy.
class RecoveryKeeper::DiskWriter {
public:
    using FailureReport = std::function<void(std::string message, bool quiet)>;
    DiskWriter(const RecoveryCopies& copies, FailureReport report) : m_copies(copies), m_report(std::move(report)) {}
    ~DiskWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void write(const std::string& fileName, std::string bytes, bool quiet)
    {
        add(Job{fileName, std::move(bytes), quiet});
    }
    void remove(const std::string& fileName) { add(Job{fileName, std::nullopt, true}); }
    void waitUntilDone()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
    }

private:
    struct Job {
        std::string fileName;
        std::optional<std::string> bytes;   // none: remove
        bool quiet = false;
    };
    void add(Job job)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_jobs.empty() && m_jobs.back().fileName == job.fileName)
                m_jobs.back() = std::move(job);
            else
                m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { run(); });
        }
        m_wake.notify_one();
    }
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_busy = true;
            lock.unlock();
            if (job.bytes) {
                try {
                    m_copies.writeBytes(job.fileName, *job.bytes);
                } catch (const std::exception& e) {
                    m_report(e.what(), job.quiet);
                }
            } else {
                m_copies.remove(job.fileName);
            }
            lock.lock();
            m_busy = false;
            if (m_jobs.empty())
                m_idle.notify_all();
        }
    }

    const RecoveryCopies& m_copies;
    FailureReport m_report;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

QString recoveryQuestion(const QString& tableName, qint64 savedAt, const QString& changedFileName)
{
    const QDateTime saved = QDateTime::fromSecsSinceEpoch(savedAt);
    // A time that no calendar shows (a damaged copy) is said so, not left blank.
    const bool dated = saved.isValid() && saved.date().year() >= 1970 && saved.date().year() <= 9999;
    QString text = dated ? QStringLiteral("Des modifications de %1 n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le %2 \u00e0 %3).")
                               .arg(tableName, saved.toString(QStringLiteral("dd/MM/yyyy")),
                                    saved.toString(QStringLiteral("HH:mm")))
                         : QStringLiteral("Des modifications de %1 n'ont pas \u00e9t\u00e9 enregistr\u00e9es (\u00e0 une date "
                                          "inconnue).")
                               .arg(tableName);
    if (!changedFileName.isEmpty())
        text += QStringLiteral(" Le fichier %1 a \u00e9t\u00e9 modifi\u00e9 depuis.").arg(changedFileName);
    return text + QStringLiteral(" Les r\u00e9cup\u00e9rer ?");
}

RecoveryKeeper::RecoveryKeeper(Tdm& store, const std::string& stateFolder, QObject* parent)
    : QObject(parent), m_dm(store), m_copies(stateFolder, store.dataFolder()), m_journal(m_copies.pathFor("journal"))
{
    m_entries = {Entry{&store.tcategories, "Categories.xml", QStringLiteral("la liste des cat\u00e9gories"), false, {}},
                 Entry{&store.tproduits, "Produits.xml", QStringLiteral("la liste des articles"), false, {}},
                 Entry{&store.tcourses, "Courses.xml", QStringLiteral("la liste de courses"), false, {}}};
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeDue(); });
    m_typing.setInterval(delayMs);
    connect(&m_typing, &QTimer::timeout, this, [this] { followTyping(); });
    m_typing.start();
    for (Entry& entry : m_entries) {
        entry.table->OnStoredChange = [this, &entry](TClientDataSet&) { storedChange(entry); };
        entry.table->OnFileWritten = [this, &entry](TClientDataSet&, const TClientDataSet::FileWrite& write) {
            recordWrite(entry, write.path, write.writtenHash, *write.base);
        };
    }
    m_disk = std::make_unique<DiskWriter>(m_copies, [this](std::string message, bool quiet) {
        if (!quiet)
            QMetaObject::invokeMethod(this, [this, message] { tellFailure(message); }, Qt::QueuedConnection);
    });
}

RecoveryKeeper::~RecoveryKeeper()
{
    for (Entry& entry : m_entries) {
        entry.table->OnStoredChange = nullptr;
        entry.table->OnFileWritten = nullptr;
    }
    m_disk.reset();
}

void RecoveryKeeper::waitForDisk()
{
    m_disk->waitUntilDone();
}

void RecoveryKeeper::storedChange(Entry& entry)
{
    if (entry.table->HasUnwrittenChanges()) {
        entry.due = true;
        // Not pushed back by later changes: a steady stream of posts still
        // reaches the disk every second.
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    // The file now holds what the table holds.
    entry.due = false;
    m_disk->remove(entry.fileName);
}

void RecoveryKeeper::recordWrite(Entry& entry, const std::string& path, std::uint64_t writtenHash,
                                  const RowFingerprints& base)
{
    // Another file written with the table's content (the data tool's resave) is no write of its data file.
    if (path != expandedPath(m_dm.dataFilePath(entry.fileName)))
        return;
    try {
        m_journal.record(entry.fileName, writtenHash, base, now());
    } catch (const std::exception& e) {
        tellFailure(e.what());
    }
}

void RecoveryKeeper::writeDue()
{
    for (Entry& entry : m_entries)
        if (entry.due)
            write(entry, false);
}

void RecoveryKeeper::write(Entry& entry, bool quiet)
{
    TClientDataSet& table = *entry.table;
    // A closed table keeps its changes for its next opening, and its copy
    // with them; one closed around a backup or a restore gets its copy once
    // it is open again, also when the copy did not happen.
    if (!table.Active()) {
        entry.due = true;
        if (!quiet)
            m_timer.start();
        return;
    }
    entry.due = false;
    try {
        std::string bytes;
        if (!isEditing(table)) {
            entry.typed.reset();
            if (!table.HasUnwrittenChanges()) {
                m_disk->remove(entry.fileName);
                return;
            }
            bytes = m_copies.copyBytes(table, now());
        } else {
            writeTyped(entry, table.unwrittenPacket(), quiet);
            return;
        }
        m_disk->write(entry.fileName, std::move(bytes), quiet);
    } catch (const std::exception& e) {
        if (!quiet)
            tellFailure(e.what());
    }
}

void RecoveryKeeper::writeTyped(Entry& entry, std::optional<DataPacket> content, bool quiet)
{
    entry.due = false;
    entry.typed = std::move(content);
    if (!entry.typed) {
        m_disk->remove(entry.fileName);
        return;
    }
    try {
        m_disk->write(entry.fileName, m_copies.copyBytes(*entry.typed, *entry.table, now()), quiet);
    } catch (const std::exception& e) {
        if (!quiet)
            tellFailure(e.what());
    }
}

void RecoveryKeeper::followTyping()
{
    for (Entry& entry : m_entries) {
        TClientDataSet& table = *entry.table;
        if (!table.Active())
            continue;
        if (!isEditing(table)) {
            // The row ended without a post (a post has its own copy coming):
            // the copy goes back to the stored rows.
            if (entry.typed && !entry.due)
                write(entry, false);
            continue;
        }
        std::optional<DataPacket> content = table.unwrittenPacket();
        const bool same = content && entry.typed ? content->rows == entry.typed->rows
                                                       && content->rowStates == entry.typed->rowStates
                                                       && content->changeLog == entry.typed->changeLog
                                                 : !content && !entry.typed;
        if (!same)
            writeTyped(entry, std::move(content), false);
    }
}

void RecoveryKeeper::tellFailure(const std::string& message)
{
    // Said once: the program goes on without copies rather than
    // interrupting every post.
    if (m_failureTold)
        return;
    m_failureTold = true;
    report(std::string("Les modifications non enregistr\u00e9es ne peuvent pas \u00eatre conserv\u00e9es "
                       "dans une copie de r\u00e9cup\u00e9ration. ")
           + message);
}

void RecoveryKeeper::writeNow(bool takeTypedText, bool quiet)
{
    m_timer.stop();
    for (Entry& entry : m_entries) {
        TClientDataSet& table = *entry.table;
        if (takeTypedText && table.Active()) {
            // A value its field refuses stays out; the rest is kept all the same.
            try {
                table.UpdateRecord();
                table.CheckBrowseMode();
            } catch (...) {
            }
        }
        if (table.HasUnwrittenChanges())
            write(entry, quiet);
    }
    waitForDisk();
}

void RecoveryKeeper::offerRecoveredCopies()
{
    for (Entry& entry : m_entries)
        offer(entry);
}

void RecoveryKeeper::offer(Entry& entry)
{
    // A table whose file could not be read is left as it is, and its copy for a later start.
    if (!entry.table->Active())
        return;
    try {
        const std::optional<RecoveryCopy> copy = m_copies.read(entry.fileName);
        if (!copy)
            return;
        // The copy's values are input (CopiedRows.h): a row that typing could
        // not have stored stays out, and so does the copy as it stands.
        const CopiedPacket checked = checkCopiedPacket(*entry.table, copy->packet);
        const QString changed = copy->basedOn == entry.table->fileHash() ? QString()
                                                                         : QString::fromLatin1(entry.fileName);
        QString question = recoveryQuestion(entry.name, copy->savedAt, changed);
        if (!checked.refusals.empty())
            question.insert(question.lastIndexOf(QStringLiteral(" Les r\u00e9cup\u00e9rer ?")),
                            QStringLiteral(" Certaines lignes ne peuvent pas \u00eatre reprises."));
        const bool take =
            messageDlg(QStringLiteral("Confirmer"), question, {MsgButton::Yes, MsgButton::No}) == MsgButton::Yes;
        if (!checked.refusals.empty()) {
            if (take)
                entry.table->takeCopyRows(DataPacket::withoutHistory(entry.table->packet().fields, checked.rows),
                                          recoveryBase(*copy, *entry.table));
            setAside(entry, "La copie de r\u00e9cup\u00e9ration \"" + m_copies.pathFor(entry.fileName)
                                + "\" contient des lignes qui ne peuvent pas \u00eatre reprises : " + checked.refusals);
            return;
        }
        if (take) {
            // Nothing to take back (the file already holds it all): the copy has served.
            if (!entry.table->takeCopyRows(copy->packet, recoveryBase(*copy, *entry.table)))
                m_copies.remove(entry.fileName);
            return;
        }
        const QString path = QString::fromStdString(m_copies.pathFor(entry.fileName));
        if (const auto refusal = filbrac::shellops::moveToTrash(path))
            report("La copie de r\u00e9cup\u00e9ration \"" + path.toStdString()
                   + "\" ne peut pas \u00eatre mise \u00e0 la corbeille.");
    } catch (const Error& e) {
        // A copy that cannot be read or taken back: named, then moved out of
        // the way without being lost, and the program starts as usual.
        setAside(entry, frenchPacketError(e.what()));
    }
}

void RecoveryKeeper::setAside(Entry& entry, std::string message)
{
    try {
        const std::string aside = m_copies.setAside(entry.fileName, now());
        message += ". Elle a \u00e9t\u00e9 mise de c\u00f4t\u00e9 sous le nom \"" + aside + "\"";
    } catch (const Error& notMoved) {
        message += ". " + std::string(notMoved.what());
    }
    showError(std::make_exception_ptr(DatabaseError(message)));
}

void RecoveryKeeper::discardDeclined()
{
    m_timer.stop();
    m_typing.stop();
    waitForDisk();
    for (Entry& entry : m_entries) {
        entry.due = false;
        // Only changes the question was about: a table whose file could not
        // be loaded got no question, and keeps its copy for a later start.
        if (!entry.table->HasUnwrittenChanges())
            continue;
        const std::string path = m_copies.pathFor(entry.fileName);
        if (::access(path.c_str(), F_OK) == 0)
            (void)filbrac::shellops::moveToTrash(QString::fromStdString(path));
    }
}

} // namespace filbrac::ui
