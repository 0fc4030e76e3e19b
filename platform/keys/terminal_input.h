// Terminal input to BIOS keys: the bytes a terminal sends (UTF-8 text,
// control codes, xterm/vt220/rxvt/linux-console escape sequences, the Alt
// forms of xterm's modifyOtherKeys and of CSI u) decoded
// into (character, scan code) pairs. Pure: no I/O, the caller passes the
// time at which the bytes were read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys/key_event.h"

namespace platform {

// A lone Esc is told from the start of a sequence by this pause, unless
// the user sets another (ESCDELAY).
constexpr int EscPauseMs = 50;

// The pause an ESCDELAY value asks for (milliseconds, as curses programs
// read it); EscPauseMs when it is missing or no number from 0 to 10000.
int EscPauseFrom(const char* escDelay);

struct InputDecoder {
  bool utf8 = true;  // false: bytes >= 80h are 8-bit meta (Alt) keys
  // The keys of a caller on the serial line: a named key with modifiers
  // comes as the plain key (Ctrl-Left and Ctrl-Right excepted), F11 and F12
  // with the enhanced keyboard's codes, a cursor position report is no key,
  // and with utf8 off bytes from 80h on are code page 437 characters.
  bool caller = false;
  int escPauseMs = EscPauseMs;
  // The escape sequence or UTF-8 character read so far.
  uint8_t pending[32] = {};
  std::size_t pendingLength = 0;
  bool overlong = false;  // the sequence outgrew the buffer: drop it at its end
  uint64_t lastByteMs = 0;
};

void ResetDecoder(InputDecoder& d, bool utf8, int escPauseMs = EscPauseMs);

// Decodes bytes that were read at nowMs, appending what they complete.
// An unfinished sequence stays pending for the next call.
void FeedInput(InputDecoder& d, std::string_view bytes, uint64_t nowMs, std::vector<KeyEvent>& out);

// Call when no more bytes are waiting: once the pause has passed since the
// last byte, a pending lone Esc (or Esc and O, which is Alt-O) is delivered
// and an unfinished escape sequence is dropped. An unfinished UTF-8
// character has no pause: it waits for the byte that decides it.
void ExpireInput(InputDecoder& d, uint64_t nowMs, std::vector<KeyEvent>& out);

// Milliseconds until ExpireInput has something to do, -1 when nothing
// (or only the start of a UTF-8 character) is pending.
int InputDeadlineMs(const InputDecoder& d, uint64_t nowMs);

}  // namespace platform
