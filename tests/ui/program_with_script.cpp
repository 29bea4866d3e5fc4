// The program as it starts (start-up, recovery copies, signals, session),
// on the program folder given first, with one difference for the
// process-level tests: once its main window is up it makes one change
// through the windows' handlers and tables, as a user would, then prints
// "READY". Its questions are answered by the second argument ("oui" or
// "non") and printed, its error boxes printed; "closed-after-change" closes
// the main window a little after its change; "report" prints each list
// line and whether the tables hold unwritten changes, then ends.
#include "Application.h"
#include "DBGrid.h"
#include "ErrorBox.h"
#include "MessageBoxes.h"
#include "RecoveryCopy.h"
#include "Startup.h"
#include "Udm.h"
#include "Uprincipal.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <string>

using filbrac::data::dm;
using namespace filbrac::widgets;

namespace {

void say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void act(const std::string& action)
{
    auto& list = dm->tcourses;
    if (action == "line-added") {
        filbrac::ui::frmprincipal->Button3Click();   // posts the line, opens its quantity
    } else if (action == "quantity-posted") {
        list.First();
        list.Edit();
        dm->tcoursesQte->setAsFloat(8);
        list.Post();
    } else if (action == "line-deleted") {
        list.First();
        list.Delete();
    } else if (action == "list-emptied") {
        list.EmptyDataSet();
    } else if (action == "product-changed") {
        dm->tproduits.First();
        dm->tproduits.Edit();
        dm->tproduitsPrix->setAsFloat(9.99);
        dm->tproduits.Post();
    } else if (action == "quantity-typed" || action == "quantity-entered") {
        list.Last();
        TDBGrid* grid = filbrac::ui::frmprincipal->DBGrid1;
        grid->editField(dm->tcoursesQte);
        grid->inplaceEditor()->selectAll();
        QTest::keyClicks(grid->inplaceEditor(), QStringLiteral("7"));
        if (action == "quantity-entered")
            QTest::keyClick(grid->inplaceEditor(), Qt::Key_Return);   // written into the line, not posted
    } else if (action == "closed-after-change") {
        list.First();
        list.Edit();
        dm->tcoursesQte->setAsFloat(8);
        list.Post();
        // Once its copy is written: the quit question, answered by the second argument.
        QTimer::singleShot(1300, [] { filbrac::ui::frmprincipal->close(); });
    } else if (action == "report") {
        for (list.First(); !list.Eof(); list.Next())
            say("LINE " + dm->tcoursesProduits->AsString() + " " + dm->tcoursesQte->AsString());
        dm->tproduits.First();
        say("PRODUCT " + dm->tproduitsProduits->AsString() + " " + dm->tproduitsPrix->AsString());
        say(std::string("UNWRITTEN") + (list.HasUnwrittenChanges() ? " list" : "")
            + (dm->tproduits.HasUnwrittenChanges() ? " products" : ""));
        QCoreApplication::exit(0);
        return;
    }
    say("READY");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4)
        return 2;
    try {
        filbrac::ui::FilbracApplication app(argc, argv);
        const std::string answer = argv[2];
        const std::string action = argv[3];
        setMessageBoxResponder([answer](const MessageBoxRequest& request) {
            say("QUESTION " + request.text.toStdString());
            return answer == "oui" ? MsgButton::Yes : MsgButton::No;
        });
        setErrorSink([](const QString&, const QString& text) { say("ERROR " + text.toStdString()); });
        filbrac::ui::StartupOptions options;
        options.programFolder = std::string(argv[1]) + "/";
        options.recoveryFolder = filbrac::data::recoveryFolder();
        QTimer::singleShot(0, [action] { guarded([action] { act(action); }); });
        return filbrac::ui::runFilbrac(app, options);
    } catch (...) {
        showFatalError(std::current_exception());
        return 1;
    }
}
