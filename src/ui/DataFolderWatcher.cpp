#include "DataFolderWatcher.h"

#include "ConflictCopies.h"
#include "ContentHash.h"
#include "CopiedRows.h"
#include "RecoveryCopy.h"
#include "Errors.h"
#include "FileBytes.h"
#include "PacketIO.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "ModalGate.h"
#include "OtherComputerQuestions.h"
#include "QuietMoment.h"
#include "Trash.h"
#include "Udm.h"
#include "WriteJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <exception>
#include <optional>

namespace filbrac::ui {

DataFolderWatcher::DataFolderWatcher(filbrac::data::Tdm& store, const filbrac::data::WriteJournal* journal,
                                     QObject* parent)
    : QObject(parent), m_dm(store), m_journal(journal), m_folder(QString::fromStdString(store.dataFolder()))
{
    m_dayOld.setSingleShot(true);
    connect(&m_dayOld, &QTimer::timeout, this, &DataFolderWatcher::checkNowWithCopies);
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &DataFolderWatcher::checkNow);
    connect(&m_retry, &QTimer::timeout, this, &DataFolderWatcher::checkNow);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(2000);
    connect(&m_quiet, &QTimer::timeout, this, &DataFolderWatcher::checkNowWithCopies);
    const auto changed = [this] {
        m_settle.start();
        m_quiet.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    arm();
    tellOtherComputersChanges(store, this);
    // Copies left while the program was not running are offered once the
    // main window shows.
    QTimer::singleShot(0, this, &DataFolderWatcher::checkNowWithCopies);
}

// A save renames a new file over the old one, which ends the old file's
// watch: the files are watched again after each change. The folder itself
// tells of renames into it (and follows a symbolic link to a synced folder).
void DataFolderWatcher::arm()
{
    if (!m_watcher.directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
    const QStringList watched = m_watcher.files();
    for (const auto& [table, name] : m_dm.tableFiles()) {
        const QString path = m_folder + u'/' + QString::fromLatin1(name);
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

void DataFolderWatcher::checkNow()
{
    // Nothing reloads under a question, an editor or a print: looked at again
    // until they are gone.
    if (m_asking || !filbrac::widgets::nothingModalOpen()) {
        m_settle.start();
        return;
    }
    using Update = filbrac::data::TClientDataSet::FileUpdate;
    bool updated = false;
    for (const auto& [table, fileName] : m_dm.tableFiles()) {
        try {
            switch (table->takeFileChanges(m_dm.dataFilePath(fileName))) {
            case Update::Reloaded:
            case Update::Merged:
                updated = true;
                break;
            case Update::Busy:
                m_retry.start();
                break;
            case Update::Unchanged:
                break;
            }
        } catch (const filbrac::data::ForeignFileError& e) {
            // The table keeps its rows; the user may set the file aside.
            offerSettingAsideWhenQuiet(*table, e.path(), e.what(), this);
        } catch (const std::exception&) {
            // A file that cannot be read is left to the next save, which
            // refuses to write over it and says why; the table keeps its rows.
        }
    }
    arm();
    if (updated)
        emit tablesUpdated();
}

void DataFolderWatcher::checkNowWithCopies()
{
    if (m_asking || !filbrac::widgets::nothingModalOpen()) {
        m_quiet.start();
        return;
    }
    checkNow();
    if (m_offerWaiting)
        return;
    m_offerWaiting = true;
    filbrac::widgets::QuietMoment::instance().whenQuiet(
        [this] {
            m_offerWaiting = false;
            if (offerConflictCopies())
                emit tablesUpdated();
        },
        this);
}

bool DataFolderWatcher::offerConflictCopies()
{
    bool changed = false;
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const std::string fileName = name.toStdString();
        for (const auto& [tablePointer, dataFileName] : m_dm.tableFiles()) {
            filbrac::data::TClientDataSet& table = *tablePointer;
            const QString path = m_folder + u'/' + name;
            if (!filbrac::data::isConflictCopy(fileName, dataFileName) || m_declined.contains(path) || !table.Active())
                continue;
            if (table.State() != filbrac::data::DataSetState::dsBrowse) {
                m_quiet.start();
                continue;
            }
            if (auto taken = m_taken.find(path); taken != m_taken.end()) {
                if (table.writeCount() > *taken) {
                    m_taken.erase(taken);
                    filbrac::widgets::guarded([&] { filbrac::shellops::moveToTrashOrRaise(path); });
                }
                continue;
            }
            if (takeConflictCopy(table, dataFileName, path))
                changed = true;
        }
    }
    return changed;
}

bool DataFolderWatcher::takeConflictCopy(filbrac::data::TClientDataSet& table, const char* dataFileName,
                                         const QString& path)
{
    using namespace filbrac::data;
    bool changed = false;
    bool waiting = false;
    // Read and checked before anyone is asked: a copy that cannot be read is
    // named and set aside, never offered as it stands.
    std::string bytes;
    CopiedRows checked;
    try {
        checked = checkCopiedFile(table, path.toStdString(), &bytes);
    } catch (const std::exception& e) {
        setAside(path, "La copie en conflit \"" + path.toStdString() + "\" ne peut pas \u00eatre lue : "
                           + frenchPacketError(e.what()));
        return false;
    }
    filbrac::widgets::guarded([&] {
        std::optional<RowFingerprints> base;
        if (m_journal)
            base = m_journal->baseOf(dataFileName, contentHash(bytes));
        if (!base) {
            if (!askForForeignCopy(dataFileName, path)) {
                waiting = true;
                return;
            }
            base.emplace();
        }
        // The one way a copy's rows come in.
        const bool hadUnwritten = table.HasUnwrittenChanges();
        changed = table.takeCopyRows(DataPacket::withoutHistory(table.packet().fields, std::move(checked.accepted)), *base);
        if (!checked.refused.empty()) {
            // Its good rows are in; the copy is kept aside for the rest.
            setAside(path, "La copie en conflit \"" + path.toStdString()
                               + "\" contient des lignes qui ne peuvent pas \u00eatre reprises : "
                               + describeRefusals(checked.refused));
            return;
        }
        if (table.HasUnwrittenChanges()) {
            // Its rows are written with the table's own changes, not before them.
            m_taken.insert(path, table.writeCount());
            if (hadUnwritten)
                return;
            table.SaveToFile(m_dm.dataFilePath(dataFileName));
            m_taken.remove(path);
        }
        filbrac::shellops::moveToTrashOrRaise(path);
    });
    // A copy that could not be taken (or was declined) is not offered again in this run.
    if (!waiting && QFileInfo::exists(path) && !m_taken.contains(path))
        m_declined.insert(path);
    return changed;
}

bool DataFolderWatcher::askForForeignCopy(const char* dataFileName, const QString& path)
{
    const QFileInfo info(path);
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTime());
    if (age < foreignCopyAgeSeconds) {
        const qint64 left = std::max<qint64>(1, foreignCopyAgeSeconds - age);
        if (!m_dayOld.isActive() || m_dayOld.remainingTime() > left * 1000)
            m_dayOld.start(static_cast<int>(left * 1000));
        return false;
    }
    m_asking = true;
    const bool take = filbrac::widgets::messageDlg(
                          QStringLiteral("Confirmer"),
                          QStringLiteral("Un outil de synchronisation a laiss\u00e9 une copie en conflit de %1 : \u00ab %2 \u00bb, "
                                         "\u00e9crite sur un autre ordinateur qui ne l'a pas reprise depuis plus d'un jour.\n"
                                         "Ses lignes sont peut-\u00eatre d\u00e9j\u00e0 dans la liste. Ajouter celles qui "
                                         "manquent, puis mettre la copie \u00e0 la corbeille ?")
                              .arg(QString::fromLatin1(dataFileName), info.fileName()),
                          {filbrac::widgets::MsgButton::Yes, filbrac::widgets::MsgButton::No},
                          filbrac::widgets::MsgIcon::Information, filbrac::widgets::MsgButton::No)
                      == filbrac::widgets::MsgButton::Yes;
    m_asking = false;
    if (!take)
        m_declined.insert(path);
    return take;
}

void DataFolderWatcher::setAside(const QString& path, const std::string& fault)
{
    std::string message = fault;
    try {
        const std::string aside = filbrac::data::setFileAside(path.toStdString(), std::time(nullptr));
        message += ". Elle a \u00e9t\u00e9 mise de c\u00f4t\u00e9 sous le nom \"" + aside + "\"";
    } catch (const std::exception& notMoved) {
        m_declined.insert(path);
        message += ". " + std::string(notMoved.what());
    }
    filbrac::widgets::showError(std::make_exception_ptr(filbrac::data::DatabaseError(message)));
}

} // namespace filbrac::ui
