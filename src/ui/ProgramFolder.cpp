/*
 * Picks the folder under which the program's data lives, by comparing the executable's folder with
 * the install folder once both are resolved; only the installed case lays starter data.
 */
#include "ProgramFolder.h"

#include "ErrorBox.h"
#include "StarterData.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace filbrac::widgets;

namespace filbrac::ui {

namespace {

QString withSeparator(QString folder)
{
    // Callers append names directly: without the separator, "/x/filbrac" and "Data" would give
    // "/x/filbracData".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The folder with symbolic links resolved, or as written when it does not exist.
QString resolved(const QString& folder)
{
    // Empty when the folder does not exist; the cleaned absolute path then keeps two missing
    // folders from comparing equal as empty strings.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

QString installedProgramFolder()
{
    return QStringLiteral(FILBRAC_INSTALLED_BINDIR);
}

bool runsInstalled(const QString& executableFolder, const QString& installFolder)
{
    // An empty path would otherwise resolve to the current directory and could match by accident.
    if (executableFolder.isEmpty() || installFolder.isEmpty())
        return false;
    return resolved(executableFolder) == resolved(installFolder);
}

std::string userProgramFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withSeparator(dataHome + QStringLiteral("/filbrac")).toStdString();
}

std::string programFolderForData(const QString& executableFolder, const QString& installFolder)
{
    // Symbolic links are resolved for the comparison only; the folder returned keeps them as
    // written.
    if (!runsInstalled(executableFolder, installFolder))
        return withSeparator(executableFolder).toStdString();
    const std::string folder = userProgramFolder();
    guarded([&] { filbrac::data::layStarterData(folder + "Data"); });
    return folder;
}

} // namespace filbrac::ui
