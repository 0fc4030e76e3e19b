/*
 * Plays both sides of a remote session around a door running in the test's own process. The caller
 * sits on a socket pair whose other end SetUp attaches as the door's line, and the sysop's keys
 * come from a script that the presenter feeds in whenever the door waits. RunDoor passes the test
 * body through file-level variables into a complete program run, while StartDoor makes the same
 * start and returns to the test. Script, wait counter and those variables are shared by the
 * process, so one door can run at a time.
 */
#include "tests/door/remote_fixture.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <deque>

#include "door/door_core.h"
#include "door/file_fields.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/screen_output.h"
#include "platform/bios/keyboard.h"
#include "platform/drivers/fossil.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"

namespace doortest {

namespace {

std::deque<uint16_t> localScript;
// Counts waits in a row without a key or a sign of the caller; either one sets it back to 0.
int quietWaits = 0;
// About half a minute of waits in which nothing at all happened.
constexpr int QuietWaitLimit = 600;

bool PumpInput(int timeoutMs) {
  // A mere poll (timeout 0) takes nothing from the script. With a key still in the keyboard buffer
  // the next one is held back, so scripted keys do not pile up.
  if (timeoutMs == 0 || platform::KeysBuffered() > 0) return false;
  if (!localScript.empty()) {
    uint16_t key = localScript.front();
    localScript.pop_front();
    platform::PushKey(uint8_t(key & 0xFF), uint8_t(key >> 8));
    quietWaits = 0;
    return true;
  }
  std::size_t count = 0;
  const int* fds = platform::WaitDescriptors(count);
  std::vector<pollfd> polls;
  for (std::size_t i = 0; i < count; ++i) polls.push_back({fds[i], POLLIN, 0});
  // A negative timeout means no limit. Capping at 50 ms brings such waits back here to be counted:
  // 600 of them make 30 seconds.
  int wait = timeoutMs < 0 || timeoutMs > 50 ? 50 : timeoutMs;
  // Bytes of the caller still in the host are no quiet: the driver takes
  // them at its pace and watches the line only while it may take more.
  int unread = 0;
  if (poll(polls.data(), polls.size(), wait) > 0 ||
      (ioctl(platform::FossilDescriptor(), FIONREAD, &unread) == 0 && unread > 0)) {
    quietWaits = 0;
  } else if (++quietWaits > QuietWaitLimit) {
    // Reset before the throw, so a later wait does not start at the limit.
    quietWaits = 0;
    throw platform::host::ScriptExhausted();
  }
  return false;
}

void Nothing() {}

const platform::Presenter remotePresenter{Nothing, PumpInput, Nothing, Nothing, Nothing, nullptr, Nothing};

// RunProgram takes a plain function without arguments, so the fixture and the test body reach
// DoorProgram through these two.
RemoteDoor* running = nullptr;
std::function<void()> runningBody;

void DoorProgram() {
  door::DoorInit();
  door::StartRemoteMode(running->config);
  running->caller.Pump(20);
  runningBody();
}

}  // namespace

void StartRemotePresenter() {
  localScript.clear();
  quietWaits = 0;
  platform::SetPresenter(&remotePresenter);
}

// Character in the low byte, scan code in the high byte, as PumpInput takes them apart:
// LocalExtended(35) queues 0x2300.
void LocalKey(uint8_t ch, uint8_t scan) { localScript.push_back(uint16_t(ch | scan << 8)); }
void LocalExtended(uint8_t scan) { LocalKey(0, scan); }

DropFileBuilder::DropFileBuilder() {
  Word(door::drop::Speed, 38400);
  Text(door::drop::UserName, 35, "Anna Stand");
  Text(door::drop::Location, 25, "Bochum");
  Text(door::drop::Handle, 35, "Anna");
  Word(door::drop::Security, 100);
  Word(door::drop::TimeLeft, 60);
  Word(door::drop::ScreenLength, 24);
  Byte(door::drop::StatusPage, 1);
  Terminal(true, false);
}

DropFileBuilder& DropFileBuilder::Word(std::size_t offset, uint16_t v) {
  door::PutLe16(bytes, offset, v);
  return *this;
}
DropFileBuilder& DropFileBuilder::Long(std::size_t offset, uint32_t v) {
  door::PutLe32(bytes, offset, v);
  return *this;
}
DropFileBuilder& DropFileBuilder::Byte(std::size_t offset, uint8_t v) {
  bytes[offset] = v;
  return *this;
}
DropFileBuilder& DropFileBuilder::Text(std::size_t offset, std::size_t capacity, const std::string& s) {
  door::PutString(bytes, offset, capacity, s);
  return *this;
}
DropFileBuilder& DropFileBuilder::Terminal(bool ansi, bool avatar) {
  // Each line clears its one bit before setting it, so a flag can also be turned off, and the
  // other bits stay: 0x49 without ANSI becomes 0x41.
  bytes[door::drop::Attribute] = uint8_t((bytes[door::drop::Attribute] & ~0x08) | (ansi ? 0x08 : 0));
  bytes[door::drop::Attribute2] = uint8_t((bytes[door::drop::Attribute2] & ~0x02) | (avatar ? 0x02 : 0));
  return *this;
}

void RemoteDoor::SetUp() {
  testsupport::FreshMachine();
  StartRemotePresenter();
  platform::SetEnvironmentProfile(platform::ProfilePlainDos());
  rt::IOChecking = true;
  savedCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.host());
  int doorEnd = caller.ConnectPair();
  ASSERT_GE(doorEnd, 0);
  config = door::RemoteConfig();
  config.systemDir = dir.dos();
  config.node = 3;
  config.dropFile = dir.dosFile("EXITINFO.BBS");
  // The door puts the node number in place of *n, so node 3 logs to the DOOR3.LOG that LogText
  // reads.
  config.logFile = dir.dosFile("door*n.log");
  config.line.kind = door::RemoteLine::Socket;
  config.line.socket = doorEnd;
  // The caller is a BBS terminal of code page 437 unless a test says else.
  config.charset = platform::CallerCharset::Cp437;
  std::string error;
  ASSERT_TRUE(door::AttachLine(config.line, error)) << error;
}

void RemoteDoor::TearDown() {
  door::StopScreenOutput();
  door::CloseLanguageFile();
  door::RemoteMode = false;
  platform::FossilDetach();
  platform::SetFossilSendDeadline(platform::DefaultFossilSendDeadlineMs);
  platform::UseHostClock();
  rt::ResetProgramEnd();
  rt::InitConsole();
  localScript.clear();
  std::error_code ec;
  // dir is destroyed after TearDown, so the process has to be out of it by now. The error code
  // keeps a failure here from throwing.
  std::filesystem::current_path(savedCwd, ec);
}

void RemoteDoor::WriteDropFile(const DropFileBuilder& drop) {
  testsupport::WriteHostFile(dir.hostFile("EXITINFO.BBS"), drop.str());
}

void RemoteDoor::StartDoor() {
  door::DoorInit();
  door::StartRemoteMode(config);
  // Door and caller share one thread and negotiate by turns, so each round lets the door's side
  // move and then the caller answer.
  for (int i = 0; i < 5; ++i) {
    door::FossilStatus();
    door::FossilStatus();
    caller.Pump(20);
  }
  caller.ClearReceived();
}

int RemoteDoor::RunDoor(const std::function<void()>& body) {
  running = this;
  runningBody = body;
  // Static, so the argument strings outlive this call, and a std::string because argv needs
  // writable characters.
  static std::string path = "/DOORS/DOORTEST";
  static char* argv[] = {path.data(), nullptr};
  int code = rt::RunProgram(1, argv, DoorProgram);
  running = nullptr;
  return code;
}

std::vector<int> RemoteDoor::ReadKeys(std::size_t count) {
  std::vector<int> keys;
  // Through uint8_t, or a byte such as 0x84 would come out as -124 where char is signed.
  for (std::size_t i = 0; i < count; ++i) keys.push_back(uint8_t(door::DoorReadKey()));
  return keys;
}

bool RemoteDoor::CallerGets(const std::string& text) {
  // Up to 500 rounds of 10 ms, about five seconds. The door is polled in between because its
  // output does not move while the test merely waits.
  for (int i = 0; i < 500; ++i) {
    door::FossilStatus();
    door::FossilStatus();
    if (caller.WaitFor(text, 10)) return true;
  }
  return false;
}

std::string RemoteDoor::LogText() const { return testsupport::ReadHostFile(dir.hostFile("DOOR3.LOG")); }

}  // namespace doortest
