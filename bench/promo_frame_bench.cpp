// The work of one promo frame without pacing, and what the terminal
// presenter spends to turn a picture into half-block cells.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/host/halfblock_terminal.h"
#include "platform/vga.h"
#include "promo/intro.h"

namespace {

void IntroFrame(benchmark::State& state) {
  platform::SetRetracePacing(false);
  promo::StartUp();
  for (auto _ : state) promo::RunFrame();
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(IntroFrame)->Unit(benchmark::kMicrosecond);

void HalfblockPicture(benchmark::State& state) {
  platform::SetRetracePacing(false);
  promo::StartUp();
  for (int i = 0; i < 500; ++i) promo::RunFrame();
  platform::host::HalfblockLayout layout = platform::host::LayoutFor(int(state.range(0)), int(state.range(1)), 0, 0);
  uint32_t palette[256];
  std::vector<uint32_t> before, after;
  size_t bytes = 0;
  for (auto _ : state) {
    promo::RunFrame();
    for (int i = 0; i < 256; ++i) palette[i] = platform::DacEntryRgb(i);
    platform::host::ScalePicture(platform::GraphicsMemory, palette, layout, after);
    bytes += platform::host::DrawCells(layout, before, after).size();
    before.swap(after);
  }
  state.counters["bytes_per_frame"] = double(bytes) / double(state.iterations());
}
BENCHMARK(HalfblockPicture)->Args({80, 24})->Args({120, 40})->Args({240, 70})->Unit(benchmark::kMicrosecond);

}  // namespace
