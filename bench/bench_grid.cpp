// Data grid costs on a 100,000-line list: one row move with its rendering, a
// page move, and the refresh after a change of the whole view.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "DBGrid.h"
#include "list_packet.h"

#include <QApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <string>

using namespace filbrac::data;
using filbrac::bench::listPacket;
namespace widgets = filbrac::widgets;

namespace {

widgets::TColumn column(const char* field, int width = -1)
{
    widgets::TColumn c;
    c.fieldName = field;
    c.width = width;
    return c;
}

struct GridOnList {
    explicit GridOnList(int rows)
    {
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
        dm.tcourses.openFromPacket(listPacket(rows));
        grid.setOptions(widgets::dgEditing | widgets::dgTitles | widgets::dgTabs);
        grid.setColumns({column("Produits", 270), column("Prix"), column("Qte", 40), column("Prix_Total", 94)});
        grid.setDataSource(&dm.dscourses);
        grid.resize(515, 309);
        grid.show();
        (void)grid.viewport()->grab();
    }
    void press(Qt::Key key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&grid, &e);
        (void)grid.viewport()->grab();
    }
    Tdm dm{"/nowhere/"};
    widgets::TDBGrid grid;
};

// Down and Up in turn (one row each) in the middle of the list, rendered.
void BM_GridRowMove(benchmark::State& state)
{
    GridOnList g(static_cast<int>(state.range(0)));
    g.dm.tcourses.setRecNo(g.dm.tcourses.displayRowCount() / 2);
    bool down = true;
    for (auto _ : state) {
        g.press(down ? Qt::Key_Down : Qt::Key_Up);
        down = !down;
    }
}
BENCHMARK(BM_GridRowMove)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Page Down and Page Up in turn, rendered.
void BM_GridPageMove(benchmark::State& state)
{
    GridOnList g(static_cast<int>(state.range(0)));
    g.dm.tcourses.setRecNo(g.dm.tcourses.displayRowCount() / 2);
    bool down = true;
    for (auto _ : state) {
        g.press(down ? Qt::Key_PageDown : Qt::Key_PageUp);
        down = !down;
    }
}
BENCHMARK(BM_GridPageMove)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A whole-view refresh (the table reports a change) plus a rendering: the grid
// scrolled to the end by Last, back to the start by First.
void BM_GridRefresh(benchmark::State& state)
{
    GridOnList g(static_cast<int>(state.range(0)));
    bool last = true;
    for (auto _ : state) {
        if (last)
            g.dm.tcourses.Last();
        else
            g.dm.tcourses.First();
        (void)g.grid.viewport()->grab();
        last = !last;
    }
}
BENCHMARK(BM_GridRefresh)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Append and Cancel at the end: the row count grows and shrinks by one.
void BM_GridAppendCancel(benchmark::State& state)
{
    GridOnList g(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        g.dm.tcourses.Append();
        (void)g.grid.viewport()->grab();
        g.dm.tcourses.Cancel();
        (void)g.grid.viewport()->grab();
    }
}
BENCHMARK(BM_GridAppendCancel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
