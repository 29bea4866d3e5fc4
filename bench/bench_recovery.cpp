// The recovery copies' cost on a 1,000-line list: a posted quantity with and
// without the keeper following the table (what the post itself pays); the
// copy's bytes made a second later (what the event loop pays then, once per
// second of changes at most), with a line being typed too; and their write
// and flush to disk, which runs on the keeper's own thread.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "RecoveryCopy.h"
#include "Udm.h"

#include "RecoveryKeeper.h"
#include "list_packet.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace filbrac::data;
using filbrac::bench::listPacket;

namespace {

constexpr int kLines = 1000;

struct ListStore {
    ListStore()
    {
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
        store.tcourses.openFromPacket(listPacket(kLines));
        store.tcourses.First();
    }
    void postQuantity(double quantity)
    {
        store.tcourses.Edit();
        store.tcoursesQte->setAsFloat(quantity);
        store.tcourses.Post();
    }
    QTemporaryDir folder;
    Tdm store{(folder.path() + u'/').toStdString()};
};

void BM_PostQuantity(benchmark::State& state)
{
    ListStore list;
    std::unique_ptr<filbrac::ui::RecoveryKeeper> keeper;
    if (state.range(0))
        keeper = std::make_unique<filbrac::ui::RecoveryKeeper>(list.store, (list.folder.path() + "/state").toStdString());
    double quantity = 1;
    for (auto _ : state)
        list.postQuantity(quantity++);
    state.SetLabel(state.range(0) ? "with recovery copies" : "without");
}
BENCHMARK(BM_PostQuantity)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WriteRecoveryCopy(benchmark::State& state)
{
    ListStore list;
    list.postQuantity(2);
    const RecoveryCopies copies((list.folder.path() + "/state").toStdString(), list.store.dataFolder());
    for (auto _ : state)
        copies.write(list.store.tcourses, "Courses.xml", 0);
}
BENCHMARK(BM_WriteRecoveryCopy)->Unit(benchmark::kMicrosecond);

void BM_MakeRecoveryCopyBytes(benchmark::State& state)
{
    ListStore list;
    list.postQuantity(2);
    const RecoveryCopies copies((list.folder.path() + "/state").toStdString(), list.store.dataFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(copies.copyBytes(list.store.tcourses, 0));
}
BENCHMARK(BM_MakeRecoveryCopyBytes)->Unit(benchmark::kMicrosecond);

// While a line is being typed the keeper looks once a second at the content
// with that line posted: the packet it compares, and the copy's bytes when
// they differ.
void BM_MakeTypedRowCopyBytes(benchmark::State& state)
{
    ListStore list;
    list.postQuantity(2);
    list.store.tcourses.Edit();
    list.store.tcoursesQte->setAsFloat(7);
    const RecoveryCopies copies((list.folder.path() + "/state").toStdString(), list.store.dataFolder());
    for (auto _ : state) {
        const auto content = list.store.tcourses.unwrittenPacket();
        benchmark::DoNotOptimize(copies.copyBytes(*content, list.store.tcourses, 0));
    }
}
BENCHMARK(BM_MakeTypedRowCopyBytes)->Unit(benchmark::kMicrosecond);

} // namespace
