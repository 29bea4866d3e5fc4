#include "DataFolderWatcher.h"

#include "ConflictCopies.h"
#include "Errors.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "ModalGate.h"
#include "OtherComputerQuestions.h"
#include "QuietMoment.h"
#include "SystemErrorText.h"
#include "Trash.h"
#include "Udm.h"

#include <QDir>
#include <QFileInfo>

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
    const QStringList names = QDir(m_folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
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
            m_asking = true;
            // Return keeps the copy where it is: the default is "&Non".
            const bool take = filbrac::widgets::messageDlg(QStringLiteral("Confirmer"),
                QStringLiteral("Un outil de synchronisation a laiss\u00e9 une copie en conflit de %1 : \u00ab %2 \u00bb.\n"
                               "Ajouter les lignes de cette copie qui manquent, puis mettre la copie \u00e0 la corbeille ?")
                    .arg(QString::fromLatin1(dataFileName), name),
                {filbrac::widgets::MsgButton::Yes, filbrac::widgets::MsgButton::No}, filbrac::widgets::MsgIcon::Information,
                filbrac::widgets::MsgButton::No) == filbrac::widgets::MsgButton::Yes;
            m_asking = false;
            if (!take) {
                m_declined.insert(path);
                continue;
            }
            filbrac::widgets::guarded([&] {
                // Rows first: a copy that cannot be read stays where it is.
                if (table.addMissingRows(path.toStdString()) > 0)
                    changed = true;
                if (const auto refusal = filbrac::shellops::moveToTrash(path)) {
                    m_declined.insert(path);
                    throw filbrac::data::FileError("Impossible de mettre \"" + path.toStdString()
                                                   + "\" \u00e0 la corbeille : "
                                                   + filbrac::data::systemErrorText(refusal->error));
                }
            });
            if (QFileInfo::exists(path))
                m_declined.insert(path);
        }
    }
    return changed;
}

} // namespace filbrac::ui
