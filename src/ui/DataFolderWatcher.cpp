#include "DataFolderWatcher.h"

#include "ConflictCopies.h"
#include "CopiedRows.h"
#include "RecoveryCopy.h"
#include "Errors.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "SystemErrorText.h"
#include "Trash.h"
#include "Udm.h"

#include <QDir>
#include <QFileInfo>

#include <ctime>
#include <exception>

namespace filbrac::ui {

DataFolderWatcher::DataFolderWatcher(filbrac::data::Tdm& store, QObject* parent)
    : QObject(parent), m_dm(store), m_folder(QString::fromStdString(store.dataFolder()))
{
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
    if (m_asking) {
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
        } catch (const std::exception&) {
            // A file that cannot be read is left to the next save, which
            // refuses to write over it and says why; the table keeps its rows.
        }
    }
    arm();
    trashTakenCopies();
    if (updated)
        emit tablesUpdated();
}

void DataFolderWatcher::checkNowWithCopies()
{
    if (m_asking) {
        m_quiet.start();
        return;
    }
    checkNow();
    if (offerConflictCopies())
        emit tablesUpdated();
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
            if (!filbrac::data::isConflictCopy(fileName, dataFileName) || m_declined.contains(path)
                || m_taken.contains(path) || !table.Active())
                continue;
            if (table.State() != filbrac::data::DataSetState::dsBrowse) {
                m_quiet.start();
                continue;
            }
            // Read and checked before anyone is asked: a copy that cannot be
            // read is named and set aside, never offered as it stands.
            filbrac::data::CopiedRows checked;
            try {
                checked = filbrac::data::checkCopiedFile(table, path.toStdString());
            } catch (const std::exception& e) {
                setAside(path, "La copie en conflit \"" + path.toStdString() + "\" ne peut pas \u00eatre lue : "
                                   + filbrac::data::frenchPacketError(e.what()));
                continue;
            }
            QString question =
                QStringLiteral("Un outil de synchronisation a laiss\u00e9 une copie en conflit de %1 : \u00ab %2 \u00bb.\n"
                               "Ajouter les lignes de cette copie qui manquent, puis mettre la copie \u00e0 la corbeille ?")
                    .arg(QString::fromLatin1(dataFileName), name);
            if (!checked.refused.empty())
                question = question.left(question.indexOf(QStringLiteral(", puis")))
                           + QStringLiteral(" ?\nCertaines de ses lignes ne peuvent pas \u00eatre reprises : la copie "
                                            "sera mise de c\u00f4t\u00e9.");
            m_asking = true;
            const bool take = filbrac::widgets::confirm(question);
            m_asking = false;
            if (!take) {
                m_declined.insert(path);
                continue;
            }
            filbrac::widgets::guarded([&] {
                if (table.addMissingRows(std::move(checked.accepted)) > 0)
                    changed = true;
            });
            if (!checked.refused.empty()) {
                setAside(path, "La copie en conflit \"" + path.toStdString()
                                   + "\" contient des lignes qui ne peuvent pas \u00eatre reprises : "
                                   + filbrac::data::describeRefusals(checked.refused));
                continue;
            }
            // To the trash once a save has written its rows (trashTakenCopies).
            m_taken.insert(path, &table);
        }
    }
    trashTakenCopies();
    return changed;
}

void DataFolderWatcher::trashTakenCopies()
{
    for (auto it = m_taken.begin(); it != m_taken.end();) {
        if (it.value()->HasUnwrittenChanges()) {
            ++it;
            continue;
        }
        const QString path = it.key();
        it = m_taken.erase(it);
        filbrac::widgets::guarded([&] {
            if (const auto refusal = filbrac::shellops::moveToTrash(path)) {
                m_declined.insert(path);
                throw filbrac::data::FileError("Impossible de mettre \"" + path.toStdString()
                                               + "\" \u00e0 la corbeille : "
                                               + filbrac::data::systemErrorText(refusal->error));
            }
        });
    }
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
