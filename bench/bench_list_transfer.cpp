// The list to the phone and back: making the QR codes of a 140-line list
// (the text form, its split and every code), against the bare encoding of the
// same bytes; and pasting 1,000 lines into the main window's list.
#include "ClientDataSet.h"
#include "Collation.h"
#include "FormatSettings.h"
#include "ListText.h"
#include "Udm.h"

#include "ListTransfer.h"
#include "QrCode.h"
#include "Uprincipal.h"
#include "Utelephone.h"
#include "main_window_on_list.h"

#include <QApplication>
#include <QClipboard>

#include <benchmark/benchmark.h>

#include <qrencode.h>

#include <string>

using namespace filbrac::data;
using namespace filbrac::ui;
using filbrac::bench::MainWindowOnList;

namespace {

// The phone window's codes of a 140-line list, from the table.
void BM_PhoneCodes(benchmark::State& state)
{
    MainWindowOnList w(140);
    Tfrmtelephone window;
    for (auto _ : state)
        window.showList(shoppingListText(dm->tcourses).text);
    state.SetLabel(std::to_string(window.codeTexts().size()) + " codes");
}
BENCHMARK(BM_PhoneCodes)->Unit(benchmark::kMillisecond);

// The floor: libqrencode alone on the same parts, without ECI, split or window.
void BM_PhoneCodesBareEncoding(benchmark::State& state)
{
    MainWindowOnList w(140);
    const std::vector<std::string> parts =
        splitListText(shoppingListText(dm->tcourses).text, filbrac::widgets::qrCapacity());
    for (auto _ : state)
        for (const std::string& part : parts) {
            QRcode* code = QRcode_encodeData(static_cast<int>(part.size()),
                                             reinterpret_cast<const unsigned char*>(part.data()), 0, QR_ECLEVEL_M);
            benchmark::DoNotOptimize(code);
            QRcode_free(code);
        }
}
BENCHMARK(BM_PhoneCodesBareEncoding)->Unit(benchmark::kMillisecond);

// 1,000 lines pasted into the shown main window's list (a catalogue of 1,000
// products), total recomputed; the list emptied again untimed.
void BM_Paste1000Lines(benchmark::State& state)
{
    MainWindowOnList w(1000, true);
    auto* transfer = frmprincipal->findChild<ListTransfer*>();
    QString text;
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("%1 produit %2\n").arg(1 + i % 5).arg(i);
    for (auto _ : state) {
        state.PauseTiming();
        dm->tcourses.EmptyDataSet();
        QApplication::clipboard()->setText(text);
        state.ResumeTiming();
        transfer->pasteArticles();
        QApplication::processEvents();
    }
    state.SetLabel(std::to_string(dm->tcourses.RecordCount()) + " lines");
}
BENCHMARK(BM_Paste1000Lines)->Unit(benchmark::kMillisecond);

} // namespace
