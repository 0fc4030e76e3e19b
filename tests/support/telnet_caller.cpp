/*
 * Plays the caller's side of a telnet session, with libtelnet as the codec. Received bytes go from
 * Pump into raw_ and through the codec to OnEvent, which sorts them into data_ and commands_;
 * outgoing text and the codec's own replies leave through SendRaw. Nothing is read in the
 * background, so data and a close are noticed only while Pump, WaitFor or WaitForClose runs.
 * Connect or ConnectPair must come first, as they create the codec.
 */
#include "tests/support/telnet_caller.h"

#include <errno.h>
#include <libtelnet.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "tests/support/loopback.h"

namespace testsupport {

namespace {

// A client that lets the door echo, suppress go-ahead and go binary.
const telnet_telopt_t kCallerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// The monotonic clock keeps deadlines right when the system time is changed.
uint64_t NowMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

}  // namespace

TelnetCaller::TelnetCaller() = default;

TelnetCaller::~TelnetCaller() {
  if (fd_ >= 0) close(fd_);
  if (codec_) telnet_free(codec_);
}

void TelnetCaller::Start(int fd) {
  fd_ = fd;
  // The codec hands this pointer back to OnEvent, so the object must stay at its address while the
  // codec lives.
  codec_ = telnet_init(kCallerOptions, &TelnetCaller::OnEvent, 0, this);
}

bool TelnetCaller::Connect(uint16_t port) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return false;
  Start(fd);
  return true;
}

int TelnetCaller::ConnectPair() {
  SocketPair pair = LoopbackPair();
  if (pair.caller >= 0) Start(pair.caller);
  // The door's end belongs to whoever called; it is -1 when no pair came about.
  return pair.door;
}

// Sends the bytes past the codec, so a test can write telnet commands byte by byte. MSG_NOSIGNAL
// turns a vanished peer into an error return instead of a SIGPIPE, and the rest is then dropped.
void TelnetCaller::SendRaw(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

void TelnetCaller::SendRawAndWait(std::string_view bytes, int doorFd) {
  SendRaw(bytes);
  // FIONREAD counts the bytes waiting at the door's end without taking them. The wait is bounded
  // at 200 rounds of at most 10 ms, 2 s in all.
  for (int i = 0; i < 200; ++i) {
    int waiting = 0;
    ioctl(doorFd, FIONREAD, &waiting);
    if (std::size_t(waiting) >= bytes.size()) return;
    // clang-format off
    struct pollfd p{doorFd, POLLIN, 0};
    // clang-format on
    poll(&p, 1, 10);
  }
}

// The codec doubles each 0xFF byte and passes the result to OnEvent as a send event, which puts it
// on the socket.
void TelnetCaller::SendText(std::string_view text) { telnet_send(codec_, text.data(), text.size()); }

void TelnetCaller::OnEvent(telnet_t*, telnet_event_t* ev, void* self) {
  auto& caller = *static_cast<TelnetCaller*>(self);
  switch (ev->type) {
    case TELNET_EV_DATA: caller.data_.append(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: caller.SendRaw(std::string_view(ev->data.buffer, ev->data.size)); break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
    case TELNET_EV_DO:
    case TELNET_EV_DONT: {
      // The index relies on libtelnet numbering these four events in a row: TELNET_EV_DO lies 2
      // after TELNET_EV_WILL and so picks TELNET_DO.
      static constexpr uint8_t verbs[] = {TELNET_WILL, TELNET_WONT, TELNET_DO, TELNET_DONT};
      caller.commands_.push_back({verbs[ev->type - TELNET_EV_WILL], ev->neg.telopt});
      break;
    }
    default: break;
  }
}

// True means the connection is still open, not that something arrived: a timeout returns true as
// well.
bool TelnetCaller::Pump(int timeoutMs) {
  if (fd_ < 0 || closed_) return false;
  // clang-format off
  struct pollfd p{fd_, POLLIN, 0};
  // clang-format on
  if (poll(&p, 1, timeoutMs) <= 0) return true;
  char buf[65536];
  // Reads until the socket has nothing more; only end of file or a real error marks the connection
  // closed.
  for (;;) {
    ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      raw_.append(buf, std::size_t(n));
      telnet_recv(codec_, buf, std::size_t(n));
      continue;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
    return !closed_;
  }
}

bool TelnetCaller::WaitFor(std::string_view text, int timeoutMs) {
  uint64_t deadline = NowMs() + uint64_t(timeoutMs);
  while (data_.find(text) == std::string::npos) {
    uint64_t now = NowMs();
    // The text is looked for once more, because the last Pump may have delivered it together with
    // the close.
    if (now >= deadline || !Pump(int(deadline - now))) return data_.find(text) != std::string::npos;
  }
  return true;
}

bool TelnetCaller::WaitForClose(int timeoutMs) {
  uint64_t deadline = NowMs() + uint64_t(timeoutMs);
  while (!closed_) {
    uint64_t now = NowMs();
    if (now >= deadline) return false;
    Pump(int(deadline - now));
  }
  return true;
}

void TelnetCaller::ClearReceived() {
  data_.clear();
  raw_.clear();
  commands_.clear();
}

void TelnetCaller::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void TelnetCaller::Reset() {
  if (fd_ < 0) return;
  // clang-format off
  struct linger lg{1, 0};
  // clang-format on
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  Close();
}

void TelnetCaller::ShrinkReceiveBuffer() {
  // With little room here, a door that keeps sending to a caller who does not read fills the
  // connection sooner.
  int size = 4096;
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

}  // namespace testsupport
