// A day at the BBS in one run: callers of every kind call doordemo again
// and again through systemd-socket-activate, on a shared log and drop file
// and on logs and drop files of their own node, while a PIVARA in a
// terminal deletes, inserts and imports, an export reads the event file in
// a loop and another program appends whole records. At the end: every
// logged line is in its log once, every drop file is whole, the event
// file holds what the reported operations give, no program is left, and
// memory stayed flat. Stops at the first loss.
//
//   soak SECONDS PIVARA DOORDEMO DOOR-EXAMPLES
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/soak/callers.h"
#include "tests/soak/event_work.h"
#include "tests/support/activated_door.h"
#include "tests/support/support.h"

namespace fs = std::filesystem;
using soak::CallerKind;

namespace {

constexpr int BaseRecords = 5000;
constexpr int CallerThreads = 4;
constexpr int Nodes = CallerThreads + 1;  // the lowest free node is taken: never more than the callers at once
constexpr int OlderLines = 30;
constexpr std::size_t DropFileSize = 2363;

std::mutex failureLock;
std::string firstFailure;
std::atomic<bool> stop{false};

void Fail(const std::string& what) {
  std::lock_guard<std::mutex> hold(failureLock);
  if (firstFailure.empty()) firstFailure = what;
  stop = true;
}

std::string OlderLine(int node, int n) {
  return "> 01-Jan 00:00:00 RA0" + std::to_string(node) + " Older line " + std::to_string(n) + "\r\n";
}

// The drop file of the sample BBS with this caller's name in it.
std::string DropFile(const std::string& sample, const std::string& name) {
  std::string drop = sample;
  drop[241] = char(name.size());
  drop.replace(242, 35, std::string(35, '\0'));
  drop.replace(242, name.size(), name);
  return drop;
}

// The processes of these program files still there.
std::vector<std::string> ProcessesOf(const std::set<std::string>& programs) {
  std::vector<std::string> left;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    std::error_code ec;
    fs::path exe = fs::read_symlink(fs::path("/proc") / e->d_name / "exe", ec);
    if (!ec && programs.count(exe.string())) left.push_back(std::string(e->d_name) + " " + exe.string());
  }
  if (proc) closedir(proc);
  return left;
}

// The highest resident memory a door reached, in KiB, sampled now.
long DoorsPeakKb(const std::string& doordemo) {
  long peak = 0;
  DIR* proc = opendir("/proc");
  while (dirent* e = proc ? readdir(proc) : nullptr) {
    std::error_code ec;
    if (fs::read_symlink(fs::path("/proc") / e->d_name / "exe", ec).string() != doordemo || ec) continue;
    std::ifstream status(fs::path("/proc") / e->d_name / "status");
    std::string word;
    while (status >> word)
      if (word == "VmHWM:") {
        long kb = 0;
        status >> kb;
        peak = std::max(peak, kb);
      }
  }
  if (proc) closedir(proc);
  return peak;
}

struct Call {
  CallerKind kind;
  int stand;
  bool shared;  // on the shared log and drop file, else on its node's
  bool logged;
};

// Every line of a log whole; the older lines there once each and first;
// each logged stand once; no stand twice. Adds the lines counted.
void CheckLog(const std::string& name, const std::string& log, int node, const std::vector<std::string>& stands,
              long& lines) {
  std::string older;
  for (int n = 1; n <= OlderLines; ++n) older += OlderLine(node, n);
  if (log.compare(0, older.size(), older) != 0) return Fail(name + ": the older lines are not all there, in order");
  static const std::regex whole(
      "> [0-9]{2}-[A-Z][a-z]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} RA[0-9]{2} "
      "(Older line [0-9]+|DOORDEMO entered by [A-Za-z0-9 ]+|Snack stand: (Stand|S\x81"
      "d) [0-9]+|"
      "DOORDEMO left, back to the BBS|[ -~]+)\r");
  std::istringstream in(log);
  std::map<std::string, int> seen;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    if (!std::regex_match(line, whole)) return Fail(name + ": a line not whole: \"" + line + "\"");
    if (line.find("Snack stand: ") != std::string::npos || line.find("Older line") != std::string::npos) {
      std::string what = line.substr(line.find(' ', 22) + 1);
      if (++seen[what] == 2) return Fail(name + ": twice: \"" + what + "\"");
    }
  }
  for (const std::string& stand : stands)
    if (!seen.count("Snack stand: " + stand + "\r")) return Fail(name + ": missing: \"Snack stand: " + stand + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: soak SECONDS PIVARA DOORDEMO DOOR-EXAMPLES\n");
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  const std::string pivara = fs::canonical(argv[2]), doordemo = fs::canonical(argv[3]);
  const fs::path examples = argv[4];
  if (!fs::exists(testsupport::SocketActivator)) {
    std::fprintf(stderr, "soak: %s\n", testsupport::NoSocketActivator);
    return 2;
  }
  testsupport::TempDir scratch("pivara-soak");
  const fs::path top = scratch.host(), shared = top / "shared", nodes = top / "nodes", events = top / "events";
  for (const fs::path& d : {shared, nodes, events}) fs::create_directories(d);

  // The BBS: the sample drop file and news, a shared log and one per node
  // with lines of earlier days.
  std::string sample = testsupport::ReadHostFile((top / "sample.bbs").string());
  if (std::system(("'" + (examples / "make_exitinfo.sh").string() + "' '" + (top / "sample.bbs").string() + "' ansi")
                      .c_str()) != 0)
    return 2;
  sample = testsupport::ReadHostFile((top / "sample.bbs").string());
  for (const fs::path& d : {shared, nodes}) fs::copy_file(examples / "NEWS.ASC", d / "NEWS.ASC");
  testsupport::WriteHostFile((shared / "EXITINFO.BBS").string(), sample);
  std::string older;
  for (int n = 1; n <= OlderLines; ++n) older += OlderLine(1, n);
  testsupport::WriteHostFile((shared / "DOORDEMO.LOG").string(), older);
  for (int node = 1; node <= Nodes; ++node) {
    std::string lines;
    for (int n = 1; n <= OlderLines; ++n) lines += OlderLine(node, n);
    testsupport::WriteHostFile((nodes / ("DOOR" + std::to_string(node) + ".LOG")).string(), lines);
    testsupport::WriteHostFile((nodes / ("NODE" + std::to_string(node) + ".BBS")).string(),
                               DropFile(sample, "Caller " + std::to_string(node)));
  }

  // The event file and the file to import.
  soak::EventModel model;
  for (int n = 1; n <= BaseRecords; ++n) model.records.push_back(soak::EventRecordBytes("Base " + std::to_string(n)));
  {
    std::string all, more;
    for (const std::string& r : model.records) all += r;
    for (const std::string& r : soak::ImportRecords()) more += r;
    testsupport::WriteHostFile((events / "EVENTS.DAT").string(), all);
    testsupport::WriteHostFile((events / "IMPORT.DAT").string(), more);
  }

  testsupport::ActivatedDoor sharedDoor, nodeDoor;
  if (!sharedDoor.Start({"--accept"}, doordemo,
                        {"-N", "auto", "-S", shared.string(), "-E", (shared / "EXITINFO.BBS").string(), "-L",
                         (shared / "DOORDEMO.LOG").string()},
                        (top / "shared-activator.log").string()) ||
      !nodeDoor.Start({"--accept"}, doordemo,
                      {"-N", "auto", "-S", nodes.string(), "-E", (nodes / "NODE*N.BBS").string(), "-L",
                       (nodes / "DOOR*N.LOG").string()},
                      (top / "node-activator.log").string()) ||
      !sharedDoor.WaitUntilListening() || !nodeDoor.WaitUntilListening()) {
    std::fprintf(stderr, "soak: the activators did not start\n");
    return 2;
  }

  soak::EventFigures figures;
  soak::EventWork work{events.string(), pivara, model, figures, stop, Fail};
  std::mutex callsLock;
  std::vector<Call> calls;
  std::atomic<int> nextStand{1};
  std::atomic<long> doorsPeakKbEarly{0}, doorsPeakKbLate{0};
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);

  std::vector<std::thread> threads;
  threads.emplace_back([&] { work.RunEditor(); });
  threads.emplace_back([&] { work.RunExports(); });
  threads.emplace_back([&] { work.RunAppender(); });
  for (int t = 0; t < CallerThreads; ++t)
    threads.emplace_back([&, t] {
      for (int n = t; !stop && std::chrono::steady_clock::now() < end; ++n) {
        Call call{CallerKind(n % soak::CallerKinds), nextStand++, (n / soak::CallerKinds + t) % 2 == 0, false};
        const testsupport::ActivatedDoor& door = call.shared ? sharedDoor : nodeDoor;
        auto logText = [&] {
          if (call.shared) return testsupport::ReadHostFile((shared / "DOORDEMO.LOG").string());
          std::string all;
          for (int node = 1; node <= Nodes; ++node)
            all += testsupport::ReadHostFile((nodes / ("DOOR" + std::to_string(node) + ".LOG")).string());
          return all;
        };
        soak::CallOutcome out = soak::CallOnce(door, call.kind, call.stand, logText);
        call.logged = out.logged;
        {
          std::lock_guard<std::mutex> hold(callsLock);
          calls.push_back(call);
        }
        if (!out.failure.empty())
          Fail(std::string("a call of a ") + soak::KindName(call.kind) + " (stand " + std::to_string(call.stand) +
               (call.shared ? ", shared log" : ", node logs") + "): " + out.failure);
        long kb = DoorsPeakKb(doordemo);
        auto& peak = std::chrono::steady_clock::now() - start < (end - start) / 3 ? doorsPeakKbEarly : doorsPeakKbLate;
        if (kb > peak) peak = kb;
      }
    });
  // The callers end with the day; the programs on the event file then.
  for (std::size_t t = 3; t < threads.size(); ++t) threads[t].join();
  stop = true;
  for (std::size_t t = 0; t < 3; ++t) threads[t].join();
  sharedDoor.Stop();
  nodeDoor.Stop();

  // Every door ends by itself once its caller is gone.
  const std::set<std::string> programs = {pivara, doordemo};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ProcessesOf(programs).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (const std::string& left : ProcessesOf(programs)) Fail("a program is left: " + left);

  // The logs.
  long lines = 0;
  std::vector<std::string> sharedStands, nodeStands;
  for (const Call& c : calls)
    if (c.logged) (c.shared ? sharedStands : nodeStands).push_back(soak::StandLogged(c.kind, c.stand));
  CheckLog("DOORDEMO.LOG", testsupport::ReadHostFile((shared / "DOORDEMO.LOG").string()), 1, sharedStands, lines);
  std::string nodeLogs;
  for (int node = 1; node <= Nodes; ++node) {
    const std::string name = "DOOR" + std::to_string(node) + ".LOG";
    std::string log = testsupport::ReadHostFile((nodes / name).string());
    CheckLog(name, log, node, {}, lines);
    nodeLogs += log;
  }
  for (const std::string& stand : nodeStands)
    if (nodeLogs.find("Snack stand: " + stand + "\r\n") == std::string::npos)
      Fail("the node logs: missing \"Snack stand: " + stand + "\"");

  // The drop files: whole, each with its caller.
  auto checkDrop = [&](const fs::path& file, const std::string& name) {
    std::string drop = testsupport::ReadHostFile(file.string());
    if (drop.size() != DropFileSize)
      return Fail(file.filename().string() + ": " + std::to_string(drop.size()) + " bytes");
    if (drop.substr(241, 1 + name.size()) != char(name.size()) + name)
      Fail(file.filename().string() + ": the caller's name is gone");
  };
  checkDrop(shared / "EXITINFO.BBS", "Anna Stand");
  for (int node = 1; node <= Nodes; ++node)
    checkDrop(nodes / ("NODE" + std::to_string(node) + ".BBS"), "Caller " + std::to_string(node));

  // The event file.
  std::string file = testsupport::ReadHostFile((events / "EVENTS.DAT").string());
  std::size_t want = model.records.size();
  if (file.size() != want * soak::RecordSize)
    Fail("EVENTS.DAT holds " + std::to_string(file.size()) + " bytes, not " + std::to_string(want) + " records");
  for (std::size_t i = 0; i < want && (i + 1) * soak::RecordSize <= file.size(); ++i)
    if (file.compare(i * soak::RecordSize, soak::RecordSize, model.records[i]) != 0) {
      Fail("EVENTS.DAT: record " + std::to_string(i + 1) + " is \"" +
           file.substr(i * soak::RecordSize + 1, uint8_t(file[i * soak::RecordSize])) + "\", not \"" +
           model.records[i].substr(1, uint8_t(model.records[i][0])) + "\"");
      break;
    }
  if (fs::exists(events / "PIVARA.TMP")) Fail("PIVARA.TMP is left");

  // Memory: what the editor and the doors hold at the end, against what
  // they held early in the day.
  if (figures.editorKbLast > figures.editorKbFirst + figures.editorKbFirst / 4 + 4096)
    Fail("PIVARA's memory grew from " + std::to_string(figures.editorKbFirst) + " KiB to " +
         std::to_string(figures.editorKbLast) + " KiB");
  if (doorsPeakKbEarly > 0 && doorsPeakKbLate > doorsPeakKbEarly + doorsPeakKbEarly / 4 + 4096)
    Fail("a door's memory grew from " + std::to_string(doorsPeakKbEarly) + " KiB to " +
         std::to_string(doorsPeakKbLate) + " KiB");

  std::map<CallerKind, int> byKind;
  for (const Call& c : calls) ++byKind[c.kind];
  std::printf("soak: %d s, %zu calls (",
              int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()),
              calls.size());
  for (auto [kind, n] : byKind)
    std::printf("%s%d %s", kind == byKind.begin()->first ? "" : ", ", n, soak::KindName(kind));
  std::printf(")\n");
  std::printf("soak: %d deletions, %d insertions, %d imports by PIVARA; %d exports; %d records appended\n",
              figures.deletions.load(), figures.insertions.load(), figures.imports.load(), figures.exports.load(),
              figures.appends.load());
  std::printf("soak: %ld log lines, %zu records in the event file\n", lines, want);
  std::printf("soak: peak memory: PIVARA %ld KiB (%ld after its first operations, %ld at the end), a door %ld KiB\n",
              figures.editorKbPeak.load(), figures.editorKbFirst.load(), figures.editorKbLast.load(),
              std::max(doorsPeakKbEarly.load(), doorsPeakKbLate.load()));
  if (!firstFailure.empty()) {
    std::printf("soak: FAILED: %s\n", firstFailure.c_str());
    return 1;
  }
  std::printf("soak: passed\n");
  return 0;
}
