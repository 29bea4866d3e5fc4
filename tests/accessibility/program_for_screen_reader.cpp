// The program exactly as it starts, with one difference for the screen-reader
// check: the first report progress window waits, its first line printed,
// until its "Annuler" is pressed or it is closed, so that a screen reader has
// the time to read it. Later prints run as usual.
#include "Application.h"
#include "ErrorBox.h"
#include "ProgramFolder.h"
#include "ProgressWindow.h"
#include "Startup.h"
#include "Ureport.h"

#include <QApplication>
#include <QEventLoop>

#include <string_view>

using namespace filbrac::report;

namespace {

void holdFirstProgressWindow()
{
    static bool held = false;
    if (held)
        return;
    held = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<filbrac::report::ProgressWindow*>(w);
        if (!progress)
            continue;
        while (progress->isVisible() && !progress->cancelled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        filbrac::ui::FilbracApplication app(argc, argv);
        filbrac::ui::StartupOptions options;
        options.programFolder = filbrac::ui::programFolderForData(QCoreApplication::applicationDirPath());
        options.observer = [](const char* reference) {
            if (std::string_view(reference) == "frmreport")
                frmreport->RLReport1->OnLinePrinted = [](int) { holdFirstProgressWindow(); };
        };
        return filbrac::ui::runFilbrac(app, options);
    } catch (...) {
        filbrac::widgets::showFatalError(std::current_exception());
        return 1;
    }
}
