// The work of one promo frame without pacing, and what the terminal
// presenter spends to turn a picture into half-block cells.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/hardware/vga.h"
#include "platform/host/halfblock_terminal.h"
#include "promo/intro.h"

namespace {

void IntroFrame(benchmark::State& state) {
  platform::SetRetracePacing(false);
  promo::StartUp();
  for (auto _ : state) promo::RunFrame();
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(IntroFrame)->Unit(benchmark::kMicrosecond);

// One picture as the terminal gets it: two frames of the intro's 70 a
// second (the terminal is shown 35), the picture scaled, the sequences for
// the cells that changed since the last picture. Arguments: columns, rows,
// REP (1) or not, 256 colours (1) or 24-bit.
void HalfblockPicture(benchmark::State& state) {
  platform::SetRetracePacing(false);
  promo::StartUp();
  for (int i = 0; i < 500; ++i) promo::RunFrame();
  platform::host::HalfblockLayout layout = platform::host::LayoutFor(int(state.range(0)), int(state.range(1)), 0, 0);
  const bool repeat = state.range(2) != 0;
  const auto colours =
      state.range(3) ? platform::host::PictureColours::Cube256 : platform::host::PictureColours::Direct;
  uint32_t palette[256];
  std::vector<uint32_t> before, after;
  std::string out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < 70 / platform::host::TerminalPicturesPerSecond; ++i) promo::RunFrame();
    for (int i = 0; i < 256; ++i) palette[i] = platform::DacEntryRgb(i);
    platform::host::ScalePicture(platform::GraphicsMemory, palette, layout, after);
    out.clear();
    platform::host::DrawCells(out, layout, before, after, colours, repeat);
    bytes += out.size();
    before.swap(after);
  }
  state.counters["bytes_per_picture"] = double(bytes) / double(state.iterations());
}
BENCHMARK(HalfblockPicture)
    ->Args({80, 24, 0, 0})
    ->Args({120, 40, 0, 0})
    ->Args({120, 40, 1, 0})
    ->Args({120, 40, 0, 1})
    ->Args({240, 70, 0, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
