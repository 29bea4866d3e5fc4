#pragma once
// The one application object: its title, hint timing, program icon, and the
// last-resort catch that sends an error escaping an event to the error box.
#include <QApplication>
#include <QString>

namespace filbrac::ui {

// The title from a program file's path: the name without its folder, cut at
// its first '.', first character upper-cased and every other one lower-cased
// ("/opt/FILBRAC.EXE" and "Filbrac.old.exe" give "Filbrac").
QString titleFromProgramPath(const QString& programPath);

// How long the pointer rests before a hint shows, and how long it then stays.
inline constexpr int hintPauseMs = 500;
inline constexpr int hintHidePauseMs = 2500;

class FilbracApplication : public QApplication {
    Q_OBJECT
public:
    // Sets the title (applicationName) from the program file, the hint timing
    // and the program icon. Arguments are handed to Qt only; the program reads none.
    FilbracApplication(int& argc, char** argv);

    // Dispatches one event; an exception escaping it goes to the error box and
    // the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the 500 ms / 2500 ms hint timing on an application (done by FilbracApplication).
void installHintTiming(QApplication& app);
// Gives the application the program icon right after a window's first paint.
void installIconAfterFirstPaint(QApplication& app);

} // namespace filbrac::ui
