// The long commands of PIVARA on a file of 100,000 records (about 108 MB,
// made by the example generator), each beside a plain tool doing the same
// amount of file work in the same run:
//   DeleteFirstRecord   (delete record 0: the file is rebuilt)  vs  cp, and
//                       cp followed by sync of the copy (the deletion puts
//                       its rebuild file on the disk before the rename),
//                       to a new file and over an old copy (the rename
//                       frees the old event file, as cp frees the old copy)
//   ImportWholeFile     (import all into a new event file)      vs  the same
//   SearchFindingNothing                                        vs  grep -c
// The editor runs in-process on the headless presenter with scripted keys,
// so the figures include drawing the progress bar and the counter.
// Each is run with the file in the page cache (argument 0), with the page
// cache emptied before every run (1; needs root, else the run says it was
// skipped), and with only the file's own pages dropped (2); every run
// starts with nothing waiting to be written, and is one of seven, of which
// the median counts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/event_file.h"
#include "editor/import.h"
#include "editor/insert_delete.h"
#include "editor/search.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/host/headless.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 100000;

struct Scratch {
  testsupport::TempDir folder{"pivara-bench"};
  fs::path dir = folder.host();
  fs::path master = dir / "BIG.DAT";  // the generated file, never changed
  Scratch() {
    std::string make = "sh '" EXAMPLE_GENERATOR "' -n " + std::to_string(kRecords) + " '" + master.string() + "'";
    Run(make);
    // In the current directory, so that the import finds it by its name.
    rt::ChDir(folder.dos());
  }
  static void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
};

Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

void FreshMachine() {
  platform::PowerOn();
  platform::host::StartHeadless();
  rt::InitConsole();
}

void UseEventFile(const fs::path& p) { editor::EventFileName = platform::HostPathToDos(p.string()); }

// Whether no page of the file is in the page cache (mincore).
bool NoPageCached(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  std::size_t size = std::size_t(fs::file_size(file));
  void* map = size ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : nullptr;
  close(fd);
  if (map == MAP_FAILED) return false;
  long page = sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((size + std::size_t(page) - 1) / std::size_t(page));
  bool none = map == nullptr || mincore(map, size, resident.data()) == 0;
  for (unsigned char r : resident) none = none && !(r & 1);
  if (map) munmap(map, size);
  return none;
}

// Only the file's own pages leave the page cache, once they are on the
// disk: the machine's other files stay cached, as on a machine that has
// not read this file for a while.
bool DropPagesOf(const fs::path& file) {
  int fd = open(file.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bool done = fsync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  close(fd);
  return done && NoPageCached(file);
}

// Before each timed run, with the timing paused: nothing waits to be
// written; a warm run (0) reads the file once, so that it is in the cache;
// a cold run empties the page cache (1), or drops only the file's own
// pages (2). False when that cannot be done here.
bool Prepare(benchmark::State& state, const fs::path& file) {
  ::sync();
  if (state.range(0) == 0) {
    Scratch::Run("cat '" + file.string() + "' > /dev/null");
    return true;
  }
  if (state.range(0) == 2) {
    if (DropPagesOf(file)) return true;
    state.SkipWithError("the file's pages stay in the page cache");
    return false;
  }
  std::ofstream drop("/proc/sys/vm/drop_caches");
  drop << "3\n";
  drop.flush();
  if (drop) return true;
  state.SkipWithError("the page cache cannot be emptied here (it needs root)");
  return false;
}

// A plain tool on the same bytes, run by the shell; the copy it makes is
// new, or (over) one made before.
void ShellReference(benchmark::State& state, const std::string& command, bool over = false) {
  Scratch& s = TheScratch();
  for (auto _ : state) {
    state.PauseTiming();
    if (over) fs::copy_file(s.master, s.dir / "COPY.DAT", fs::copy_options::overwrite_existing);
    else fs::remove(s.dir / "COPY.DAT");
    bool ready = Prepare(state, s.master);
    state.ResumeTiming();
    if (!ready) break;
    Scratch::Run(command);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(s.master)));
}

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

void CopyReference(benchmark::State& state) {
  Scratch& s = TheScratch();
  ShellReference(state, "cp " + Quoted(s.master) + " " + Quoted(s.dir / "COPY.DAT"));
}

// The deletion puts its rebuild file on the disk before it takes the event
// file's place; so does this copy.
void CopyAndSyncReference(benchmark::State& state) {
  Scratch& s = TheScratch();
  fs::path copy = s.dir / "COPY.DAT";
  ShellReference(state, "cp " + Quoted(s.master) + " " + Quoted(copy) + " && sync " + Quoted(copy));
}

void CopyOverAndSyncReference(benchmark::State& state) {
  Scratch& s = TheScratch();
  fs::path copy = s.dir / "COPY.DAT";
  ShellReference(state, "cp " + Quoted(s.master) + " " + Quoted(copy) + " && sync " + Quoted(copy), true);
}

// grep counts the lines with the text: none.
void GrepReference(benchmark::State& state) {
  Scratch& s = TheScratch();
  ShellReference(state, "grep -c Zzyzx " + Quoted(s.master) + " > /dev/null; true");
}

// Until the screen is back; the replaced file is freed at the next key
// wait, which DeleteFirstRecordAndFree counts as well.
void DeleteFirstRecord(benchmark::State& state, bool free) {
  Scratch& s = TheScratch();
  fs::path events = s.dir / "EVENTS.DAT";
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(s.master, events, fs::copy_options::overwrite_existing);
    FreshMachine();
    UseEventFile(events);
    platform::host::ScriptKey('j');
    bool ready = Prepare(state, events);  // the copy's own writing is not the deletion's
    state.ResumeTiming();
    if (!ready) break;
    editor::DeleteRecord(0);
    if (free) platform::LetGoOfReplacedFiles();
  }
  if (state.error_occurred()) return;
  if (fs::file_size(events) != fs::file_size(s.master) - sizeof(editor::EventRecord))
    state.SkipWithError("the record was not deleted");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(s.master)));
}

void ImportWholeFile(benchmark::State& state) {
  Scratch& s = TheScratch();
  fs::path events = s.dir / "NEW.DAT";
  for (auto _ : state) {
    state.PauseTiming();
    FreshMachine();
    UseEventFile(events);
    editor::CreateEventFile();
    platform::host::ScriptText("big.dat\r");
    platform::host::ScriptText("a");
    platform::host::ScriptKey('\r');  // the key after the copying
    bool ready = Prepare(state, s.master);
    state.ResumeTiming();
    if (!ready) break;
    editor::ImportRecords();
  }
  if (state.error_occurred()) return;
  if (fs::file_size(events) != fs::file_size(s.master) + sizeof(editor::EventRecord))
    state.SkipWithError("the file was not imported");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(s.master)));
}

void SearchFindingNothing(benchmark::State& state) {
  Scratch& s = TheScratch();
  FreshMachine();
  UseEventFile(s.master);
  editor::SearchHit hit;
  for (auto _ : state) {
    state.PauseTiming();
    bool ready = Prepare(state, s.master);
    state.ResumeTiming();
    if (!ready) break;
    if (editor::FindText(0, "Zzyzx", hit) != -1) state.SkipWithError("found what is not there");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(s.master)));
}

}  // namespace

// Warm (0), cold (1) and the file alone cold (2), seven single runs each.
void Runs(benchmark::internal::Benchmark* b) {
  b->ArgName("cold")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(CopyReference)->Apply(Runs);
BENCHMARK(CopyAndSyncReference)->Apply(Runs);
BENCHMARK(CopyOverAndSyncReference)->Apply(Runs);
BENCHMARK_CAPTURE(DeleteFirstRecord, ScreenBack, false)->Apply(Runs);
BENCHMARK_CAPTURE(DeleteFirstRecord, AndFree, true)->Apply(Runs);
BENCHMARK(ImportWholeFile)->Apply(Runs);
BENCHMARK(GrepReference)->Apply(Runs);
BENCHMARK(SearchFindingNothing)->Apply(Runs);
