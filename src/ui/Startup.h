#pragma once
// The program's start-up: the application's settings from the user's locale,
// then the data store and every window in their fixed order, the main window
// shown, the event loop, and the end.
#include "FormatSettings.h"

#include <QLocale>

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace filbrac::ui {

class FilbracApplication;
class RecoveryKeeper;

// The engine's number settings as the locale writes numbers and amounts.
filbrac::data::FormatSettings formatSettingsFor(const QLocale& locale);
// Hands the locale's number settings and collation to the engine.
void applyLocale(const QLocale& locale);
// Qt's own French texts (context menus, standard dialogs) under a French locale.
void installQtTranslations(QApplication& app, const QLocale& locale);
// Starts reading the system's font configuration on a thread of its own.
// Called before the application object exists, the reading overlaps its
// connection to the display instead of holding up the first paint; setupFonts
// waits for it.
void startReadingFontConfiguration();
// Tahoma (from the fonts-wine package when installed, else the system's sans),
// Arial and Elephant substitutes, and Tahoma 15 px as the application font.
void setupFonts(QApplication& app);

// Told each program-wide reference ("frmprincipal", "dm", ...) right after
// its object is created.
using StartupObserver = std::function<void(const char* reference)>;

// The main window and the data store, created at start-up; the other windows,
// each created at its first use (FirstUse.h) and kept until the end; all
// destroyed last-created first, each program-wide reference set while its
// object lives. A creation handler's error goes to the error box and the
// program goes on; any other error escapes the constructor (and what was
// built is destroyed), or, for a window built at first use, that use.
class ApplicationObjects {
public:
    // `programFolder` ends with a separator. With a `recoveryFolder`, the
    // store's unwritten changes are kept there (RecoveryKeeper.h), the
    // copies left there are offered once the data files are loaded, and
    // SIGTERM, SIGHUP and SIGINT bring the copies up to date and end the
    // program with status 0 at once (TerminationSignals.h).
    explicit ApplicationObjects(const std::string& programFolder, const StartupObserver& observer = {},
                                const std::string& recoveryFolder = {});
    ~ApplicationObjects();
    ApplicationObjects(const ApplicationObjects&) = delete;
    ApplicationObjects& operator=(const ApplicationObjects&) = delete;

    // Runs the main window's show handler (an error there does not stop the
    // showing), shows it centred and focuses its first focusable control.
    void showMainWindow();
    // The keeper of the recovery copies; null without a recovery folder.
    RecoveryKeeper* recoveryKeeper() const;

private:
    struct Destroyers;
    std::unique_ptr<Destroyers> m_destroyers;
};

struct StartupOptions {
    std::string programFolder;          // ends with a separator
    std::string recoveryFolder;         // none: no recovery copies
    QLocale locale = QLocale::system();
    StartupObserver observer;
};

// Start-up, event loop and end. Returns 0 when the loop ends; an error outside
// every handler shows the fatal box and returns 1. With a recovery folder,
// the session's end is answered (SessionEnd.h).
int runFilbrac(QApplication& app, const StartupOptions& options);
// The program itself: its folder for data (ProgramFolder.h) and the user's
// locale, one copy per data folder (DataFolderLock.h): a second start on the
// same folder brings the running main window to the front and returns 0.
// Its recovery copies are kept in the user's state folder (RecoveryCopy.h).
int runFilbrac(FilbracApplication& app);

} // namespace filbrac::ui
