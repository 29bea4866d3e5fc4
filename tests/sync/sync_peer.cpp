// One computer of the two-computer sync test: the program itself (its data
// store and windows, offscreen) on the Data folder beside the folder given,
// driven by one command a line on stdin, each answered on stdout and ended
// by "ok" (or "error: ..."):
//   add PRODUCT [QTY]   appends a list line (quantity 1) and posts it, unwritten
//   qty PRODUCT QTY     changes the first line of that product and posts it
//   delete PRODUCT      deletes the first line of that product
//   clear               empties the list and writes it ("Effacer la liste", "&Oui")
//   save                writes the list as "Enregistrer" does
//   lines               "lines: Pommes 2|Poires 9|..." in the list's order, then "unwritten: 0|1"
//   price PRODUCT PRICE sets a product's price in the catalogue (adding it
//                       when missing) and writes it, as the product editor's "Quitter"
//   products            "products: Pommes 2|..." (name and price)
//   answer yes|no       how the next questions are answered ("&Oui" at first,
//                       or as $SYNC_PEER_ANSWER says, for the start-up questions)
//   hold                starts a save of the list whose temporary file is named
//                       from the start (as where the file system cannot make
//                       unnamed files) and keeps it there, half-written
//   release             ends that save without committing it
//   quit                ends the program as its close box does
// Every question box is answered and its text printed as "asked: ...". The
// user's state folder ($XDG_STATE_HOME) keeps recovery copies and the journal.
#include "FileBytes.h"
#include "MessageBoxes.h"
#include "RecoveryCopy.h"
#include "Startup.h"
#include "Udm.h"
#include "Uprincipal.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

using namespace filbrac;

namespace {

void answer(const std::string& text)
{
    std::cout << text << std::endl;
}

widgets::MsgButton g_answer = widgets::MsgButton::Yes;

// The command's words after its name: a product and a number.
std::pair<std::string, double> productAndNumber(const std::string& rest)
{
    const std::size_t blank = rest.rfind(' ');
    if (blank == std::string::npos)
        return {rest, 1};
    return {rest.substr(0, blank), std::stod(rest.substr(blank + 1))};
}

bool goTo(data::TClientDataSet& table, data::TField& name, const std::string& product)
{
    for (table.First(); !table.Eof(); table.Next())
        if (name.AsString() == product)
            return true;
    return false;
}

std::string numberText(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::unique_ptr<data::ReplacementFile> held;

void run(const std::string& line)
{
    data::Tdm& dm = *data::dm;
    const std::size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    if (command == "add") {
        const auto [product, qty] = productAndNumber(rest);
        dm.tcourses.Append();
        dm.tcoursesCategories->setAsString("Test");
        dm.tcoursesProduits->setAsString(product);
        dm.tcoursesPrix->setAsFloat(1);
        dm.tcoursesQte->setAsFloat(qty);
        dm.tcourses.Post();
    } else if (command == "qty" || command == "delete") {
        const auto [product, qty] = productAndNumber(rest);
        if (!goTo(dm.tcourses, *dm.tcoursesProduits, product)) {
            answer("error: no line " + product);
            return;
        }
        if (command == "delete") {
            dm.tcourses.Delete();
        } else {
            dm.tcourses.Edit();
            dm.tcoursesQte->setAsFloat(qty);
            dm.tcourses.Post();
        }
    } else if (command == "clear") {
        dm.tcourses.EmptyDataSet();
        dm.tcourses.SaveToFile(dm.dataFilePath("Courses.xml"));
    } else if (command == "save") {
        dm.tcourses.SaveToFile(dm.dataFilePath("Courses.xml"));
    } else if (command == "lines") {
        std::string shown;
        const int rows = dm.tcourses.RecordCount();
        for (int r = 0; r < rows; ++r) {
            const data::Value v = dm.tcourses.valueAt(r, *dm.tcoursesProduits);
            const data::Value q = dm.tcourses.valueAt(r, *dm.tcoursesQte);
            shown += (r ? "|" : "") + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string())
                     + " " + (std::holds_alternative<double>(q) ? numberText(std::get<double>(q)) : std::string());
        }
        answer("lines: " + shown);
        answer(std::string("unwritten: ") + (dm.tcourses.HasUnwrittenChanges() ? "1" : "0"));
    } else if (command == "price") {
        const auto [product, price] = productAndNumber(rest);
        dm.tproduits.setMasterSource(nullptr, "");
        if (goTo(dm.tproduits, *dm.tproduitsProduits, product)) {
            dm.tproduits.Edit();
        } else {
            dm.tproduits.Append();
            dm.tproduitsCategories->setAsString("Test");
            dm.tproduitsProduits->setAsString(product);
        }
        dm.tproduitsPrix->setAsFloat(price);
        dm.tproduits.Post();
        dm.tproduits.SaveToFile(dm.dataFilePath("Produits.xml"));
    } else if (command == "products") {
        std::string shown;
        dm.tproduits.setMasterSource(nullptr, "");
        for (dm.tproduits.First(); !dm.tproduits.Eof(); dm.tproduits.Next())
            shown += (shown.empty() ? "" : "|") + dm.tproduitsProduits->AsString() + " "
                     + numberText(dm.tproduitsPrix->AsFloat());
        answer("products: " + shown);
    } else if (command == "answer") {
        g_answer = rest == "no" ? widgets::MsgButton::No : widgets::MsgButton::Yes;
    } else if (line == "hold") {
        data::useUnnamedTemporaryFiles(false);
        held = std::make_unique<data::ReplacementFile>(data::expandedPath(dm.dataFilePath("Courses.xml")));
        data::useUnnamedTemporaryFiles(true);
        held->write("<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET");
    } else if (line == "release") {
        held.reset();
    } else if (line == "quit") {
        ui::frmprincipal->close();
    } else {
        answer("error: unknown command " + line);
        return;
    }
    answer("ok");
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sync_peer PROGRAM_FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    if (const char* first = std::getenv("SYNC_PEER_ANSWER"); first && std::string(first) == "no")
        g_answer = widgets::MsgButton::No;
    widgets::setMessageBoxResponder([](const widgets::MessageBoxRequest& request) {
        answer("asked: " + request.text.simplified().toStdString());
        return g_answer;
    });
    std::string buffer;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        buffer.append(chunk, static_cast<std::size_t>(got));
        for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            try {
                run(line);
            } catch (const std::exception& e) {
                answer(std::string("error: ") + e.what());
            }
        }
    });
    ui::StartupOptions options;
    options.programFolder = argv[1];
    if (options.programFolder.back() != '/')
        options.programFolder += '/';
    options.locale = QLocale(QLocale::French, QLocale::France);
    options.recoveryFolder = data::recoveryFolder();
    return ui::runFilbrac(app, options);
}
