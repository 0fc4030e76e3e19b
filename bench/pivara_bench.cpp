// PIVARA in a pseudo-terminal: the processor time it uses while it waits
// for a key, how long it takes from its start to the first complete main
// screen on a file of 1000 records, and a deletion in a file of 100,000.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/terminal_session.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A scratch directory with an event file of `records` records, each with
// two text lines and an article event.
struct EventDir {
  explicit EventDir(int records) {
    std::string record(1085, '\0');
    const std::string line1 = "Eine Schulklasse auf Wandertag macht an Deiner Bude Rast.";
    const std::string line2 = "Dein Vorrat an Pommes Frites schrumpft um 40 Portionen.";
    record[0] = char(line1.size());
    record.replace(1, line1.size(), line1);
    record[71] = char(line2.size());
    record.replace(72, line2.size(), line2);
    record[568] = 1;                                                     // Pommes Frites
    record.replace(569, 6, std::string("\x86\x00\x00\x00\x00\x20", 6));  // 40.0
    record[575] = 1;                                                     // down
    record[579] = 1;                                                     // active
    std::ofstream out(scratch.hostFile("EVENTS.DAT"), std::ios::binary);
    for (int i = 0; i < records; ++i) out << record;
  }
  testsupport::TempDir scratch{"pivara-bench"};
};

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool MainScreenComplete(const e2e::Screen& s, const std::string& position) {
  return s.Row(15).find(position) != std::string::npos && s.Row(25).find("Löschen") != std::string::npos &&
         s.Row(20).find("Zusatz  : Nicht betroffen") != std::string::npos && !s.cursorVisible;
}

// One run of the program: start, main screen, `idle` without a key, ALT-X.
// Returns the processor time the program used in all.
double OneRun(const EventDir& dir, std::chrono::milliseconds idle, benchmark::State& state) {
  e2e::TerminalSession term;
  e2e::Options options;
  options.args = {"EVENTS.DAT"};
  options.workDir = dir.scratch.host();
  double before = ChildCpuSeconds();
  if (!term.Start(PIVARA_BINARY, options)) {
    state.SkipWithError(term.Error().c_str());
    return 0;
  }
  if (!term.WaitFor([](const e2e::Screen& s) { return MainScreenComplete(s, "1/1 "); })) {
    state.SkipWithError("no main screen");
    return 0;
  }
  std::this_thread::sleep_for(idle);
  term.SendKey("Alt-X");
  if (!term.WaitForExit()) state.SkipWithError("PIVARA did not end");
  return ChildCpuSeconds() - before;
}

// The processor time of ten seconds of waiting for a key: a run that waits
// ten seconds less a run that does not wait at all.
void IdleWait(benchmark::State& state) {
  EventDir dir(1);
  const auto idle = std::chrono::seconds(10);
  for (auto _ : state) {
    double waiting = OneRun(dir, idle, state);
    double baseline = OneRun(dir, std::chrono::milliseconds(0), state);
    double cpu = waiting > baseline ? waiting - baseline : 0.0;
    state.SetIterationTime(cpu);
    state.counters["cpu_ms_per_10s"] = cpu * 1000.0;
    state.counters["percent_of_a_core"] = cpu / 10.0 * 100.0;
  }
}
BENCHMARK(IdleWait)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the start of the process to the moment the terminal shows the whole
// main screen with the first of 1000 records.
void StartToMainScreen(benchmark::State& state) {
  EventDir dir(1000);
  for (auto _ : state) {
    e2e::TerminalSession term;
    e2e::Options options;
    options.args = {"EVENTS.DAT"};
    options.workDir = dir.scratch.host();
    auto start = Clock::now();
    if (!term.Start(PIVARA_BINARY, options)) {
      state.SkipWithError(term.Error().c_str());
      break;
    }
    if (!term.WaitFor([](const e2e::Screen& s) { return MainScreenComplete(s, "1/1000 (AKTIV)"); })) {
      state.SkipWithError("no main screen");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    term.SendKey("Alt-X");
    term.WaitForExit();
    state.ResumeTiming();
  }
}
BENCHMARK(StartToMainScreen)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Del and J on the first of 100,000 records (108.5 MB) as a user does it:
// from the J to the moment the terminal shows the main screen again with
// the new count. Warm (0): the file was just written and is in the page
// cache; cold (1): the page cache is emptied first (needs root).
void DeleteInTerminal(benchmark::State& state) {
  for (auto _ : state) {
    EventDir dir(100000);
    e2e::TerminalSession term;
    e2e::Options options;
    options.args = {"EVENTS.DAT"};
    options.workDir = dir.scratch.host();
    if (!term.Start(PIVARA_BINARY, options)) {
      state.SkipWithError(term.Error().c_str());
      break;
    }
    if (!term.WaitFor([](const e2e::Screen& s) { return MainScreenComplete(s, "1/100000 "); })) {
      state.SkipWithError("no main screen");
      break;
    }
    term.SendKey("Del");
    if (!term.WaitForText("wirklich l")) {
      state.SkipWithError("no question");
      break;
    }
    ::sync();
    if (state.range(0) != 0) {
      std::ofstream drop("/proc/sys/vm/drop_caches");
      drop << "3\n";
      drop.flush();
      if (!drop) {
        state.SkipWithError("the page cache cannot be emptied here (it needs root)");
        break;
      }
    }
    auto start = Clock::now();
    term.Send("j");
    if (!term.WaitFor([](const e2e::Screen& s) { return MainScreenComplete(s, "1/99999 "); }, e2e::Millis(60000))) {
      state.SkipWithError("the deletion did not end");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    term.SendKey("Alt-X");
    term.WaitForExit();
  }
}
BENCHMARK(DeleteInTerminal)
    ->ArgName("cold")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
