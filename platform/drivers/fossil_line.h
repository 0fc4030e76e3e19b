// Inside the FOSSIL driver: the state of the line behind port 0, shared by
// the driver (fossil.cpp), the opening of lines (fossil_lines.cpp) and the
// telnet codec (fossil_telnet.cpp). Not for use outside platform/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct telnet_t;

namespace platform {

struct FossilLine {
  enum Kind : uint8_t { None, Tcp, Listener, Serial, Stdio } kind = None;
  int fd = -1;        // the connection (or device); -1 when there is none
  int outFd = -1;     // where output goes when not to fd (standard output)
  int listenFd = -1;  // a listening line until its caller has come
  bool connected = false;  // carrier
  bool active = false;     // between functions 04h and 05h
  bool telnet = false;
  bool negotiated = false;  // the telnet offers have gone out
  telnet_t* codec = nullptr;
  bool lastWasCr = false;      // a LF or NUL after it is part of the Enter
  bool skippingSubneg = false;  // the rest of an overlong subnegotiation
  bool protocolBroken = false;  // the caller's stream cannot be read on
  std::deque<uint8_t> rx;  // received, protocol bytes removed
  std::string tx;          // to send, already encoded
  bool watched = false;
  bool sentSinceStatus = false;  // a transmit came since the last status call  // the presenters' waits wake on its input
  uint64_t lastProgressMs = 0;
  int lastQueued = 0;
};

FossilLine& TheFossilLine();
void CloseFossilConnection(FossilLine& line);
// The carrier is there from now on, with nothing received or to send.
void Connected(FossilLine& line, int fd);
inline int OutputFd(const FossilLine& line) { return line.outFd >= 0 ? line.outFd : line.fd; }
// The caller on standard input and output: their terminal's modes back.
void ReleaseStdioLine(FossilLine& line);
// The waits of the program wake on the caller's input while the driver
// has room to take it; with a full buffer they would never sleep.
void WatchFossilLine(FossilLine& line);

// The telnet side of a TCP line.
void TelnetStart(FossilLine& line);
void TelnetStop(FossilLine& line);
void TelnetOffer(FossilLine& line);
void TelnetSend(FossilLine& line, uint8_t ch);
void TelnetReceived(FossilLine& line, const char* bytes, std::size_t n);

}  // namespace platform
