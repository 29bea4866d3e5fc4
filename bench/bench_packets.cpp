// Data files at scale: loading and saving a 100,000-row products file, without
// history and with a history of 100,000 changes, against pugixml parsing the
// same bytes alone (with the flags the reader uses).
#include "ClientDataSet.h"
#include "Collation.h"
#include "PacketFormat.h"
#include "PacketIO.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>

using namespace filbrac::data;

namespace {

constexpr int kRows = 100000;

FieldDef def(const char* name, const char* type, int width, const char* subtype = "")
{
    FieldDef f;
    f.name = name;
    f.xmlType = type;
    f.width = width;
    f.subtype = subtype;
    return f;
}

// 100,000 products over twenty categories, prices in cents; with history,
// each of them changed once (its price), so 200,000 slots and 100,000 entries.
DataPacket productsPacket(bool history)
{
    static const char* categories[] = {"Fruits", "L\xE9gumes", "Cr\xE8merie", "Boissons", "\xC9picerie", "Hygi\xE8ne",
                                       "Boulangerie", "Surgel\xE9s", "Viandes", "Poissons", "Conserves", "Entretien",
                                       "B\xE9" "b\xE9", "Animaux", "Petit-d\xE9jeuner", "Condiments", "Snacks", "Vins",
                                       "Fromages", "Papeterie"};
    std::mt19937 random(42);
    DataPacket p;
    p.fields = {def("Categories", "string", 30), def("Produits", "string", 50), def("Prix", "r8", 0, "Money")};
    for (int i = 0; i < kRows; ++i) {
        p.rows.push_back({std::string(categories[random() % 20]), "Produit n\xB0" + std::to_string(i) + " \"qualit\xE9\" & co",
                          static_cast<double>(random() % 5000 + 10) / 100.0});
        p.rowStates.push_back(0);
    }
    if (history) {
        for (int i = 0; i < kRows; ++i) {
            Row changed = p.rows[static_cast<std::size_t>(i)];
            changed[2] = std::get<double>(changed[2]) + 0.1;
            p.rows.push_back(std::move(changed));
            p.rowStates[static_cast<std::size_t>(i)] = rsOriginal;
            p.rowStates.push_back(rsModified);
            p.changeLog.push_back({static_cast<std::uint32_t>(kRows + i + 1), static_cast<std::uint32_t>(i + 1), ckModify});
        }
    }
    return p;
}

const std::string& xmlBytes(bool history)
{
    static const std::string plain = writeXmlPacket(productsPacket(false));
    static const std::string withHistory = writeXmlPacket(productsPacket(true));
    return history ? withHistory : plain;
}

std::string filePath(bool history)
{
    const std::string path = (std::filesystem::temp_directory_path()
                              / (history ? "filbrac-bench-history.xml" : "filbrac-bench-plain.xml")).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << xmlBytes(history);
    return path;
}

std::unique_ptr<TClientDataSet> productsTable()
{
    auto t = std::make_unique<TClientDataSet>("tproduits");
    t->addField<TStringField>("Categories", 30);
    t->addField<TStringField>("Produits", 50);
    t->addField<TCurrencyField>("Prix");
    t->setIndexFieldNames("Categories");
    t->setClosedPacketBytes(std::string(embeddedPacket("tproduits")));
    t->setActive(true);
    return t;
}

void setup(benchmark::State& state, bool history)
{
    setCollationLocale("fr_FR");
    state.SetLabel(history ? "history" : "no history");
    state.counters["MB"] = static_cast<double>(xmlBytes(history).size()) / 1e6;
}

void BM_PugixmlParseAlone(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string& bytes = xmlBytes(history);
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_minimal, pugi::encoding_utf8));
    }
}

void BM_ReadPacket(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string& bytes = xmlBytes(history);
    for (auto _ : state)
        benchmark::DoNotOptimize(readPacket(bytes));
}

void BM_LoadFromFile(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    for (auto _ : state) {
        state.PauseTiming();
        auto table = productsTable();
        state.ResumeTiming();
        table->LoadFromFile(path);
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    std::remove(path.c_str());
}

// The XML text alone, from a packet already built.
void BM_WriteXmlPacket(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const DataPacket packet = readPacket(xmlBytes(history));
    for (auto _ : state)
        benchmark::DoNotOptimize(writeXmlPacket(packet));
}

// The packet() copy of a table, then its XML text (what other callers pay).
void BM_SavePacketBytes(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    auto table = productsTable();
    table->LoadFromFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeXmlPacket(table->packet()));
    std::remove(path.c_str());
}

// The save's formatting work as SaveToFile does it: the XML text straight
// from the table's slots, handed on piece by piece (here to nothing).
void BM_SaveFormatting(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    auto table = productsTable();
    table->LoadFromFile(path);
    std::size_t written = 0;
    for (auto _ : state)
        writeXmlPacket(table->packetView(), [&written](std::string_view piece) { written += piece.size(); });
    benchmark::DoNotOptimize(written);
    std::remove(path.c_str());
}

// The same text gathered into one string (what packetView() callers get).
void BM_SaveFormattingToString(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    auto table = productsTable();
    table->LoadFromFile(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeXmlPacket(table->packetView()));
    std::remove(path.c_str());
}

// The save's disk work alone, the way SaveToFile does it: temporary file,
// write, fsync, rename over the old file, fsync of the folder.
void BM_SaveDiskOnly(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    const std::string temp = path + ".tmp";
    const std::string& bytes = xmlBytes(history);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (fd < 0 || ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
            state.SkipWithError("disk write failed");
            break;
        }
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
    std::remove(temp.c_str());
    std::remove(path.c_str());
}

// The whole save, temporary file, fsync and rename included: formatting plus disk.
void BM_SaveToFile(benchmark::State& state)
{
    const bool history = state.range(0) != 0;
    setup(state, history);
    const std::string path = filePath(history);
    auto table = productsTable();
    table->LoadFromFile(path);
    for (auto _ : state)
        table->SaveToFile(path);
    std::remove(path.c_str());
}

// The fastest repetition as well: on a shared machine other work only ever
// adds time, so ratios of minimums are the steadiest.
double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_PugixmlParseAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReadPacket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_LoadFromFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_WriteXmlPacket)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SavePacketBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SaveFormatting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SaveFormattingToString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_SaveDiskOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)->UseRealTime();
BENCHMARK(BM_SaveToFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest)->UseRealTime();
