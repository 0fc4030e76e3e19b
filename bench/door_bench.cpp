// The door in remote mode over loopback TCP (telnet), in-process:
//   Echo          a caller's key to its echo, key by key (10,000 keys):
//                 median and 99th percentile in microseconds
//   DisplayAnsi   ShowTextFile of a large ANSI file to a caller who reads
//                 as fast as he can: bytes per second until the last byte
//                 has arrived (the sysop's screen is drawn as well)
//   DisplayAnsiUtf8  the same to a UTF-8 caller (the line translates)
// The caller is a thread of its own; the door waits for him the way
// doordemo does (the presenter's wait wakes on the connection).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/remote_io.h"
#include "door/remote_start.h"
#include "door/screen_output.h"
#include "door/text_display.h"
#include "platform/drivers/caller_profile.h"
#include "platform/drivers/fossil.h"
#include "platform/hardware/presenter.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "strutil/strutil.h"
#include "tests/support/loopback.h"
#include "tests/support/support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits as the terminal presenter does: on the connection, for at most
// the time asked.
bool PumpInput(int timeoutMs) {
  std::size_t count = 0;
  const int* fds = platform::WaitDescriptors(count);
  std::vector<pollfd> polls;
  for (std::size_t i = 0; i < count; ++i) polls.push_back({fds[i], POLLIN, 0});
  poll(polls.data(), polls.size(), timeoutMs < 0 ? 50 : timeoutMs);
  return false;
}
void Nothing() {}
const platform::Presenter waiting{Nothing, PumpInput, Nothing, Nothing, Nothing, nullptr, Nothing};

struct Door {
  testsupport::TempDir dir{"door-bench"};
  int callerFd = -1;
  explicit Door(platform::CallerCharset charset = platform::CallerCharset::Cp437) {
    std::vector<uint8_t> drop(door::DropFileSize, 0);
    door::PutString(drop, door::drop::UserName, 35, "Bench Caller");
    door::PutLe16(drop, door::drop::TimeLeft, 600);
    door::PutLe16(drop, door::drop::ScreenLength, 24);
    drop[door::drop::Attribute] = 0x08;  // ANSI
    drop[door::drop::StatusPage] = 1;
    dir.write("EXITINFO.BBS", std::string(drop.begin(), drop.end()));

    platform::PowerOn();
    platform::SetPresenter(&waiting);
    rt::InitConsole();
    strutil::StrUtilInit();
    door::DoorInit();
    door::RemoteConfig config;
    config.systemDir = dir.dos();
    config.dropFile = dir.dosFile("EXITINFO.BBS");
    config.logFile = dir.dosFile("DOOR.LOG");
    config.line.kind = door::RemoteLine::Socket;
    config.charset = charset;
    const testsupport::SocketPair pair = testsupport::LoopbackPair();
    if (pair.caller < 0) throw std::runtime_error("connect");
    callerFd = pair.caller;
    config.line.socket = pair.door;
    std::string error;
    if (!door::AttachLine(config.line, error)) throw std::runtime_error(error);
    door::StartRemoteMode(config);
    // The door's offers go out; the caller takes them.
    door::WaitOutputDrained();
    Drain();
  }
  ~Door() {
    door::StopScreenOutput();
    door::RemoteMode = false;
    platform::FossilDetach();
    close(callerFd);
  }
  void Drain() {
    char buf[4096];
    while (recv(callerFd, buf, sizeof buf, MSG_DONTWAIT) > 0) {}
  }
};

void Echo(benchmark::State& state) {
  constexpr int Keys = 10000;
  Door door;
  std::vector<double> micros;
  for (auto _ : state) {
    micros.clear();
    std::thread caller([&] {
      char buf[256];
      for (int i = 0; i < Keys; ++i) {
        char key = char('a' + i % 26);
        auto t0 = Clock::now();
        send(door.callerFd, &key, 1, 0);
        for (bool seen = false; !seen;) {
          ssize_t n = recv(door.callerFd, buf, sizeof buf, 0);
          if (n <= 0) return;
          seen = std::find(buf, buf + n, key) != buf + n;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
    });
    for (int i = 0; i < Keys; ++i) rt::Write(door::DoorReadKey());
    door::WaitOutputDrained();  // the last echo, with no key wait behind it
    caller.join();
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
  state.counters["keys"] = double(micros.size());
}
BENCHMARK(Echo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Display(benchmark::State& state, platform::CallerCharset charset) {
  Door door(charset);
  // About 16 MB of coloured lines, as an ANSI picture has them.
  std::string line;
  for (int c = 0; c < 8; ++c) line += "\x1b[1;3" + std::to_string(c) + "m" + std::string(8, char('A' + c));
  line += "\x1b[0m\r\n";
  std::string file;
  while (file.size() < (16u << 20)) file += line;
  const std::string end = "\x1b[0mTHE END\r\n";
  file += end;
  door.dir.write("BIG.ANS", file);

  for (auto _ : state) {
    std::atomic<std::size_t> received{0};
    std::thread caller([&] {
      std::vector<char> buf(1 << 16);
      std::string tail;
      for (;;) {
        ssize_t n = recv(door.callerFd, buf.data(), buf.size(), 0);
        if (n <= 0) return;
        received += std::size_t(n);
        tail = (tail + std::string(buf.data(), std::size_t(n)));
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
        if (tail.find("THE END") != std::string::npos) return;
      }
    });
    door::ShowTextFile(door.dir.dosFile("BIG.ANS"), "", false);
    door::WaitOutputDrained();
    caller.join();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
void DisplayAnsi(benchmark::State& state) { Display(state, platform::CallerCharset::Cp437); }
// The same to a UTF-8 caller: every byte through the line's translation.
void DisplayAnsiUtf8(benchmark::State& state) { Display(state, platform::CallerCharset::Utf8); }
BENCHMARK(DisplayAnsi)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DisplayAnsiUtf8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
