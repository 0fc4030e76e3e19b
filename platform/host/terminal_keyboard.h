// Keys from the host: reads the keyboard's terminal, decodes the bytes and
// fills the BIOS keyboard buffer.
#pragma once
#include <string>

namespace platform::host {

// fd < 0: there is no keyboard. utf8: how bytes >= 80h are read (see
// InputDecoder).
void OpenKeyboard(int fd, bool utf8);

// A wait for a key that can never be answered (no keyboard, or a terminal
// that cannot show the screen) ends the program with this one-line
// message and exit code 1, unless a wait descriptor of the caller's is
// there to wake it. Empty: waits are served.
void RefuseKeyWaits(const std::string& message);

// Ends the program as a refused wait does (above), if waits are refused and
// no wait descriptor could end one.
void EndIfKeyWaitsRefused();

// While hold() is true (the screen cannot be shown: nobody should answer
// what they cannot see), keys typed are refused with the bell, and Ctrl-C
// ends the program as SIGINT does; keys typed before wait for the screen.
void SetKeyHold(bool (*hold)());

// Moves keys into the BIOS buffer, waiting at most timeoutMs (negative:
// until a key comes) or until a wait descriptor (presenter.h) is ready.
// onWake runs whenever WakeKeyboardWait was called meanwhile (a resized or
// continued terminal). True if a key was put into the buffer. A closed
// terminal ends the program as a hang-up does.
bool PumpKeys(int timeoutMs, void (*onWake)());

// Interrupts a waiting PumpKeys; safe in a signal handler.
void WakeKeyboardWait();

// After a child program: whatever was half-read belongs to nobody now.
void ForgetPartialInput();

// The decoder's pause for a lone Esc: ESCDELAY (milliseconds) from the
// environment as curses reads it, else the usual pause.
int EscPauseFromEnvironment();

}  // namespace platform::host
