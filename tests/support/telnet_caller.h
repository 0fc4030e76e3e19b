// A caller on a loopback TCP connection that speaks telnet through
// libtelnet's parser: what a BBS caller's telnet client does, for the tests
// of the FOSSIL driver and the door.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace testsupport {

class TelnetCaller {
 public:
  // An option command the caller received: WILL (251) ... DONT (254), option.
  struct Command {
    uint8_t verb;
    uint8_t option;
    bool operator==(const Command&) const = default;
  };

  TelnetCaller();
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  // Connects to 127.0.0.1:port.
  bool Connect(uint16_t port);
  // A connected pair without a listener: the caller's end stays here, the
  // other end is returned (the socket that BBS software hands a door).
  int ConnectPair();
  int fd() const { return fd_; }

  // Bytes as they are, protocol bytes included.
  void SendRaw(std::string_view bytes);
  // The same, then waits (up to 2 s) until they lie unread at the door's
  // end, doorFd, so that the door's next read takes them all.
  void SendRawAndWait(std::string_view bytes, int doorFd);
  // Data through the telnet encoder (0xFF doubled).
  void SendText(std::string_view text);
  // Reads what has arrived within timeoutMs into the parser; false when the
  // connection has ended.
  bool Pump(int timeoutMs = 0);
  // Pumps until the received data contains text, or timeoutMs pass.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  // Pumps until the door closed the connection, or timeoutMs pass.
  bool WaitForClose(int timeoutMs = 5000);

  const std::string& Data() const { return data_; }  // protocol bytes removed
  const std::string& Raw() const { return raw_; }    // as received
  const std::vector<Command>& Commands() const { return commands_; }
  void ClearReceived();

  // Ends the connection: orderly (FIN) or with a reset (RST).
  void Close();
  void Reset();
  // A caller who reads nothing: a small receive buffer that fills quickly.
  void ShrinkReceiveBuffer();

 private:
  static void OnEvent(telnet_t*, telnet_event_t* ev, void* self);
  void Start(int fd);

  int fd_ = -1;
  telnet_t* codec_ = nullptr;
  std::string data_, raw_;
  std::vector<Command> commands_;
  bool closed_ = false;
};

}  // namespace testsupport
