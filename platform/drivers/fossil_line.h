// Inside the FOSSIL driver: the state of the line behind port 0, shared by
// the driver (fossil.cpp), the opening of lines (fossil_lines.cpp) and the
// telnet codec (fossil_telnet.cpp). Not for use outside platform/.
#pragma once
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/drivers/caller_profile.h"
#include "platform/drivers/fossil.h"
#include "platform/keys/terminal_input.h"

struct telnet_t;

namespace platform {

struct FossilLine {
  enum Kind : uint8_t { None, Tcp, Listener, Serial, Stdio } kind = None;
  int fd = -1;             // the connection (or device); -1 when there is none
  int outFd = -1;          // where output goes when not to fd (standard output)
  int listenFd = -1;       // a listening line until its caller has come
  bool connected = false;  // carrier
  bool active = false;     // between functions 04h and 05h
  bool telnet = false;
  bool negotiated = false;  // the telnet offers have gone out
  telnet_t* codec = nullptr;
  bool lastWasCr = false;        // a LF or NUL after it is part of the Enter
  bool skippingSubneg = false;   // the rest of an overlong subnegotiation
  bool protocolBroken = false;   // the caller's stream cannot be read on
  std::deque<uint8_t> rx;        // received, protocol bytes removed
  std::string tx;                // to send, already encoded
  bool watched = false;          // the presenters' waits wake on its input
  bool sentSinceStatus = false;  // a transmit came since the last status call
  uint64_t lastProgressMs = 0;
  int lastQueued = 0;
  // The caller's telnet client agreed that the door sends 8 bits; until
  // then (and after a refusal) a CR without LF goes out as CR NUL.
  bool binaryOut = false;
  bool crNulLast = false;      // tx ends in the NUL of a CR NUL just sent
  uint64_t aytAnsweredMs = 0;  // the last answer to "are you there"
  // The caller's bytes taken from the host: at most FossilIntakeRate a
  // second after a burst (thousandths of a byte, refilled on the clock).
  uint32_t intakeRate = FossilIntakeRate, intakeBurst = FossilIntakeBurst;
  uint64_t intakeMilli = uint64_t(FossilIntakeBurst) * 1000;
  uint64_t intakeRefilledMs = 0;
  // When a read last found nothing more in the host: a pause in the
  // caller's keys counts only up to there.
  uint64_t drainedAtMs = 0;
  // Refusals of an option (WONT, DONT) sent and not taken back since: a
  // request repeated changes nothing and gets no answer.
  std::bitset<512> refused;

  // The caller's terminal (caller_profile.cpp).
  CallerCharset charset = CallerCharset::Detect;
  CallerEmulation emulation = CallerEmulation::Ansi;
  bool profiled = false;  // found for this call
  CallerProfile profile;
  bool finding = false;  // being found: the caller's input is held
  std::string held;
  // The terminal type: offered by the caller unasked, asked for, agreed
  // (its name asked for), answered or refused.
  enum TtypeState : uint8_t { TtypeNone, TtypeOffered, TtypeAsked, TtypeAgreed, TtypeAnswered } ttype = TtypeNone;
  InputDecoder keys;
  // A caller whose keys are not decoded: the start of a cursor position
  // report, held until it is whole (and dropped) or shows it is none.
  std::string report;
  uint64_t reportByteMs = 0;
  enum OutState : uint8_t { OutText, OutEsc, OutCsi, OutAvatar, OutArguments } out = OutText;
  uint8_t csiLength = 0;
  // The arguments of an AVATAR command still to come: bytes passed as
  // they are, then glyphs, then bytes again; a pattern's first byte
  // counts its glyphs.
  uint8_t argsBefore = 0, argGlyphs = 0, argsAfter = 0;
  bool argCountsGlyphs = false;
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

// Whether the driver takes more of the caller's bytes now: room in its
// buffers, and what the intake allows.
bool RoomForInput(const FossilLine& line);
// Milliseconds until the intake allows a byte again (0: now).
int IntakeWaitMs(const FossilLine& line);
// Moves waiting output on and takes what has arrived (function 03h does).
void PumpFossilLine(FossilLine& line);
// Appends a byte for the caller as it goes on the wire (telnet encoded).
void SendRawByte(FossilLine& line, uint8_t ch);

// The caller's terminal (caller_profile.cpp).
void ResetCallerProfile(FossilLine& line);
// At the first start of a call: the profile, forced or found out.
void FindCallerProfile(FossilLine& line);
// The caller's data bytes (telnet already removed) into rx, translated.
void CallerInput(FossilLine& line, const char* bytes, std::size_t n);
// A pending Esc of the caller's keys, once its pause has passed.
void ExpireCallerInput(FossilLine& line);
// A character of the program for the caller, translated, onto tx.
void CallerOutput(FossilLine& line, uint8_t ch);
void CallerTerminalType(FossilLine& line, const char* name);
void CallerWindow(FossilLine& line, uint16_t columns, uint16_t rows);

// The telnet side of a TCP line.
void TelnetStart(FossilLine& line);
void TelnetStop(FossilLine& line);
void TelnetOffer(FossilLine& line);
void TelnetSend(FossilLine& line, uint8_t ch);
void TelnetAskTerminalType(FossilLine& line);
void TelnetReceived(FossilLine& line, const char* bytes, std::size_t n);
// Visible evidence that the door is there, for a caller's AYT.
void AnswerAreYouThere(FossilLine& line);

}  // namespace platform
