// Keys from the host: reads a file descriptor (the terminal, or whatever
// standard input is), decodes the bytes and fills the BIOS keyboard buffer.
#pragma once

namespace platform::host {

// fd < 0: there is no keyboard; waits then only sleep. utf8: how bytes
// >= 80h are read (see InputDecoder).
void OpenKeyboard(int fd, bool utf8);

// Moves keys into the BIOS buffer, waiting at most timeoutMs (negative:
// until a key comes). onWake runs whenever WakeKeyboardWait was called
// meanwhile (a resized terminal). True if a key was put into the buffer.
bool PumpKeys(int timeoutMs, void (*onWake)());

// Interrupts a waiting PumpKeys; safe in a signal handler.
void WakeKeyboardWait();

// After a child program: whatever was half-read belongs to nobody now.
void ForgetPartialInput();

}  // namespace platform::host
