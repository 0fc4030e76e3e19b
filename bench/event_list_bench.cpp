// The event list (ALT-L) on files of every size, in-process on the headless
// presenter with scripted keys, each beside the record view's own time for
// one record (ShowRecord) on the same file in the same run:
//   OpenList/N       ALT-L and Esc on a file of N records (20 or 2,000,000)
//   ListEnd/N        ALT-L, End and Enter, and what the process grew by
//   ShowOneRecord/N  the record view drawing record 0
// and a search for a text no record holds through 200,000 records:
//   ListSearchFindingNothing   the list: one typed character, which rings
//   AltSSearchFindingNothing   Alt-S's search (FindText) through the same file
// The file of two million records (2.2 GB) is sparse but for its first and
// last records, so it takes no room; the one for the search holds a text in
// every record. Both are in the page cache (what the list reads of the big
// one is).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/event_file.h"
#include "editor/event_list.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "editor/search.h"
#include "platform/dos/dos_names.h"
#include "platform/host/headless.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSearchRecords = 200000;

std::string RecordWith(const std::string& line1, const std::string& line2) {
  editor::EventRecord r{};
  r.EventText[0] = line1;
  r.EventText[1] = line2;
  r.Article = 1;
  r.Amount = rt::Real48::FromDouble(40);
  r.Direction = 1;
  r.Active = 1;
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

struct Files {
  testsupport::TempDir folder{"pivara-bench"};
  fs::path dir = folder.host();
  Files() {
    const std::string record = RecordWith("Eine Schulklasse auf Wandertag macht an Deiner Bude Rast.",
                                          "Dein Vorrat an Pommes Frites schrumpft um 40 Portionen.");
    {
      std::ofstream small(dir / "SMALL.DAT", std::ios::binary);
      for (int i = 0; i < 20; ++i) small << record;
    }
    {
      std::ofstream big(dir / "BIG.DAT", std::ios::binary);
      big << record;
    }
    fs::resize_file(dir / "BIG.DAT", uint64_t(2000000 - 1) * sizeof(editor::EventRecord));
    {
      std::ofstream big(dir / "BIG.DAT", std::ios::binary | std::ios::app);
      big << record;
    }
    std::ofstream search(dir / "SEARCH.DAT", std::ios::binary);
    for (int i = 0; i < kSearchRecords; ++i) search << record;
  }
  fs::path ForCount(int64_t n) const { return dir / (n == 20 ? "SMALL.DAT" : "BIG.DAT"); }
};

Files& TheFiles() {
  static Files files;
  return files;
}

void FreshScreenOn(const fs::path& file) {
  platform::PowerOn();
  platform::host::StartHeadless();
  rt::InitConsole();
  editor::EventFileName = platform::HostPathToDos(file.string());
  editor::DrawMainScreen();
  editor::ShowRecord(0);
}

void OpenList(benchmark::State& state) {
  FreshScreenOn(TheFiles().ForCount(state.range(0)));
  for (auto _ : state) {
    platform::host::ScriptKey(27);
    if (editor::EventList(0) != -1) state.SkipWithError("Esc chose a record");
  }
}

// The pages of memory the process holds now.
long ResidentPages() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident;
}

void ListEnd(benchmark::State& state) {
  FreshScreenOn(TheFiles().ForCount(state.range(0)));
  const long before = ResidentPages();
  for (auto _ : state) {
    platform::host::ScriptExtended(79);
    platform::host::ScriptKey(13);
    if (editor::EventList(0) != state.range(0) - 1) state.SkipWithError("End did not reach the last record");
  }
  state.counters["resident_growth_kb"] = double(ResidentPages() - before) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void ShowOneRecord(benchmark::State& state) {
  FreshScreenOn(TheFiles().ForCount(state.range(0)));
  for (auto _ : state) editor::ShowRecord(0);
}

void ListSearchFindingNothing(benchmark::State& state) {
  FreshScreenOn(TheFiles().dir / "SEARCH.DAT");
  for (auto _ : state) {
    platform::host::ScriptText("Q");
    platform::host::ScriptKey(27);
    const int bells = platform::host::BellCount();
    editor::EventList(0);
    if (platform::host::BellCount() != bells + 1) state.SkipWithError("found what is not there");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kSearchRecords * int64_t(sizeof(editor::EventRecord)));
}

void AltSSearchFindingNothing(benchmark::State& state) {
  FreshScreenOn(TheFiles().dir / "SEARCH.DAT");
  editor::SearchHit hit;
  for (auto _ : state)
    if (editor::FindText(0, "Q", hit) != -1) state.SkipWithError("found what is not there");
  state.SetBytesProcessed(int64_t(state.iterations()) * kSearchRecords * int64_t(sizeof(editor::EventRecord)));
}

}  // namespace

BENCHMARK(OpenList)->ArgName("records")->Arg(20)->Arg(2000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListEnd)->ArgName("records")->Arg(20)->Arg(2000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowOneRecord)->ArgName("records")->Arg(20)->Arg(2000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(ListSearchFindingNothing)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(AltSSearchFindingNothing)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(true);
