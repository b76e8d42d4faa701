// Cost of one chart sample (UpdateGraph) at the default chart size and a large one, beside
// the floor of moving the same pixels once with memmove.

#include "app/Graphic.h"
#include "app/Main.h"
#include "app/RealBackends.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Client sizes: the default 364 x 67 (chart 362 x 65) and a 1920 x 400 chart.
void BM_UpdateGraph(benchmark::State& state)
{
    const int chartW = static_cast<int>(state.range(0));
    const int chartH = static_cast<int>(state.range(1));
    FirstResizePending = true;
    auto form1 = std::make_unique<TForm1>();
    Form1 = form1.get();
    Form1->GraphForeColor = 0x0000FF;
    Form1->GraphBackColor = 0xFFFFFF;
    Form1->GridLineColor = 0x000000;
    Form1->SpanText = "181";
    auto form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    Form2->SetClientWidth(chartW + 2);
    Form2->SetClientHeight(chartH + 2);
    Form1->GraphMid = chartH / 2;
    // Shown, as the user sees it: the scroll of the shown image is part of the cost.
    Form2->move(0, 0);
    Form2->Show();
    std::int32_t load = 0;
    for (auto _ : state) {
        Form1->LastUsage = load;
        load = (load + 37) % 101;
        Form1->UpdateGraph();
        QCoreApplication::processEvents();
    }
    Form2->Hide();
    form2.reset();
    Form2 = nullptr;
    form1.reset();
    Form1 = nullptr;
}
BENCHMARK(BM_UpdateGraph)->Args({362, 65})->Args({1920, 400})->Unit(benchmark::kMicrosecond);

// The floor: the (W - 1) x H pixels of the scroll moved once, row by row.
void BM_MemmoveFloor(benchmark::State& state)
{
    const auto w = static_cast<std::size_t>(state.range(0) + 2);
    const auto h = static_cast<std::size_t>(state.range(1) + 2);
    std::vector<std::uint32_t> pixels(w * h, 0xFFFFFFFF);
    for (auto _ : state) {
        for (std::size_t y = 0; y + 2 < h; ++y)
            std::memmove(&pixels[y * w], &pixels[y * w + 1], (w - 3) * 4);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemmoveFloor)->Args({362, 65})->Args({1920, 400})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qtApp(argc, argv);
    // The forms as the program runs them, on this machine's backends.
    RealBackends backends;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
