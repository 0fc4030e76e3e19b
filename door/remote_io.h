// The remote half of the door's base: the FOSSIL port, sending to the
// caller, the merged key poll of keyboard and caller, the periodic checks
// (carrier, time limit, inactivity, status-line clock), the caller's
// cursor, the stop keys and the remote steps of the exit.
//
// All of it acts only while RemoteMode is on; door_core's primitives call
// the remote forms here then.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

// ---- FOSSIL (interrupt 14h with ComPort; nothing when ComPort is none
// ---- or the library is not in remote mode) -----------------------------
// Ends the program (exit code 0) after "Unable to initialize fossil
// driver!!" when no driver answers on the port.
void FossilInit();
void FossilDeinit();
uint16_t FossilStatus();
uint8_t FossilReadChar();
bool RemoteCharWaiting();  // false while RemoteMuted
bool CarrierPresent();
// Waits while the carrier is there and output waits to be sent.
void WaitOutputDrained();
void PurgeOutput();
void SetDtr(bool on);  // off hangs up

// To the caller: nothing while RemoteMuted; OutputTap sees each character;
// sent only with carrier, a port and no LocalLogon.
void SendChar(char ch);
void SendString(std::string_view s);

// Tick accounting, carrier, minutes of the time limit (MinuteHook; the
// end at 0), the status-line clock.
void PeriodicCheck();
// n minutes more (or fewer) one at a time, with a PeriodicCheck after each;
// the program ends when the time left reaches 0.
void AdjustTime(int minutes);

void SetStopKeys(std::string_view keys);
// True at once when StopKeys begins with 0; with no stop keys, whether a
// key waits. Otherwise a waiting stop key stays for the next read and
// gives true; any other waiting key is dropped.
bool StopKeyPressed();
// Waits for a stop key and takes it; the caller's unsent output is dropped.
char WaitStopKey();

// The remote forms of the console primitives.
bool RemoteKeyPressed();
char RemoteReadKey();
void RemoteGotoXY(int x, int y);

// The caller's screen as the "more" prompt counts it: the rows of his
// window where his terminal tells them (at once when they change), else
// the drop file's screen length; the columns of a window narrower than 80,
// else 80.
int CallerRows();
int CallerColumns();

// The shortest ANSI sequence that moves the cursor from (fromX, fromY) to
// (x, y) (screen columns and rows from 1); on equal length the earlier of
// CUP, CUP without column, CUP without row, home, up/down, left/right.
std::string ShortestAnsiMove(int fromX, int fromY, int x, int y);

// The first steps of DoorExit in remote mode (status line, error in the
// log, output drained, port, language file, drop file, the screen output
// back, activity file).
void RemoteExitSteps();

// Milliseconds the merged key poll waits for the rest of a caller's Esc
// sequence, in steps of 10.
constexpr int EscWaitSteps = 10;

}  // namespace door
