#include "DataFolderWatcher.h"

#include "Udm.h"

#include <QFileInfo>

#include <exception>

namespace filbrac::ui {

namespace {

constexpr const char* kDataFiles[] = {"Categories.xml", "Produits.xml", "Courses.xml"};

} // namespace

DataFolderWatcher::DataFolderWatcher(filbrac::data::Tdm& store, QObject* parent)
    : QObject(parent), m_dm(store), m_folder(QString::fromStdString(store.dataFolder()))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_settle, &QTimer::timeout, this, &DataFolderWatcher::checkNow);
    connect(&m_retry, &QTimer::timeout, this, &DataFolderWatcher::checkNow);
    const auto changed = [this] { m_settle.start(); };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, changed);
    arm();
}

// A save renames a new file over the old one, which ends the old file's
// watch: the files are watched again after each change. The folder itself
// tells of renames into it (and follows a symbolic link to a synced folder).
void DataFolderWatcher::arm()
{
    if (!m_watcher.directories().contains(m_folder) && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
    const QStringList watched = m_watcher.files();
    for (const char* name : kDataFiles) {
        const QString path = m_folder + u'/' + QString::fromLatin1(name);
        if (!watched.contains(path) && QFileInfo::exists(path))
            m_watcher.addPath(path);
    }
}

void DataFolderWatcher::checkNow()
{
    using Update = filbrac::data::TClientDataSet::FileUpdate;
    filbrac::data::TClientDataSet* const tables[] = {&m_dm.tcategories, &m_dm.tproduits, &m_dm.tcourses};
    bool updated = false;
    for (std::size_t i = 0; i < std::size(tables); ++i) {
        try {
            switch (tables[i]->takeFileChanges(m_dm.dataFilePath(kDataFiles[i]))) {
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
    if (updated)
        emit tablesUpdated();
}

} // namespace filbrac::ui
