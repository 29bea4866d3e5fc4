// The folder copy against a plain recursive copy of the same folder: the data
// folder (three files), and a folder of 200 small files, copied into a new
// destination and over an earlier copy (each replaced file then goes to the
// trash first). The difference is the temporary file, its flush to disk and
// the rename per file, plus the trash.
#include "FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

struct Scratch {
    explicit Scratch(int files)
    {
        const QString home = dir.path() + QStringLiteral("/home");
        QDir().mkpath(home + QStringLiteral("/.local/share"));
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        QDir().mkpath(source());
        for (int i = 0; i < files; ++i) {
            QFile f(source() + QStringLiteral("/File%1.xml").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray(files <= 3 ? 20000 : 2000, 'x'));
        }
    }
    QString source() const { return dir.path() + QStringLiteral("/prog/Data"); }
    QString destination(int n) const { return dir.path() + QStringLiteral("/backup%1").arg(n); }
    void emptyTrash() const { QDir(dir.path() + QStringLiteral("/home/.local/share/Trash")).removeRecursively(); }

    QTemporaryDir dir;
};

int files(const benchmark::State& state) { return int(state.range(0)); }

void BM_CopiaTodo_NewDestination(benchmark::State& state)
{
    Scratch scratch(files(state));
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(filbrac::shellops::CopiaTodo(scratch.source(), scratch.destination(n++)));
}

void BM_PlainCopy_NewDestination(benchmark::State& state)
{
    Scratch scratch(files(state));
    int n = 0;
    for (auto _ : state) {
        const std::filesystem::path to = scratch.destination(n++).toStdString() + "/Data";
        std::filesystem::create_directories(to);
        std::filesystem::copy(scratch.source().toStdString(), to, std::filesystem::copy_options::recursive);
    }
}

void BM_CopiaTodo_OverEarlierCopy(benchmark::State& state)
{
    Scratch scratch(files(state));
    filbrac::shellops::CopiaTodo(scratch.source(), scratch.destination(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(filbrac::shellops::CopiaTodo(scratch.source(), scratch.destination(0)));
        state.PauseTiming();
        scratch.emptyTrash();
        state.ResumeTiming();
    }
}

void BM_PlainCopy_OverEarlierCopy(benchmark::State& state)
{
    Scratch scratch(files(state));
    const std::filesystem::path to = scratch.destination(0).toStdString() + "/Data";
    std::filesystem::create_directories(to);
    for (auto _ : state)
        std::filesystem::copy(scratch.source().toStdString(), to,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

} // namespace

BENCHMARK(BM_CopiaTodo_NewDestination)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy_NewDestination)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiaTodo_OverEarlierCopy)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy_OverEarlierCopy)->Arg(3)->Arg(200)->Unit(benchmark::kMillisecond);
