#include "RecoveryKeeper.h"

#include "Errors.h"
#include "Udm.h"

#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "Trash.h"

#include <QDateTime>

#include <ctime>
#include <exception>

#include <unistd.h>

using namespace filbrac::data;
using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

std::int64_t now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

void report(const std::string& message)
{
    showError(std::make_exception_ptr(FileError(message)));
}

} // namespace

QString recoveryQuestion(const QString& tableName, qint64 savedAt, const QString& changedFileName)
{
    const QDateTime saved = QDateTime::fromSecsSinceEpoch(savedAt);
    QString text = QStringLiteral("Des modifications de %1 n'ont pas \u00e9t\u00e9 enregistr\u00e9es (le %2 \u00e0 %3).")
                       .arg(tableName, saved.toString(QStringLiteral("dd/MM/yyyy")),
                            saved.toString(QStringLiteral("HH:mm")));
    if (!changedFileName.isEmpty())
        text += QStringLiteral(" Le fichier %1 a \u00e9t\u00e9 modifi\u00e9 depuis.").arg(changedFileName);
    return text + QStringLiteral(" Les r\u00e9cup\u00e9rer ?");
}

RecoveryKeeper::RecoveryKeeper(Tdm& store, const std::string& stateFolder, QObject* parent)
    : QObject(parent), m_dm(store), m_copies(stateFolder, store.dataFolder())
{
    m_entries = {Entry{&store.tcategories, "Categories.xml", QStringLiteral("la liste des cat\u00e9gories")},
                 Entry{&store.tproduits, "Produits.xml", QStringLiteral("la liste des articles")},
                 Entry{&store.tcourses, "Courses.xml", QStringLiteral("la liste de courses")}};
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { writeDue(); });
    for (Entry& entry : m_entries)
        entry.table->OnStoredChange = [this, &entry](TClientDataSet&) { storedChange(entry); };
}

RecoveryKeeper::~RecoveryKeeper()
{
    for (Entry& entry : m_entries)
        entry.table->OnStoredChange = nullptr;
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
    m_copies.remove(entry.fileName);
}

void RecoveryKeeper::writeDue()
{
    for (Entry& entry : m_entries)
        if (entry.due)
            write(entry, false);
}

void RecoveryKeeper::write(Entry& entry, bool quiet)
{
    entry.due = false;
    // A closed table keeps its changes for its next opening, and its copy with them.
    if (!entry.table->Active())
        return;
    if (!entry.table->HasUnwrittenChanges()) {
        m_copies.remove(entry.fileName);
        return;
    }
    try {
        m_copies.write(*entry.table, entry.fileName, now());
    } catch (const std::exception& e) {
        // Said once: the program goes on without copies rather than
        // interrupting every post.
        if (quiet || m_failureTold)
            return;
        m_failureTold = true;
        report(std::string("Les modifications non enregistr\u00e9es ne peuvent pas \u00eatre conserv\u00e9es "
                           "dans une copie de r\u00e9cup\u00e9ration. ")
               + e.what());
    }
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
    std::optional<RecoveryCopy> copy;
    try {
        copy = m_copies.read(entry.fileName);
        if (!copy)
            return;
        const QString changed = copy->basedOn == entry.table->fileHash() ? QString()
                                                                         : QString::fromLatin1(entry.fileName);
        const QString question = recoveryQuestion(entry.name, copy->savedAt, changed);
        if (messageDlg(QStringLiteral("Confirmer"), question, {MsgButton::Yes, MsgButton::No}) == MsgButton::Yes) {
            entry.table->openUnwritten(copy->packet);
            return;
        }
        const QString path = QString::fromStdString(m_copies.pathFor(entry.fileName));
        if (const auto refusal = filbrac::shellops::moveToTrash(path))
            report("La copie de r\u00e9cup\u00e9ration \"" + path.toStdString()
                   + "\" ne peut pas \u00eatre mise \u00e0 la corbeille.");
    } catch (const Error& e) {
        // A copy that cannot be read or taken back: named, then moved out of
        // the way without being lost, and the program starts as usual.
        std::string message = e.what();
        try {
            const std::string aside = m_copies.setAside(entry.fileName, now());
            message += ". Elle a \u00e9t\u00e9 mise de c\u00f4t\u00e9 sous le nom \"" + aside + "\"";
        } catch (const Error& notMoved) {
            message += ". " + std::string(notMoved.what());
        }
        showError(std::make_exception_ptr(DatabaseError(message)));
    }
}

void RecoveryKeeper::discardDeclined()
{
    m_timer.stop();
    for (Entry& entry : m_entries) {
        entry.due = false;
        const std::string path = m_copies.pathFor(entry.fileName);
        if (::access(path.c_str(), F_OK) == 0)
            (void)filbrac::shellops::moveToTrash(QString::fromStdString(path));
    }
}

} // namespace filbrac::ui
