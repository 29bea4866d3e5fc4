// One computer of the two-computer sync test: the program itself (its data
// store and windows, offscreen) on the Data folder beside the folder given,
// driven by one command a line on stdin, each answered on stdout and ended
// by "ok" (or "error: ..."):
//   add PRODUCT   appends a list line (quantity 1) and posts it, unwritten
//   save          writes the list as "Enregistrer" does
//   lines         "lines: A|B|..." in the list's order, then "unwritten: 0|1"
//   hold          starts a save of the list whose temporary file is named
//                 from the start (as where the file system cannot make
//                 unnamed files) and keeps it there, half-written
//   release       ends that save without committing it
//   quit          ends the program as its close box does, answering "&Oui"
// Every question box is answered "&Oui" and its text printed as "asked: ...".
#include "FileBytes.h"
#include "MessageBoxes.h"
#include "Startup.h"
#include "Udm.h"
#include "Uprincipal.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace filbrac;

namespace {

void answer(const std::string& text)
{
    std::cout << text << std::endl;
}

std::unique_ptr<data::ReplacementFile> held;

void run(const std::string& line)
{
    data::Tdm& dm = *data::dm;
    if (line.rfind("add ", 0) == 0) {
        dm.tcourses.Append();
        dm.tcoursesCategories->setAsString("Test");
        dm.tcoursesProduits->setAsString(line.substr(4));
        dm.tcoursesPrix->setAsFloat(1);
        dm.tcoursesQte->setAsFloat(1);
        dm.tcourses.Post();
    } else if (line == "save") {
        dm.tcourses.SaveToFile(dm.dataFilePath("Courses.xml"));
    } else if (line == "lines") {
        std::string shown;
        const int rows = dm.tcourses.RecordCount();
        for (int r = 0; r < rows; ++r) {
            const data::Value v = dm.tcourses.valueAt(r, *dm.tcoursesProduits);
            shown += (r ? "|" : "") + (std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : std::string());
        }
        answer("lines: " + shown);
        answer(std::string("unwritten: ") + (dm.tcourses.HasUnwrittenChanges() ? "1" : "0"));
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
    widgets::setMessageBoxResponder([](const widgets::MessageBoxRequest& request) {
        answer("asked: " + request.text.simplified().toStdString());
        return widgets::MsgButton::Yes;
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
    return ui::runFilbrac(app, options);
}
