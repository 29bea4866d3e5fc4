// The product editor on a catalogue of two categories sharing N products:
// choosing a category, with the window's repaint, against the repaint alone;
// and "Quitter" (the write of every product) against the table's own write.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "Udm.h"

#include "DBLookupComboBox.h"
#include "Usaisieproduits.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace filbrac::data;
using namespace filbrac::ui;
using namespace filbrac::widgets;

namespace {

DataPacket categoriesPacket()
{
    DataPacket p;
    p.fields = {FieldDef::text("Categories", 30)};
    for (const char* name : {"Boissons", "Fruits"}) {
        p.rows.push_back({std::string(name)});
        p.rowStates.push_back(0);
    }
    return p;
}

DataPacket productsPacket(int rows)
{
    DataPacket p;
    p.fields = {FieldDef::text("Categories", 30), FieldDef::text("Produits", 50), FieldDef::number("Prix", true)};
    for (int i = 0; i < rows; ++i) {
        p.rows.push_back({std::string(i % 2 ? "Fruits" : "Boissons"), "Produit " + std::to_string(i), 0.01 * (1 + i % 1000)});
        p.rowStates.push_back(0);
    }
    return p;
}

// A data store over a temporary program folder holding the catalogue, with
// the product editor bound and shown when asked.
struct Catalogue {
    Catalogue(int products, bool withEditor)
    {
        setFormatSettings(FormatSettings::french());
        setCollationLocale("fr_FR");
        QDir(folder.path()).mkpath(QStringLiteral("Data"));
        dm = new Tdm((folder.path() + u'/').toStdString());
        dm->tcategories.openFromPacket(categoriesPacket());
        dm->tproduits.openFromPacket(productsPacket(products));
        if (withEditor) {
            frmsaisieproduits = new Tfrmsaisieproduits;
            frmsaisieproduits->bindDataStore(*dm);
            frmsaisieproduits->show();
            (void)frmsaisieproduits->grab();
        }
    }
    ~Catalogue()
    {
        delete frmsaisieproduits;
        frmsaisieproduits = nullptr;
        delete dm;
        dm = nullptr;
    }
    QTemporaryDir folder;
};

void BM_ChooseCategoryInEditor(benchmark::State& state)
{
    Catalogue c(static_cast<int>(state.range(0)), true);
    bool fruits = true;
    for (auto _ : state) {
        frmsaisieproduits->DBLookupComboBox1->chooseKey(fruits ? QStringLiteral("Fruits") : QStringLiteral("Boissons"));
        (void)frmsaisieproduits->grab();
        fruits = !fruits;
    }
}
BENCHMARK(BM_ChooseCategoryInEditor)->Arg(10000)->Unit(benchmark::kMillisecond);

// Baseline: the same window repainted, its category left as it is.
void BM_RepaintEditor(benchmark::State& state)
{
    Catalogue c(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        (void)frmsaisieproduits->grab();
}
BENCHMARK(BM_RepaintEditor)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_QuitWritesProducts(benchmark::State& state)
{
    Catalogue c(static_cast<int>(state.range(0)), true);
    for (auto _ : state)
        frmsaisieproduits->Button1Click();
}
BENCHMARK(BM_QuitWritesProducts)->Arg(10000)->Unit(benchmark::kMillisecond);

// Baseline: the products table's own write to the same file.
void BM_SaveProductsBare(benchmark::State& state)
{
    Catalogue c(static_cast<int>(state.range(0)), false);
    const std::string path = dm->dataFilePath("Produits.xml");
    for (auto _ : state)
        dm->tproduits.SaveToFile(path);
}
BENCHMARK(BM_SaveProductsBare)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
