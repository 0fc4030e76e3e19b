// What one caller costs the door program (doordemo, a process of its own
// as BBS software starts one per caller): its resident memory and its
// processor time, read from /proc, over LOAD_SECONDS (20) seconds of
//   Idle         a caller on, sitting at the door's question
//   OptionStorm  a caller sending IAC DO 99 without end and reading 8 KB
//                every 5 seconds
//   KeyFlood     a caller typing without end and reading 8 KB every 5
//                seconds: his window stays full
//   KeyFloodReading  the same caller reading all he gets: the door answers
//                every key it takes (echo, then the bell of a full field)
// Under a storm the door first takes what it can until the host's buffers
// are full (its processor time for that is given apart); then the run is
// measured. Memory is given against the door's own at the start of the
// call (the reference of the same run), processor time as the share of
// one core.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/e2e/terminal_session.h"
#include "tests/support/loopback.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int Seconds() {
  const char* s = std::getenv("LOAD_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 20;
}

long RssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  return 0;
}

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::atol(f.c_str());
    if (i == 15) {
      stime = std::atol(f.c_str());
      break;
    }
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct DoorProcess {
  testsupport::TempDir dir{"door-load"};
  e2e::TerminalSession door;
  int caller = -1;

  DoorProcess() {
    for (const char* name : {"WELCOME.ANS", "WELCOME.ASC", "NEWS.ASC"})
      fs::copy_file(fs::path(DOOR_EXAMPLES_DIR) / name, dir.hostFile(name));
    std::string make = std::string(DOOR_EXAMPLES_DIR) + "/make_exitinfo.sh '" + dir.hostFile("EXITINFO.BBS") + "' ansi";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("make_exitinfo.sh");
    e2e::Options o;
    o.args = {"-P", "127.0.0.1:0"};
    o.workDir = dir.host();
    if (!door.Start(DOORDEMO_BINARY, o)) throw std::runtime_error(door.Error());
    if (!door.WaitForText("waiting for a telnet caller on 127.0.0.1:")) throw std::runtime_error("no listener");
    std::smatch port;
    std::string row = door.Snapshot().Row(1);
    if (!std::regex_search(row, port, std::regex("127\\.0\\.0\\.1:([0-9]+)"))) throw std::runtime_error(row);
    caller = testsupport::ConnectLoopback(uint16_t(std::stoi(port[1].str())));
    if (caller < 0) throw std::runtime_error("connect");
    // The caller reads until the door asks its question (a terminal that
    // answers nothing: the door waits out its probe first).
    std::string got;
    for (auto end = Clock::now() + std::chrono::seconds(10);
         Clock::now() < end && got.find("snack stand?") == std::string::npos;) {
      Read(100, got);
      door.Snapshot();
    }
    if (got.find("snack stand?") == std::string::npos) throw std::runtime_error("the door did not ask");
  }
  ~DoorProcess() {
    if (caller >= 0) close(caller);
    door.WaitForExit(std::chrono::milliseconds(5000));
  }
  // Reads what has come within timeoutMs, at most `most` bytes.
  std::size_t Read(int timeoutMs, std::string& into, std::size_t most = 1 << 20) {
    pollfd p{caller, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return 0;
    std::string buf(std::min<std::size_t>(most, 65536), '\0');
    ssize_t n = recv(caller, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n > 0) into.append(buf.data(), std::size_t(n));
    return n > 0 ? std::size_t(n) : 0;
  }
};

// The caller's part of a run: `send` is what he sends without end
// (nothing at idle); every 5 seconds he reads 8 KB (at idle, or when he
// reads all: everything).
struct Caller {
  DoorProcess& p;
  std::string send;
  bool readsAll = false;
  Clock::time_point nextRead = Clock::now();
  std::size_t sent = 0;
  void Step() {
    if (!send.empty()) {
      ssize_t n = ::send(p.caller, send.data(), send.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent += std::size_t(n);
    }
    if (send.empty() || readsAll || Clock::now() >= nextRead) {
      std::string sink;
      p.Read(0, sink, send.empty() || readsAll ? 1 << 20 : 8192);
      nextRead = Clock::now() + std::chrono::seconds(5);
    }
    p.door.Snapshot();  // the sysop's screen is read as a terminal reads it
    pollfd out{p.caller, POLLOUT, 0};
    poll(&out, send.empty() ? 0 : 1, send.empty() ? 100 : 5);
  }
};

void Load(benchmark::State& state, const std::string& send, bool readsAll = false) {
  for (auto _ : state) {
    DoorProcess p;
    pid_t pid = p.door.Pid();
    Caller caller{p, send, readsAll};
    long rssStart = RssKb(pid), rssMost = rssStart;
    // First the door takes what it can: the host's buffers fill, each key
    // is answered. Done once a second passes without processor time, or
    // after 15 seconds (a storm the door reads and drops as it comes).
    double fillStart = CpuSeconds(pid), quietSince = fillStart;
    auto quietAt = Clock::now(), fillEnd = Clock::now() + std::chrono::seconds(15);
    while (!send.empty() && Clock::now() < fillEnd) {
      caller.Step();
      rssMost = std::max(rssMost, RssKb(pid));
      double cpu = CpuSeconds(pid);
      if (cpu > quietSince + 0.02) {
        quietSince = cpu;
        quietAt = Clock::now();
      } else if (Clock::now() - quietAt > std::chrono::seconds(1)) {
        break;
      }
    }
    double cpuStart = CpuSeconds(pid);
    auto start = Clock::now(), end = start + std::chrono::seconds(Seconds());
    while (Clock::now() < end) {
      caller.Step();
      rssMost = std::max(rssMost, RssKb(pid));
    }
    double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["rss_start_kb"] = double(rssStart);
    state.counters["rss_most_kb"] = double(rssMost);
    state.counters["rss_ratio"] = double(rssMost) / double(rssStart);
    state.counters["fill_cpu_s"] = cpuStart - fillStart;
    state.counters["cpu_share_pct"] = (CpuSeconds(pid) - cpuStart) * 100 / wall;
    state.counters["sent_kb"] = double(caller.sent) / 1024;
  }
}

void Idle(benchmark::State& state) { Load(state, ""); }
void OptionStorm(benchmark::State& state) {
  std::string storm;
  for (int i = 0; i < 1365; ++i) storm += "\xFF\xFD\x63";
  Load(state, storm);
}
void KeyFlood(benchmark::State& state) { Load(state, std::string(4096, 'x')); }
void KeyFloodReading(benchmark::State& state) { Load(state, std::string(4096, 'x'), true); }

BENCHMARK(Idle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(OptionStorm)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(KeyFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(KeyFloodReading)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
