// The installed program's first start: laying the starter Data folder (three
// files written and flushed, then moved into place) against the load of the
// same folder that every start does.
#include "Collation.h"
#include "StarterData.h"
#include "Udm.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string freshRoot()
{
    std::string pattern = (fs::temp_directory_path() / "filbrac-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

void BM_LayStarterData(benchmark::State& state)
{
    const std::string root = freshRoot();
    int n = 0;
    for (auto _ : state) {
        const std::string folder = root + "/" + std::to_string(n++) + "/filbrac/Data";
        benchmark::DoNotOptimize(filbrac::data::layStarterData(folder));
    }
    fs::remove_all(root);
}

void BM_LoadStarterData(benchmark::State& state)
{
    filbrac::data::setCollationLocale("fr_FR");
    const std::string root = freshRoot();
    filbrac::data::layStarterData(root + "/Data");
    for (auto _ : state) {
        filbrac::data::Tdm store(root + "/");
        store.DataModuleCreate([](std::exception_ptr error) { std::rethrow_exception(error); });
        benchmark::DoNotOptimize(store.tproduits.RecordCount());
    }
    fs::remove_all(root);
}

} // namespace

BENCHMARK(BM_LayStarterData)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadStarterData)->Unit(benchmark::kMicrosecond)->UseRealTime();
