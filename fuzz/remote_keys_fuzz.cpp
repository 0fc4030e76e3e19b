// The caller's bytes, any of them, through the telnet line of the FOSSIL
// driver and the door's key translation: everything sent is taken in a
// bounded number of polls (no hang), the door's key buffer never holds
// more than its 250 keys and the few codes one byte adds, and afterwards
// the end of a subnegotiation and a command bring telnet back to data, and
// a "~" ends a key sequence, so that the next keys arrive as typed -- unless the caller broke the
// protocol so that nothing more can be read, when the door hangs up.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/remote_start.h"
#include "door/screen_output.h"
#include "fuzz/fuzz_support.h"
#include "platform/drivers/fossil.h"
#include "runtime/program_end.h"
#include "tests/support/loopback.h"
#include "tests/support/support.h"

namespace {

// The loopback listener of the process.
testsupport::LoopbackListener& Listener() {
  static testsupport::LoopbackListener listener;
  return listener;
}

// A connected pair of loopback TCP sockets: the caller's end and the door's.
// libFuzzer's timer signal must not break off the connect.
bool Connect(int& caller, int& doorEnd) {
  sigset_t timer, saved;
  sigemptyset(&timer);
  sigaddset(&timer, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &timer, &saved);
  const testsupport::SocketPair pair = Listener().Connect();
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  caller = pair.caller;
  doorEnd = pair.door;
  if (caller < 0) return false;
  int one = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Closed with a reset: thousands of connections a minute would otherwise
  // use up the loopback ports while they wait out their close.
  const linger abort{1, 0};
  setsockopt(caller, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  setsockopt(doorEnd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  fcntl(caller, F_SETFL, O_NONBLOCK);
  return true;
}

// What the door sent the caller is read and dropped, so its sends never wait.
void DropWhatTheCallerGot(int caller) {
  char buf[4096];
  while (read(caller, buf, sizeof buf) > 0) {}
}

int Unread(int fd) {
  int waiting = 0;
  ioctl(fd, FIONREAD, &waiting);
  return waiting;
}

// Sends the bytes and reads keys until the line holds nothing more;
// the keys read.
std::string Deliver(int caller, const std::string& bytes) {
  std::string keys;
  std::size_t sent = 0;
  // Each byte takes a few polls at most; a line that is never emptied hangs.
  const std::size_t limit = 64 * bytes.size() + 1000;
  for (std::size_t polls = 0;; ++polls) {
    FUZZ_CHECK(polls < limit, "the caller's bytes are not taken: the door hangs");
    if (sent < bytes.size()) {
      ssize_t n = write(caller, bytes.data() + sent, std::min<std::size_t>(bytes.size() - sent, 4096));
      if (n > 0) sent += std::size_t(n);
    }
    DropWhatTheCallerGot(caller);
    bool any = false;
    while (door::DoorKeyPressed()) {
      FUZZ_CHECK(door::RemoteKeys.size() <= 252,
                 "the door's key buffer holds " + std::to_string(door::RemoteKeys.size()));
      keys += door::DoorReadKey();
      any = true;
    }
    if (!any && sent == bytes.size() && Unread(platform::FossilDescriptor()) == 0 && !door::RemoteCharWaiting() &&
        !door::DoorKeyPressed())
      return keys;
  }
}

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::FreshInput();
  if (!Listener().ok()) fuzzsupport::Fail(__FILE__, __LINE__, "no loopback listener");
  const int descriptors = OpenDescriptors();
  const testsupport::TempDir& dir = fuzzsupport::Scratch();
  static const bool written = [&] {
    std::vector<uint8_t> drop(door::DropFileSize, 0);
    door::PutLe16(drop, door::drop::Speed, 38400);
    door::PutLe16(drop, door::drop::Security, 100);
    door::PutLe16(drop, door::drop::TimeLeft, 60);
    door::PutLe16(drop, door::drop::ScreenLength, 24);
    drop[door::drop::Attribute] = 8;  // ANSI
    dir.write("EXITINFO.BBS", std::string(drop.begin(), drop.end()));
    return true;
  }();
  (void)written;

  int caller = -1, doorEnd = -1;
  if (!Connect(caller, doorEnd))
    fuzzsupport::Fail(__FILE__, __LINE__, std::string("no loopback connection: ") + std::strerror(errno));
  door::RemoteConfig config;
  config.systemDir = dir.dos();
  config.dropFile = dir.dosFile("EXITINFO.BBS");
  config.logFile = dir.dosFile("door.log");
  config.line.kind = door::RemoteLine::Socket;
  config.line.socket = doorEnd;
  // The first byte picks the caller's terminal: a BBS terminal of code
  // page 437, or a UTF-8 xterm-like one whose keys the line decodes.
  config.charset = size > 0 && (data[0] & 1) ? platform::CallerCharset::Utf8 : platform::CallerCharset::Cp437;
  std::string error;
  if (!door::AttachLine(config.line, error)) fuzzsupport::Fail(__FILE__, __LINE__, "the line: " + error);
  try {
    door::DoorInit();
    door::StartRemoteMode(config);
    Deliver(caller, std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 1 << 16)));
    // "~" ends a key sequence the input left unfinished.
    const std::string tail = Deliver(caller, "\xff\xf0\xff\xf1~xyz");
    FUZZ_CHECK(tail.size() >= 3 && tail.compare(tail.size() - 3, 3, "xyz") == 0, "the keys after the stream are lost");
    FUZZ_CHECK(door::CarrierPresent(), "the carrier went");
  } catch (const rt::ProgramEnd& end) {
    // A caller who starts a compressed stream that was never offered is
    // hung up on: the door ends as on a lost carrier, with exit code 0.
    if (end.code != 0 || door::CarrierPresent())
      fuzzsupport::Fail(__FILE__, __LINE__, "the program ended with " + std::to_string(end.code));
  }
  door::StopScreenOutput();
  door::CloseLanguageFile();
  door::RemoteMode = false;
  platform::FossilDetach();
  close(caller);
  FUZZ_CHECK(OpenDescriptors() == descriptors,
             "descriptors left open: " + std::to_string(OpenDescriptors() - descriptors));
  return 0;
}
