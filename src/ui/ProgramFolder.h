#pragma once
// Which folder plays the program folder for data. Run from the folder it was
// installed to, the program cannot write beside itself, so the user's data
// folder for the program takes that part; run from anywhere else (the build
// tree, an unpacked folder) it is the executable's own folder.
#include <QString>

#include <string>

namespace filbrac::ui {

// The folder the build installs the executable to (the install prefix's bin).
QString installedProgramFolder();

// Whether the executable's folder is the install folder, symbolic links
// resolved on both sides. Never asks whether a folder is writable: root can
// write the install folder too.
bool runsInstalled(const QString& executableFolder, const QString& installFolder = installedProgramFolder());

// The user's data folder for the program ($XDG_DATA_HOME/filbrac/), ending with a separator.
std::string userProgramFolder();

// The program folder for data, ending with a separator. Installed, it is the
// user's data folder, whose starter Data is laid on first start (an error
// there goes to the error box, and start-up goes on); otherwise the
// executable's folder, as it is.
std::string programFolderForData(const QString& executableFolder, const QString& installFolder = installedProgramFolder());

} // namespace filbrac::ui
