// What the terminal presenter writes, and how long a present takes: a full
// repaint, one changed cell, one changed row of 70 characters. The output
// goes into a memory file instead of a terminal, as xterm-256color would
// be sent it.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>

#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "platform/host/terminal_display.h"

namespace {

using namespace platform;

int memoryFile = -1;

// A busy screen: every colour pair, the box and shade characters, text.
void FillScreen() {
  for (int row = 0; row < ScreenRows; ++row)
    for (int col = 0; col < ScreenCols; ++col)
      PutCell(row, col, uint8_t(0x20 + (row * 7 + col * 13) % 0xDF), uint8_t((row * 16 + col / 10) & 0x7F));
}

long Written() { return long(lseek(memoryFile, 0, SEEK_CUR)); }

// The next present writes from the start again; the offset then is its size.
void Rewind() { lseek(memoryFile, 0, SEEK_SET); }

// The display on a fresh memory file, the busy screen on it, the cursor
// shown at the bottom left (as while a field waits for input) or hidden.
void Open(bool cursorShown) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  memoryFile = memfd_create("terminal", 0);
  host::OpenDisplay(memoryFile, memoryFile, "xterm-256color", ScreenRows, ScreenCols);
  FillScreen();
  Int10_01_SetCursorShape(cursorShown ? CursorShapeNormal : CursorShapeHidden);
  Int10_02_SetCursorPos(0, 24, 0);
  host::PresentDisplay();
  Rewind();
}

void Close() {
  host::CloseDisplay();
  close(memoryFile);
}

void Report(benchmark::State& state, long bytes) {
  state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

void FullRepaint(benchmark::State& state) {
  Open(true);
  long bytes = 0;
  for (auto _ : state) {
    host::RedrawDisplay();
    host::PresentDisplay();
    bytes += Written();
    Rewind();
  }
  Report(state, bytes);
  Close();
}

// Changes one cell per present, in another place and another colour each time.
void OneCell(benchmark::State& state) {
  Open(state.range(0) != 0);
  long bytes = 0;
  int n = 0;
  for (auto _ : state) {
    ++n;
    PutCell(3 + n % 17, 5 + (n * 7) % 70, uint8_t('A' + n % 26), uint8_t(0x10 + n % 0x60));
    host::PresentDisplay();
    bytes += Written();
    Rewind();
  }
  Report(state, bytes);
  Close();
}

// Rewrites 70 characters of one row in one colour, as a field or a status line would.
void OneRow(benchmark::State& state) {
  Open(true);
  long bytes = 0;
  int n = 0;
  for (auto _ : state) {
    ++n;
    int row = 2 + n % 20;
    for (int col = 5; col < 75; ++col) PutCell(row, col, uint8_t('a' + (col + n) % 26), uint8_t(0x1E + (n & 1)));
    host::PresentDisplay();
    bytes += Written();
    Rewind();
  }
  Report(state, bytes);
  Close();
}

// Nothing changed: what a present costs at a key wait with a still screen.
void Unchanged(benchmark::State& state) {
  Open(true);
  long bytes = 0;
  for (auto _ : state) {
    host::PresentDisplay();
    bytes += Written();
  }
  Report(state, bytes);
  Close();
}

BENCHMARK(FullRepaint);
BENCHMARK(OneCell)->ArgName("cursorShown")->Arg(0)->Arg(1);
BENCHMARK(OneRow);
BENCHMARK(Unchanged);

}  // namespace
