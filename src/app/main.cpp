// The program's entry: the application object, then start-up (Startup.h).
#include "Application.h"
#include "ErrorBox.h"
#include "Startup.h"

int main(int argc, char* argv[])
{
    try {
        filbrac::ui::startReadingFontConfiguration();
        filbrac::ui::FilbracApplication app(argc, argv);
        return filbrac::ui::runFilbrac(app);
    } catch (...) {
        filbrac::widgets::showFatalError(std::current_exception());
        return 1;
    }
}
