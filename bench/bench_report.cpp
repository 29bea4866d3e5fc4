// The printed list on a 10,000-line list: preparing the pages with the event
// loop served per line and the preview opened, against a bare First/Next walk
// that serves the event loop per row, each with the list alone (second
// argument 0) and with the list shown in the main window's grid, which then
// repaints for every row (1); and turning a page in the preview, with its
// rendering.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "PageView.h"
#include "PreviewWindow.h"
#include "ReportTexts.h"
#include "Ureport.h"
#include "Uprincipal.h"
#include "list_packet.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <string>

using namespace filbrac::data;
using namespace filbrac::report;
using namespace filbrac::ui;
using namespace filbrac::widgets;
using filbrac::bench::listPacket;

namespace {

// The report host, and the main window when `withWindow`, bound to a data
// store whose list holds `rows` lines.
struct ProgramOnList {
    explicit ProgramOnList(int rows, bool withWindow = true)
    {
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
        filbrac::report::setReportLanguage(QLocale(QLocale::French, QLocale::France));
        frmprincipal = new Tfrmprincipal;
        frmprincipal->FormCreate();
        dm = new Tdm("/nowhere/");
        frmprincipal->bindDataStore(*dm);
        frmreport = new Tfrmreport;
        frmreport->bindDataStore(*dm);
        dm->tcourses.openFromPacket(listPacket(rows));
        if (withWindow) {
            frmprincipal->FormShow();
            frmprincipal->show();
            (void)frmprincipal->grab();
        }
    }
    ~ProgramOnList()
    {
        delete frmreport;
        frmreport = nullptr;
        delete frmprincipal;
        frmprincipal = nullptr;
        delete dm;
        dm = nullptr;
    }
};

void BM_BareWalkServingEvents(benchmark::State& state)
{
    ProgramOnList program(static_cast<int>(state.range(0)), state.range(1) != 0);
    auto& list = dm->tcourses;
    for (auto _ : state) {
        list.First();
        while (!list.Eof()) {
            list.Next();
            QCoreApplication::processEvents();
        }
    }
}
BENCHMARK(BM_BareWalkServingEvents)->Args({10000, 0})->Args({10000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PrepareAndOpenPreview(benchmark::State& state)
{
    ProgramOnList program(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        frmprincipal->Button10Click();
        state.PauseTiming();
        for (filbrac::report::PreviewWindow* preview : frmreport->RLReport1->openPreviews())
            delete preview;
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(frmreport->RLReport1->pages()->pageCount()) + " pages");
}
BENCHMARK(BM_PrepareAndOpenPreview)->Args({10000, 0})->Args({10000, 1})->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PreviewPageTurn(benchmark::State& state)
{
    ProgramOnList program(static_cast<int>(state.range(0)));
    frmprincipal->Button10Click();
    filbrac::report::PreviewWindow* preview = frmreport->RLReport1->openPreviews().back();
    (void)preview->grab();
    for (auto _ : state) {
        if (preview->currentPage() == preview->pageCount())
            preview->firstPage();
        else
            preview->nextPage();
        preview->pageView()->repaint();   // the new page drawn, not just scheduled
    }
}
BENCHMARK(BM_PreviewPageTurn)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
