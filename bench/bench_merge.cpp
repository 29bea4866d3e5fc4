// The three-way merge of a shopping list written on two computers: 10,000
// lines on each side, each side having changed, added and deleted some.
// Against a copy of the rows alone, the floor any merge that returns rows pays.
#include "MergeNotice.h"
#include "RowMerge.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace filbrac::data;

namespace {

Row listLine(int i)
{
    return Row{std::string("Cat\xe9gorie ") + std::to_string(i % 12), "Produit " + std::to_string(i), 1.0 + i % 100,
               static_cast<double>(1 + i % 5)};
}

struct Sides {
    std::vector<Row> base, ours, theirs;
    explicit Sides(int rows)
    {
        for (int i = 0; i < rows; ++i)
            base.push_back(listLine(i));
        ours = base;
        theirs = base;
        // Ours: a change every 100 rows and 100 new rows; theirs: a deletion
        // every 100 rows (offset) and 100 new rows; a tenth of the lines are
        // duplicates on every side.
        for (int i = 0; i < rows; i += 100) {
            ours[static_cast<std::size_t>(i)][3] = 9.0;
            ours.push_back(listLine(rows + i));
            theirs.push_back(listLine(2 * rows + i));
        }
        for (int i = rows - 51; i >= 0; i -= 100)
            theirs.erase(theirs.begin() + i);
        for (int i = 0; i < rows / 10; ++i) {
            base.push_back(listLine(i));
            ours.push_back(listLine(i));
            theirs.push_back(listLine(i));
        }
    }
};

void BM_MergeRows(benchmark::State& state)
{
    const Sides sides(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeRows(sides.base, sides.ours, sides.theirs));
}
BENCHMARK(BM_MergeRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// What a merge tells besides: the same sides, theirs having also deleted
// the hundred lines ours changed, so that each is told.
void BM_MergeNotices(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    Sides sides(rows);
    std::erase_if(sides.theirs, [rows](const Row& row) {
        const int i = std::stoi(std::get<std::string>(row[1]).substr(8));
        return i < rows && i % 100 == 0;
    });
    RowFingerprints base;
    for (const Row& row : sides.base)
        base.push_back(rowFingerprint(row));
    const RowMergePlan plan = planRowMerge(base, sides.ours, sides.theirs);
    LineWords words;
    words.nameColumn = 1;
    words.shown = [](std::size_t, const Value& v) {
        const auto* text = std::get_if<std::string>(&v);
        return text ? *text : std::to_string(std::get<double>(v));
    };
    words.fieldName = [](std::size_t column) { return "Champ" + std::to_string(column); };
    // A table keeps the versions its changes replaced: ours' changed rows.
    std::vector<Row> replaced;
    for (int i = 0; i < rows; i += 100)
        replaced.push_back(listLine(i));
    const auto known = [&] { return replaced; };
    if (mergeNotices(base, known, sides.ours, sides.theirs, plan, words).size() != std::size_t(rows / 100))
        state.SkipWithError("not every line told");
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeNotices(base, known, sides.ours, sides.theirs, plan, words));
}
BENCHMARK(BM_MergeNotices)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_CopyRowsBaseline(benchmark::State& state)
{
    const Sides sides(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<Row> copy = sides.theirs;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyRowsBaseline)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
