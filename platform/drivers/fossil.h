// The FOSSIL serial driver (interrupt 14h) of the virtual PC. Its one port
// (0, COM1) is served by a line of the host:
//   - a TCP socket handed over already connected by BBS software,
//   - a listening TCP socket on a loopback address that takes one caller,
//   - a serial device (a tty),
//   - standard input and output (a terminal or pipes).
// On TCP the line speaks telnet: the driver offers to echo, to suppress
// go-ahead and binary transfer, doubles 0xFF on the way out and removes
// every protocol byte on the way in; CR NUL and CR LF arrive as one CR.
// Until the caller agrees to binary transfer, a CR without LF goes out as
// CR NUL; "are you there" is answered with "[Yes]" on a line of its own.
// The carrier is the connection being open; lowering DTR closes it. A
// caller who stops reading cannot hang the door: a send that finds no
// room for FossilSendDeadlineMs counts as the carrier lost.
//
// Usage:
//   std::string error;
//   if (!platform::FossilUseSocket(fd, error)) ... error says why
//   platform::Int14_04_Init(0) == platform::FossilSignature
//   platform::Int14_01_Transmit(0, 'A');
//   if (platform::Int14_03_Status(0) & platform::FossilDataReady) ch = platform::Int14_02_Receive(0);
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// Status word (AX of functions 01h, 03h and 06h).
constexpr uint16_t FossilDataReady = 0x0100;    // AH bit 0: a received character waits
constexpr uint16_t FossilOutputEmpty = 0x4000;  // AH bit 6: nothing left to send
constexpr uint16_t FossilCarrier = 0x0080;      // AL bit 7: carrier detect
// AX of function 04h when a driver serves the port.
constexpr uint16_t FossilSignature = 0x1954;

// ---- The line behind port 0 ------------------------------------------
// Each replaces the line attached before. false and a one-line reason in
// error when the line cannot be used.

// An open, connected stream socket (the handle number BBS software passes
// on; it was inherited). A handle that is no connected TCP socket is refused.
bool FossilUseSocket(int fd, std::string& error);
// Listens on address:port, which must be a loopback address (127.0.0.0/8
// or ::1); port 0 takes a free one. boundPort receives the port listened on.
bool FossilListen(const std::string& address, uint16_t port, uint16_t& boundPort, std::string& error);
// A serial device: raw mode, DCD as carrier, DTR through the modem lines.
bool FossilUseSerial(const std::string& device, std::string& error);
// The caller on standard input and output, without telnet (a pseudo-
// terminal a BBS bridges, ssh with a forced command): a terminal is put
// in raw mode until the line is let go of or the program ends; the
// carrier is the line open (the end of the input, or output that can no
// longer be written, loses it).
bool FossilUseStdio(std::string& error);
// Closes whatever line is attached; port 0 then has no driver.
void FossilDetach();

// A listening line: waits up to timeoutMs (negative: without end) for its
// caller and takes it; true once a caller is connected. Other lines are
// connected from the start.
bool FossilWaitForCaller(int timeoutMs);
// The host descriptor of the connection, -1 when there is none (tests).
int FossilDescriptor();
// Bytes the driver holds for the caller, telnet answers included (the
// host's socket buffer not counted); stays below FossilOutputBound.
std::size_t FossilOutputQueued();
constexpr std::size_t FossilOutputBound = 1u << 20;

// What a caller's input may cost, whatever the program does with it: the
// driver takes at most FossilIntakeRate bytes a second from the host,
// after a first FossilIntakeBurst; the rest waits there, where TCP holds
// the caller back. Typing, pasting a line and the telnet talk of a call
// stay far below it.
constexpr uint32_t FossilIntakeRate = 8192;
constexpr uint32_t FossilIntakeBurst = 65536;
// Another pace for the line attached now (tests); 0 for either: the default.
void SetFossilIntake(uint32_t bytesPerSecond, uint32_t burst);

// How long a send may wait for room before the carrier counts as lost.
constexpr int DefaultFossilSendDeadlineMs = 30000;
void SetFossilSendDeadline(int ms);

// ---- Interrupt 14h, DX = port ------------------------------------------
// A port without a line answers every call with status 0 (no carrier) and
// function 04h with 0 instead of the signature.

// 01h: send a character, waiting for room. Returns the status.
uint16_t Int14_01_Transmit(uint16_t port, uint8_t ch);
// 02h: take a received character, waiting for one while the carrier is
// present; 0 when the carrier is lost.
uint8_t Int14_02_Receive(uint16_t port);
// 03h: the status word. Also moves waiting output on and looks for input,
// except for the first call after a transmit: within a run of output the
// driver answers from what it knows, so the run goes out in pieces rather
// than byte by byte.
uint16_t Int14_03_Status(uint16_t port);
// 04h: start using the port (for a listening line, waits for its caller).
// The first start of a telnet line sends the option offers.
uint16_t Int14_04_Init(uint16_t port);
// 05h: stop using the port; waiting output is sent first (within the send
// deadline). The connection stays for a later 04h.
void Int14_05_Deinit(uint16_t port);
// 06h: raise (1) or lower (0) DTR. Lowering it hangs up.
void Int14_06_Dtr(uint16_t port, uint8_t raise);
// 09h: drop the output that has not been sent yet.
void Int14_09_PurgeOutput(uint16_t port);

}  // namespace platform
