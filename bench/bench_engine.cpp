// Table engine costs: posting into a large products table, and walking a
// large list with First/Next.
#include "AnsiText.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace filbrac::data;

namespace {

const char* const kCategories[] = {"Boissons", "Crèmerie", "Épicerie", "Fruits", "Légumes",
                                   "Surgelés", "Viandes", "Hygiène", "Pain", "Entretien"};
constexpr int kCategoryCount = sizeof(kCategories) / sizeof(kCategories[0]);

DataPacket productsPacket(int rows)
{
    DataPacket p;
    p.fields = {{"Categories", "string", "", 30, 0}, {"Produits", "string", "", 50, 0}, {"Prix", "r8", "Money", 0, 0}};
    for (int i = 0; i < rows; ++i) {
        const std::string category = utf8ToAnsi(kCategories[i % kCategoryCount]);
        p.rows.push_back({category, "Produit " + std::to_string(i), 1.0 + i % 100});
        p.rowStates.push_back(0);
    }
    return p;
}

struct Store {
    Store()
    {
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
    }
    Tdm dm{"/nowhere/"};
};

// One new product posted into a table of range(0) rows, the categories table
// standing on Fruits. Each posted row is deleted again outside the timing so
// the view keeps its size.
void BM_PostNewProduct(benchmark::State& state)
{
    Store s;
    Tdm& dm = s.dm;
    for (const char* c : kCategories) {
        dm.tcategories.Append();
        dm.tcategoriesCategories->setAsString(c);
        dm.tcategories.Post();
    }
    dm.tcategories.First();
    for (int i = 0; i < 3; ++i)
        dm.tcategories.Next();
    dm.tproduits.openFromPacket(productsPacket(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        dm.tproduits.Append();
        dm.tproduitsProduits->setAsString("Cerises");
        dm.tproduitsPrix->setAsString("4,2");
        dm.tproduits.Post();
        state.PauseTiming();
        dm.tproduits.Delete();
        state.ResumeTiming();
    }
    state.counters["view_rows"] = static_cast<double>(dm.tproduits.RecordCount());
}
BENCHMARK(BM_PostNewProduct)->Arg(1000)->Arg(10000)->Arg(100000);

// A First/Next walk reading one field of every row of a 100,000-row list.
void BM_WalkList(benchmark::State& state)
{
    Store s;
    Tdm& dm = s.dm;
    DataPacket p = productsPacket(static_cast<int>(state.range(0)));
    p.fields.push_back({"Qte", "r8", "", 0, 0});
    for (Row& r : p.rows)
        r.push_back(2.0);
    dm.tcourses.openFromPacket(p);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (dm.tcourses.First(); !dm.tcourses.Eof(); dm.tcourses.Next())
            sum += dm.tcoursesPrix_Total->AsCurrency();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WalkList)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
