// The DOS shell's cost. In a pseudo-terminal: from ALT-J to the shell's
// first output, and from the shell's end to the editor's screen drawn
// again, for each swap medium. In-process: one child run of /bin/true with
// the program swapped out to each medium, beside the same child run without
// swapping and beside a plain "sh -c true" that this process starts itself.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "launcher/child_run.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/psp.h"
#include "platform/machine.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"
#include "tests/e2e/terminal_session.h"
#include "tests/support/support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// clang-format off
double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// clang-format on
bool MainScreenBack(const e2e::Screen& s) {
  return s.Row(25).find("Löschen") != std::string::npos && s.Row(1).find("Pivara") != std::string::npos &&
         !s.cursorVisible;
}

// ALT-J to the shell's first output, and the shell's end (the Enter that
// ends it) to the main screen drawn whole. The empty command line prefers
// XMS: the default PC swaps there, without XMS to EMS, without both to the
// hidden file.
void AltJ(benchmark::State& state, const char* dospc) {
  testsupport::TempDir dir("pivara-bench");
  dir.write("EVENTS.DAT", std::string(1085, '\0'));
  // Each run says its number: the terminal's own screen still shows the
  // run before until the new one clears it.
  dir.script("shell.sh",
             "n=$(cat runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n > runs\n"
             "printf 'CHILD-RUNS-%s.' $n\nread answer\n");
  e2e::TerminalSession term;
  e2e::Options options;
  options.args = {"EVENTS.DAT"};
  options.workDir = dir.host();
  options.env["SHELL"] = dir.hostFile("shell.sh");
  options.env["TEMP"] = dir.host();
  if (*dospc) options.env["DOSPC"] = dospc;
  if (!term.Start(PIVARA_BINARY, options) || !term.WaitFor(MainScreenBack)) {
    state.SkipWithError("no main screen");
    return;
  }
  double toChild = 0, back = 0;
  int run = 0;
  for (auto _ : state) {
    std::string marker = "CHILD-RUNS-" + std::to_string(++run) + ".";
    auto start = Clock::now();
    term.SendKey("Alt-J");
    if (!term.WaitForText(marker)) {
      state.SkipWithError("the shell did not start");
      break;
    }
    auto childWrites = Clock::now();
    term.Send("\r");
    if (!term.WaitFor(MainScreenBack)) {
      state.SkipWithError("the editor did not come back");
      break;
    }
    auto drawn = Clock::now();
    toChild += Seconds(start, childWrites);
    back += Seconds(childWrites, drawn);
    state.SetIterationTime(Seconds(start, drawn));
  }
  double n = double(state.iterations());
  state.counters["altj_to_child_ms"] = toChild / n * 1000.0;
  state.counters["child_end_to_screen_ms"] = back / n * 1000.0;
  term.SendKey("Alt-X");
  term.WaitForExit();
}
BENCHMARK_CAPTURE(AltJ, Xms, "")->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltJ, Ems, "xms=0")->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AltJ, File, "ems=0,xms=0")->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- in-process ------------------------------------------------------------

// The editor's machine: its block shrunk to the top of its heap, as
// RunCommand leaves it for a child.
void EditorMachine(const platform::MachineProfile& p, const testsupport::TempDir& dir) {
  platform::PowerOn(p);
  rt::InitHeap();
  rt::TakeOverVectors();
  uint16_t psp = platform::CurrentPsp();
  platform::Int21_4A_Resize(psp, uint16_t(rt::HeapPtr().segment + 1 - psp));
  platform::SetEnv("TEMP", dir.dos() + "\\");
}

void SwapAndRunTrue(benchmark::State& state, int8_t method) {
  testsupport::TempDir dir("pivara-bench");
  platform::MachineProfile p;
  if (method == launcher::SwapFile) p.emsKb = p.xmsKb = 0;
  EditorMachine(p, dir);
  uint16_t flags = launcher::SwapToEms | launcher::SwapToXms | launcher::SwapToFile | launcher::HiddenSwapFile |
                   (method == launcher::SwapXms ? launcher::XmsFirst : 0);
  for (auto _ : state)
    if (launcher::SwapAndRun("C:\\bin\\true", "", flags, launcher::Redirections{}) != 0)
      state.SkipWithError("the child run failed");
}
BENCHMARK_CAPTURE(SwapAndRunTrue, Xms, launcher::SwapXms)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwapAndRunTrue, Ems, launcher::SwapEms)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SwapAndRunTrue, File, launcher::SwapFile)->Unit(benchmark::kMillisecond);

void RunTrueWithoutSwapping(benchmark::State& state) {
  testsupport::TempDir dir("pivara-bench");
  EditorMachine(platform::MachineProfile{}, dir);
  for (auto _ : state)
    if (launcher::RunWithoutSwapping("C:\\bin\\true", "") != 0) state.SkipWithError("the run failed");
}
BENCHMARK(RunTrueWithoutSwapping)->Unit(benchmark::kMillisecond);

void PlainShTrue(benchmark::State& state) {
  char sh[] = "/bin/sh", c[] = "-c", t[] = "true";
  char* argv[] = {sh, c, t, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("no sh");
      break;
    }
    int status;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(PlainShTrue)->Unit(benchmark::kMillisecond);

}  // namespace
