// The telnet protocol of a TCP line, through libtelnet.
#include <cstddef>
#include <cstring>
// libtelnet.h needs size_t declared before it.
#include <libtelnet.h>

#include "platform/drivers/fossil_line.h"

namespace platform {

namespace {

constexpr unsigned char TelnetSe = 240;  // end of a subnegotiation

// What the door agrees to: it echoes and suppresses go-ahead itself,
// transfers 8 bits both ways, and lets the caller suppress go-ahead.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

// Data bytes from the caller. A CR ends the line; the LF or NUL that
// telnet clients send behind it belongs to the same Enter, also when it
// comes in the next packet.
void Received(FossilLine& line, const char* bytes, std::size_t n) {
  if (line.protocolBroken) return;
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = uint8_t(bytes[i]);
    if (line.lastWasCr && (b == 0 || b == '\n')) {
      line.lastWasCr = false;
      continue;
    }
    line.lastWasCr = b == '\r';
    line.rx.push_back(b);
  }
}

void OnEvent(telnet_t*, telnet_event_t* ev, void* user) {
  FossilLine& line = *static_cast<FossilLine*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA:
      if (!line.skippingSubneg) Received(line, ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_SEND:
      line.tx.append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WARNING: {
      // libtelnet gives up an overlong subnegotiation and hands its rest
      // out as data; none of it is the caller's typing. This version says
      // so only in its message.
      // The error code is read as a number: this version fills it with
      // values its own enumeration does not have.
      int code;
      std::memcpy(&code, &ev->error.errcode, sizeof code);
      if (code == TELNET_EOVERFLOW ||
          (ev->error.msg && std::strstr(ev->error.msg, "subnegotiation buffer size limit")))
        line.skippingSubneg = true;
      break;
    }
    case TELNET_EV_IAC:
      if (ev->iac.cmd == TelnetSe) line.skippingSubneg = false;
      break;
    case TELNET_EV_COMPRESS:
      // A compressed stream was never offered: what follows cannot be
      // taken as keys.
      if (ev->compress.state) line.protocolBroken = true;
      break;
    case TELNET_EV_ERROR:
      line.protocolBroken = true;
      break;
    default:
      break;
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
}

void TelnetSend(FossilLine& line, uint8_t ch) {
  const char c = char(ch);
  telnet_send(line.codec, &c, 1);
}

void TelnetReceived(FossilLine& line, const char* bytes, std::size_t n) { telnet_recv(line.codec, bytes, n); }

}  // namespace platform
