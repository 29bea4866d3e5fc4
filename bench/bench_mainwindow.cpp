// The main window on a 10,000-line list: the recompute of the total (alone and
// with the list's repaint), and the list grid moved by a page, by its scroll
// bar and by Page Down / Page Up, each with its rendering.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "DBGrid.h"
#include "Uprincipal.h"
#include "main_window_on_list.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <string>

using namespace filbrac::data;
using namespace filbrac::ui;
using filbrac::bench::MainWindowOnList;

namespace {

void BM_RecomputeTotal(benchmark::State& state)
{
    MainWindowOnList w(static_cast<int>(state.range(0)));
    for (auto _ : state)
        frmprincipal->Button7Click();
    state.SetLabel(frmprincipal->Label4->text().toStdString());
}
BENCHMARK(BM_RecomputeTotal)->Arg(10000)->Unit(benchmark::kMillisecond);

// The recompute and the repaint of the list's group (grid, total, buttons).
void BM_RecomputeTotalRendered(benchmark::State& state)
{
    MainWindowOnList w(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        frmprincipal->Button7Click();
        (void)frmprincipal->GroupBox2->grab();
    }
}
BENCHMARK(BM_RecomputeTotalRendered)->Arg(10000)->Unit(benchmark::kMillisecond);

// One page down, then one page up, by the scroll bar (the current row stays), rendered.
void BM_ListScrollBarPage(benchmark::State& state)
{
    MainWindowOnList w(static_cast<int>(state.range(0)));
    QScrollBar* bar = w.list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    bool down = true;
    for (auto _ : state) {
        bar->triggerAction(down ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        (void)w.list()->viewport()->grab();
        down = !down;
    }
}
BENCHMARK(BM_ListScrollBarPage)->Arg(10000)->Unit(benchmark::kMillisecond);

// Page Down, then Page Up, in the middle of the list (the current row moves), rendered.
void BM_ListPageKeys(benchmark::State& state)
{
    MainWindowOnList w(static_cast<int>(state.range(0)));
    dm->tcourses.setRecNo(dm->tcourses.displayRowCount() / 2);
    bool down = true;
    for (auto _ : state) {
        QKeyEvent key(QEvent::KeyPress, down ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::NoModifier);
        QApplication::sendEvent(w.list(), &key);
        (void)w.list()->viewport()->grab();
        down = !down;
    }
}
BENCHMARK(BM_ListPageKeys)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
