#include "platform/drivers/fossil.h"

#include <errno.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "platform/drivers/fossil_line.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"

namespace platform {

namespace {

// Received bytes the driver keeps; beyond that the caller's bytes wait in
// the host's socket buffer (and TCP slows the caller down).
constexpr std::size_t RxCapacity = 4096;
// Bytes the driver keeps to send; a transmit beyond that waits for room.
// While as many wait, the caller's input is not read either: what it asks
// for (a telnet answer) could not be sent, and it waits in the host's
// socket buffer, where TCP holds the caller back.
constexpr std::size_t TxCapacity = 16384;
static_assert(TxCapacity + 3 * 2048 < FossilOutputBound, "a full buffer and the answers to one read");
// From this many waiting bytes on, every transmit tries to move them on.
constexpr std::size_t TxEagerSize = 4096;

int sendDeadlineMs = DefaultFossilSendDeadlineMs;

uint64_t Now() { return MonotonicMs(); }

// Lost connection: nothing more is sent or received; the descriptor goes.
// shutdown() reaches the connection even when the BBS software holds
// another descriptor of it.
void CloseConnection(FossilLine& line) {
  if (line.watched) RemoveWaitDescriptor(line.fd);
  line.watched = false;
  if (line.fd >= 0) {
    if (line.kind == FossilLine::Tcp || line.kind == FossilLine::Listener) shutdown(line.fd, SHUT_RDWR);
    close(line.fd);
  }
  if (line.kind == FossilLine::Stdio) ReleaseStdioLine(line);
  line.fd = -1;
  line.connected = false;
  line.tx.clear();
}

bool IsSocket(const FossilLine& line) { return line.kind == FossilLine::Tcp || line.kind == FossilLine::Listener; }

// One nonblocking write of what waits; false when the connection broke.
bool WriteWaiting(FossilLine& line) {
  if (line.tx.empty()) return true;
  ssize_t n = IsSocket(line) ? send(line.fd, line.tx.data(), line.tx.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                             : write(OutputFd(line), line.tx.data(), line.tx.size());
  if (n > 0) {
    line.tx.erase(0, std::size_t(n));
    line.lastProgressMs = Now();
    WatchFossilLine(line);  // there may be room to read again
    return true;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
  return false;
}

// Bytes the host still holds for the caller (socket or tty output queue).
int HostQueued(const FossilLine& line) {
  int queued = 0;
  if (ioctl(OutputFd(line), IsSocket(line) ? SIOCOUTQ : TIOCOUTQ, &queued) != 0) return 0;
  return queued;
}

// Sends until at most `keep` bytes wait, waiting for room; a connection
// that takes nothing for the send deadline is given up.
void DrainTo(FossilLine& line, std::size_t keep) {
  uint64_t deadline = Now() + uint64_t(sendDeadlineMs);
  while (line.connected && line.tx.size() > keep) {
    std::size_t before = line.tx.size();
    if (!WriteWaiting(line)) {
      CloseConnection(line);
      return;
    }
    if (line.tx.size() < before) deadline = Now() + uint64_t(sendDeadlineMs);
    if (line.tx.size() <= keep) return;
    uint64_t now = Now();
    if (now >= deadline) {
      CloseConnection(line);
      return;
    }
    // clang-format off
    struct pollfd p{OutputFd(line), POLLOUT, 0};
    // clang-format on
    poll(&p, 1, int(std::min<uint64_t>(deadline - now, 1000)));
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      CloseConnection(line);
      return;
    }
  }
}

// The intake allowance at now, in thousandths of a byte.
uint64_t IntakeMilli(const FossilLine& line, uint64_t now) {
  uint64_t refill = now > line.intakeRefilledMs ? (now - line.intakeRefilledMs) * line.intakeRate : 0;
  return std::min<uint64_t>(line.intakeMilli + refill, uint64_t(line.intakeBurst) * 1000);
}

void SpendIntake(FossilLine& line, std::size_t n, uint64_t now) {
  const uint64_t have = IntakeMilli(line, now);
  line.intakeMilli = have - std::min<uint64_t>(have, n * 1000);
  line.intakeRefilledMs = now;
}

// Takes what the host has received, as far as the buffer has room and the
// intake allows; at most ReadPerCall bytes a call, so that a caller who
// sends without end (telnet commands that give no key) cannot keep the
// program from its work.
constexpr std::size_t ReadPerCall = 32768;
void ReadWaiting(FossilLine& line) {
  struct Rewatch {
    FossilLine& line;
    ~Rewatch() { WatchFossilLine(line); }
  } rewatch{line};
  for (std::size_t taken = 0; line.connected && RoomForInput(line) && taken < ReadPerCall;) {
    char buf[2048];
    uint64_t now = Now();
    std::size_t room = std::min(
        {sizeof buf, RxCapacity - line.rx.size() - line.held.size(), std::size_t(IntakeMilli(line, now) / 1000)});
    ssize_t n = IsSocket(line) ? recv(line.fd, buf, room, MSG_DONTWAIT) : read(line.fd, buf, room);
    if (n > 0) {
      taken += std::size_t(n);
      SpendIntake(line, std::size_t(n), now);
      if (line.telnet) TelnetReceived(line, buf, std::size_t(n));
      else CallerInput(line, buf, std::size_t(n));
      if (line.protocolBroken) CloseConnection(line);
      if (std::size_t(n) < room) {
        line.drainedAtMs = Now();
        return;
      }
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      line.drainedAtMs = Now();
      return;
    }
    // 0: an orderly close by the caller (the end of standard input);
    // anything else: a reset. A serial device reads 0 while nothing came.
    if (n < 0 || line.kind != FossilLine::Serial) CloseConnection(line);
    else line.drainedAtMs = Now();
    return;
  }
}

bool CarrierDetect(FossilLine& line) {
  if (!line.connected) return false;
  if (line.kind == FossilLine::Serial) {
    int bits = 0;
    if (ioctl(line.fd, TIOCMGET, &bits) == 0) return (bits & TIOCM_CAR) != 0;
    // A device without modem lines (a pseudo-terminal): connected while open.
    // clang-format off
    struct pollfd p{line.fd, 0, 0};
    // clang-format on
    poll(&p, 1, 0);
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) CloseConnection(line);
  }
  return line.connected;
}

FossilLine* Port(uint16_t port) {
  FossilLine& line = TheFossilLine();
  return port == 0 && line.kind != FossilLine::None ? &line : nullptr;
}

// The status as the driver knows it without asking the host.
uint16_t QuickStatus(const FossilLine& line) {
  uint16_t status = 0;
  if (!line.rx.empty()) status |= FossilDataReady;
  if (line.connected) status |= FossilCarrier;
  if (!line.connected || line.tx.empty()) status |= FossilOutputEmpty;
  return status;
}

uint16_t Status(FossilLine& line) {
  // Between the characters of a run of output the program asks for the
  // carrier before each one; the host is asked once the run is over (or
  // the buffer fills), so the output goes out in pieces, not byte by byte.
  if (line.sentSinceStatus) {
    line.sentSinceStatus = false;
    return QuickStatus(line);
  }
  PumpFossilLine(line);
  if (line.connected) ExpireCallerInput(line);
  uint16_t status = 0;
  if (!line.rx.empty()) status |= FossilDataReady;
  if (CarrierDetect(line)) {
    status |= FossilCarrier;
    int queued = HostQueued(line);
    if (line.tx.empty() && queued == 0) {
      status |= FossilOutputEmpty;
    } else {
      // Output that does not move: the caller stopped reading.
      if (queued != line.lastQueued) line.lastProgressMs = Now();
      line.lastQueued = queued;
      if (Now() - line.lastProgressMs > uint64_t(sendDeadlineMs)) CloseConnection(line);
    }
  } else {
    status |= FossilOutputEmpty;
  }
  return status;
}

}  // namespace

void SetFossilSendDeadline(int ms) { sendDeadlineMs = ms > 0 ? ms : DefaultFossilSendDeadlineMs; }

uint16_t Int14_01_Transmit(uint16_t port, uint8_t ch) {
  FossilLine* line = Port(port);
  if (!line) return 0;
  if (line->connected) {
    line->sentSinceStatus = true;
    CallerOutput(*line, ch);
    if (line->tx.size() >= TxCapacity) DrainTo(*line, TxEagerSize);
    else if (line->tx.size() >= TxEagerSize && !WriteWaiting(*line)) CloseConnection(*line);
  }
  return QuickStatus(*line);
}

uint8_t Int14_02_Receive(uint16_t port) {
  FossilLine* line = Port(port);
  if (!line) return 0;
  for (;;) {
    if (line->rx.empty() && line->connected) ReadWaiting(*line);
    if (!line->rx.empty()) {
      uint8_t ch = line->rx.front();
      line->rx.pop_front();
      WatchFossilLine(*line);
      return ch;
    }
    if (!CarrierDetect(*line)) return 0;
    // While the intake allows nothing the descriptor's data is no reason to wake.
    // clang-format off
    struct pollfd p{line->fd, short(RoomForInput(*line) ? POLLIN : 0), 0};
    // clang-format on
    poll(&p, 1, RoomForInput(*line) ? 100 : std::clamp(IntakeWaitMs(*line), 1, 100));
  }
}

uint16_t Int14_03_Status(uint16_t port) {
  FossilLine* line = Port(port);
  return line ? Status(*line) : 0;
}

uint16_t Int14_04_Init(uint16_t port) {
  FossilLine* line = Port(port);
  if (!line) return 0;
  if (line->kind == FossilLine::Listener && !line->connected && line->fd < 0) FossilWaitForCaller(-1);
  if (line->telnet && line->connected && !line->negotiated) {
    TelnetOffer(*line);
    line->negotiated = true;
  }
  if (line->connected && !line->profiled) FindCallerProfile(*line);
  line->active = true;
  line->lastProgressMs = Now();
  return FossilSignature;
}

void Int14_05_Deinit(uint16_t port) {
  FossilLine* line = Port(port);
  if (!line) return;
  DrainTo(*line, 0);
  line->sentSinceStatus = false;
  line->active = false;
}

void Int14_06_Dtr(uint16_t port, uint8_t raise) {
  FossilLine* line = Port(port);
  if (!line || !line->connected) return;
  if (line->kind == FossilLine::Serial) {
    int bit = TIOCM_DTR;
    if (ioctl(line->fd, raise ? TIOCMBIS : TIOCMBIC, &bit) == 0 || raise) return;
    // No modem lines to drop: hanging up is closing the device.
  } else if (raise) {
    return;
  }
  CloseConnection(*line);
}

void Int14_09_PurgeOutput(uint16_t port) {
  FossilLine* line = Port(port);
  if (!line) return;
  line->tx.clear();
  if (line->kind == FossilLine::Serial && line->fd >= 0) tcflush(line->fd, TCOFLUSH);
}

void CloseFossilConnection(FossilLine& line) { CloseConnection(line); }

// Input held while the caller's terminal is found out counts as received.
bool RoomForInput(const FossilLine& line) {
  return line.rx.size() + line.held.size() < RxCapacity && line.tx.size() < TxCapacity &&
         IntakeMilli(line, Now()) >= 1000;
}

int IntakeWaitMs(const FossilLine& line) {
  uint64_t have = IntakeMilli(line, Now());
  return have >= 1000 ? 0 : int((1000 - have + line.intakeRate - 1) / line.intakeRate);
}

void SetFossilIntake(uint32_t bytesPerSecond, uint32_t burst) {
  FossilLine& line = TheFossilLine();
  line.intakeRate = bytesPerSecond ? bytesPerSecond : FossilIntakeRate;
  line.intakeBurst = burst ? burst : FossilIntakeBurst;
  line.intakeMilli = uint64_t(line.intakeBurst) * 1000;
  line.intakeRefilledMs = Now();
  WatchFossilLine(line);
}

std::size_t FossilOutputQueued() { return TheFossilLine().tx.size(); }

void PumpFossilLine(FossilLine& line) {
  if (!line.connected) return;
  if (!WriteWaiting(line)) {
    CloseConnection(line);
    return;
  }
  ReadWaiting(line);
}

void SendRawByte(FossilLine& line, uint8_t ch) {
  if (line.telnet) TelnetSend(line, ch);
  else line.tx.push_back(char(ch));
}

void WatchFossilLine(FossilLine& line) {
  bool watch = line.connected && line.fd >= 0 && RoomForInput(line);
  if (watch == line.watched) return;
  if (watch) AddWaitDescriptor(line.fd);
  else RemoveWaitDescriptor(line.fd);
  line.watched = watch;
}

}  // namespace platform
