// The telnet protocol of a TCP line, through libtelnet.
#include <cstddef>
#include <cstring>
// libtelnet.h needs size_t declared before it.
#include <libtelnet.h>

#include "platform/drivers/fossil_line.h"
#include "platform/hardware/clock.h"

namespace platform {

namespace {

constexpr unsigned char TelnetSe = 240;   // end of a subnegotiation
constexpr unsigned char TelnetAyt = 246;  // are you there
constexpr unsigned char TelnetIac = 255;

// What the door agrees to: it echoes and suppresses go-ahead itself,
// transfers 8 bits both ways, lets the caller suppress go-ahead and tell
// his terminal's type and window size.
const telnet_telopt_t kOptions[] = {
    // clang-format off
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
// clang-format on

// libtelnet refuses a request for an option every time it comes; a
// refusal already given and not taken back since is not sent again, so a
// caller repeating a request without end gets no answers to queue.
bool RepeatedRefusal(FossilLine& line, const char* bytes, std::size_t n) {
  if (n != 3 || uint8_t(bytes[0]) != TelnetIac) return false;
  uint8_t verb = uint8_t(bytes[1]), option = uint8_t(bytes[2]);
  std::size_t ours = verb == TELNET_WILL || verb == TELNET_WONT ? option : 256u + option;
  if (verb == TELNET_WILL || verb == TELNET_DO) {
    line.refused[ours] = false;
    return false;
  }
  if (verb != TELNET_WONT && verb != TELNET_DONT) return false;
  if (line.refused[ours]) return true;
  line.refused[ours] = true;
  return false;
}

// Data bytes from the caller. A CR ends the line; the LF or NUL that
// telnet clients send behind it belongs to the same Enter, also when it
// comes in the next packet.
void Received(FossilLine& line, const char* bytes, std::size_t n) {
  if (line.protocolBroken) return;
  std::string data;
  data.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = uint8_t(bytes[i]);
    if (line.lastWasCr && (b == 0 || b == '\n')) {
      line.lastWasCr = false;
      continue;
    }
    line.lastWasCr = b == '\r';
    data += char(b);
  }
  CallerInput(line, data.data(), data.size());
}

uint16_t Be16(const char* p) { return uint16_t(uint8_t(p[0]) << 8 | uint8_t(p[1])); }

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
  FossilLine& line = *static_cast<FossilLine*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA:
      if (!line.skippingSubneg) Received(line, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      if (!RepeatedRefusal(line, ev->data.buffer, ev->data.size)) {
        line.crNulLast = false;
        line.tx.append(ev->data.buffer, ev->data.size);
      }
      break;
    case TELNET_EV_DO:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut = true;
      break;
    case TELNET_EV_DONT:
      if (ev->neg.telopt == TELNET_TELOPT_BINARY) line.binaryOut = false;
      break;
    case TELNET_EV_WILL:
      if (ev->neg.telopt != TELNET_TELOPT_TTYPE) break;
      if (line.ttype == FossilLine::TtypeAsked) {
        line.ttype = FossilLine::TtypeAgreed;
        telnet_ttype_send(line.codec);
      } else if (line.ttype == FossilLine::TtypeNone) {
        line.ttype = FossilLine::TtypeOffered;
      }
      break;
    case TELNET_EV_WONT:
      if (ev->neg.telopt == TELNET_TELOPT_TTYPE && line.ttype != FossilLine::TtypeNone)
        CallerTerminalType(line, nullptr);
      break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_IS) CallerTerminalType(line, ev->ttype.name);
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (ev->sub.telopt == TELNET_TELOPT_NAWS && ev->sub.size == 4)
        CallerWindow(line, Be16(ev->sub.buffer), Be16(ev->sub.buffer + 2));
      break;
    case TELNET_EV_WARNING: {
      // libtelnet gives up an overlong subnegotiation and hands its rest
      // out as data; none of it is the caller's typing. This version says
      // so only in its message.
      // The error code is read as a number: this version fills it with
      // values its own enumeration does not have.
      int code;
      std::memcpy(&code, &ev->error.errcode, sizeof code);
      if (code == TELNET_EOVERFLOW || (ev->error.msg && std::strstr(ev->error.msg, "subnegotiation buffer size limit")))
        line.skippingSubneg = true;
      break;
    }
    case TELNET_EV_IAC:
      if (ev->iac.cmd == TelnetSe) line.skippingSubneg = false;
      if (ev->iac.cmd == TelnetAyt) AnswerAreYouThere(line);
      break;
    case TELNET_EV_COMPRESS:
      // A compressed stream was never offered: what follows cannot be
      // taken as keys.
      if (ev->compress.state) line.protocolBroken = true;
      break;
    case TELNET_EV_ERROR: line.protocolBroken = true; break;
    default: break;
  }
}

}  // namespace

void TelnetStart(FossilLine& line) {
  TelnetStop(line);
  line.codec = telnet_init(kOptions, OnEvent, 0, &line);
  line.telnet = line.codec != nullptr;
  line.negotiated = false;
  line.lastWasCr = false;
  line.skippingSubneg = false;
  line.protocolBroken = false;
}

void TelnetStop(FossilLine& line) {
  if (line.codec) telnet_free(line.codec);
  line.codec = nullptr;
  line.telnet = false;
}

void TelnetOffer(FossilLine& line) {
  telnet_negotiate(line.codec, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(line.codec, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(line.codec, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(line.codec, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(line.codec, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(line.codec, TELNET_DO, TELNET_TELOPT_NAWS);
}

void TelnetAskTerminalType(FossilLine& line) {
  if (line.ttype == FossilLine::TtypeOffered) {
    line.ttype = FossilLine::TtypeAgreed;
    telnet_ttype_send(line.codec);
    return;
  }
  line.ttype = FossilLine::TtypeAsked;
  telnet_negotiate(line.codec, TELNET_DO, TELNET_TELOPT_TTYPE);
}

// A data byte other than IAC goes out as it is; the codec is asked only
// for the IAC, which it doubles (it is called per byte, and a display is
// millions of bytes).
namespace {
void SendData(FossilLine& line, uint8_t ch) {
  const char c = char(ch);
  if (ch == TelnetIac) {
    telnet_send(line.codec, &c, 1);
    return;
  }
  line.crNulLast = false;
  line.tx.push_back(c);
}
}  // namespace

// Without binary transfer the caller's client reads the network virtual
// terminal: CR LF is a new line, CR NUL a carriage return alone. A CR goes
// out with its NUL at once, which a LF right behind it replaces.
void TelnetSend(FossilLine& line, uint8_t ch) {
  if (!line.binaryOut && ch == '\n' && line.crNulLast && !line.tx.empty() && line.tx.back() == '\0') {
    line.tx.back() = '\n';
    line.crNulLast = false;
    return;
  }
  SendData(line, ch);
  if (!line.binaryOut && ch == '\r') {
    SendData(line, 0);
    line.crNulLast = true;
  }
}

// Once a second at most: a caller sending AYT without end gets no more
// answers than he can read.
void AnswerAreYouThere(FossilLine& line) {
  uint64_t now = MonotonicMs();
  if (line.aytAnsweredMs && now - line.aytAnsweredMs < 1000) return;
  line.aytAnsweredMs = now;
  for (const char* p = "\r\n[Yes]\r\n"; *p; ++p) TelnetSend(line, uint8_t(*p));
}

void TelnetReceived(FossilLine& line, const char* bytes, std::size_t n) { telnet_recv(line.codec, bytes, n); }

}  // namespace platform
