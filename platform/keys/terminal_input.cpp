#include "platform/keys/terminal_input.h"

#include <array>
#include <cstdlib>
#include <optional>

#include "platform/codepage.h"
#include "platform/keys/terminal_keys.h"

namespace platform {

namespace {

constexpr uint8_t Esc = 27;

void Clear(InputDecoder& d) {
  d.pendingLength = 0;
  d.overlong = false;
}

void Push(InputDecoder& d, uint8_t b) {
  if (d.pendingLength < sizeof d.pending) d.pending[d.pendingLength++] = b;
  else d.overlong = true;
}

void Deliver(std::vector<KeyEvent>& out, std::optional<KeyEvent> key) {
  if (key) out.push_back(*key);
}

// Numeric parameters of a sequence body ("1;5"); nullopt for anything else
// (private markers, sub-parameters, intermediates), which no key uses.
struct Params {
  int count = 0;
  std::array<int, 4> value{};  // -1 = left out
};

std::optional<Params> ParseParams(const uint8_t* body, std::size_t n) {
  Params p;
  if (n == 0) return p;
  p.count = 1;
  p.value.fill(-1);
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t c = body[i];
    if (c == ';') {
      if (p.count == int(p.value.size())) return std::nullopt;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& v = p.value[p.count - 1];
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
      if (v > 9999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
std::optional<int> Modifiers(const Params& p, int index) {
  if (p.count <= index || p.value[index] < 0) return 0;
  if (p.value[index] < 1) return std::nullopt;
  return p.value[index] - 1;
}

// F11 and F12 only for a caller: the keyboard read of the programs has no
// code for them.
std::optional<NamedKey> TildeKey(int code, bool caller) {
  switch (code) {
    case 1:
    case 7: return NamedKey::Home;
    case 2: return NamedKey::Ins;
    case 3: return NamedKey::Del;
    case 4:
    case 8: return NamedKey::End;
    case 5: return NamedKey::PgUp;
    case 6: return NamedKey::PgDn;
    // clang-format off
    case 11: case 12: case 13: case 14: case 15:
      return NamedKey(int(NamedKey::F1) + code - 11);
    case 17: case 18: case 19: case 20: case 21:
      return NamedKey(int(NamedKey::F6) + code - 17);
    case 23: case 24:
      if (caller) return NamedKey(int(NamedKey::F11) + code - 23);
      // clang-format on
      return std::nullopt;
    default: return std::nullopt;
  }
}

std::optional<NamedKey> LetterKey(uint8_t final) {
  switch (final) {
    case 'A': return NamedKey::Up;
    case 'B': return NamedKey::Down;
    case 'C': return NamedKey::Right;
    case 'D': return NamedKey::Left;
    case 'H': return NamedKey::Home;
    case 'F': return NamedKey::End;
    case 'P': return NamedKey::F1;
    case 'Q': return NamedKey::F2;
    case 'R': return NamedKey::F3;
    case 'S': return NamedKey::F4;
    default: return std::nullopt;
  }
}

// rxvt sends shifted (CSI) and control (SS3) cursor keys in lower case.
std::optional<NamedKey> RxvtArrow(uint8_t final) {
  if (final >= 'a' && final <= 'd') return LetterKey(uint8_t(final - 'a' + 'A'));
  return std::nullopt;
}

// A caller's named keys come as the plain key (his terminal's modifiers
// mean nothing to a BBS program), except Ctrl with Left and Right: the
// word moves of the line input.
int KeptModifiers(NamedKey key, int mods, bool caller) {
  if (!caller) return mods;
  return (key == NamedKey::Left || key == NamedKey::Right) && (mods & ModCtrl) ? ModCtrl : 0;
}

// A character key with modifiers, as modifyOtherKeys (CSI 27 ; m ; code ~)
// and CSI u (CSI code ; m u) report it.
std::optional<KeyEvent> ModifiedCharacter(int code, int mods) {
  if (code < 0) return std::nullopt;
  if (mods & ModAlt) {
    if (mods & ModCtrl) return std::nullopt;  // Ctrl-Alt-letter has no BIOS code
    return code < 0x80 ? AltKey(uint8_t(code)) : std::nullopt;
  }
  if (mods & ModCtrl) {
    if (code >= 'a' && code <= 'z') return ByteKey(uint8_t(code - 'a' + 1));
    if (code >= 'A' && code <= 'Z') return ByteKey(uint8_t(code - 'A' + 1));
    return std::nullopt;
  }
  if (code == 9 && (mods & ModShift)) return ShiftTabKey();
  if (code == 27) return EscKey();
  if (code < 0x80) return ByteKey(uint8_t(code));
  return UnicodeKey(char32_t(code));
}

std::optional<KeyEvent> Csi(const uint8_t* body, std::size_t n, uint8_t final, int extraMods, bool caller) {
  std::optional<Params> p = ParseParams(body, n);
  if (!p) return std::nullopt;
  if (final == 'u') {
    if (p->count < 1 || p->count > 2 || p->value[0] < 0) return std::nullopt;
    std::optional<int> m = Modifiers(*p, 1);
    if (!m) return std::nullopt;
    return ModifiedCharacter(p->value[0], *m | extraMods);
  }
  if (final == '~' && p->count == 3 && p->value[0] == 27) {
    std::optional<int> m = Modifiers(*p, 1);
    if (!m || p->value[2] < 0) return std::nullopt;
    return ModifiedCharacter(p->value[2], *m | extraMods);
  }
  auto mods = [&](int index) -> std::optional<int> {
    std::optional<int> m = Modifiers(*p, index);
    if (m) *m |= extraMods;
    return m;
  };
  auto named = [caller](std::optional<NamedKey> key, std::optional<int> m) -> std::optional<KeyEvent> {
    if (!key || !m) return std::nullopt;
    return NamedKeyCode(*key, KeptModifiers(*key, *m, caller));
  };
  if (final == 'Z') return p->count == 0 && extraMods == 0 ? std::optional(ShiftTabKey()) : std::nullopt;
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    if (p->count == 0 || p->count > 2 || p->value[0] < 0) return std::nullopt;
    std::optional<int> m = mods(1);
    if (m && final != '~') {
      if (p->count > 1) return std::nullopt;
      *m |= final == '^' ? ModCtrl : final == '$' ? ModShift : ModCtrl | ModShift;
    }
    return named(TildeKey(p->value[0], caller), m);
  }
  // A cursor position report (ESC [ row ; column R), the answer to a
  // question about the cursor however late it comes; from row 1 it would
  // read as a modified F3.
  if (caller && final == 'R' && p->count == 2) return std::nullopt;
  if (std::optional<NamedKey> key = LetterKey(final)) {
    // No parameters, or 1 followed by the modifier.
    if (p->count > 2 || (p->count >= 1 && p->value[0] != 1 && p->value[0] != -1)) return std::nullopt;
    return named(key, mods(1));
  }
  if (p->count == 0) return named(RxvtArrow(final), ModShift | extraMods);
  return std::nullopt;
}

std::optional<KeyEvent> Ss3(const uint8_t* body, std::size_t n, uint8_t final, int extraMods, bool caller) {
  // Old xterms put the modifier right after the O: ESC O 5 D.
  int mods = extraMods;
  if (n > 0) {
    std::optional<Params> p = ParseParams(body, n);
    if (!p || p->count != 1) return std::nullopt;
    std::optional<int> m = Modifiers(*p, 0);
    if (!m) return std::nullopt;
    mods |= *m;
  }
  if (std::optional<NamedKey> key = LetterKey(final)) return NamedKeyCode(*key, KeptModifiers(*key, mods, caller));
  if (std::optional<NamedKey> key = RxvtArrow(final))
    return NamedKeyCode(*key, KeptModifiers(*key, mods | ModCtrl, caller));
  if (mods == 0) return KeypadKey(final);
  return std::nullopt;
}

void Ground(InputDecoder& d, uint8_t b, std::vector<KeyEvent>& out);

// The sequence is broken by byte b: drop it; an Esc starts the next one.
void Abandon(InputDecoder& d, uint8_t b, std::vector<KeyEvent>& out) {
  Clear(d);
  if (b == Esc) Ground(d, b, out);
}

void EscapeByte(InputDecoder& d, uint8_t b, std::vector<KeyEvent>& out) {
  // ESC ESC [ ... is Alt with a key sequence (rxvt and others).
  std::size_t start = d.pendingLength >= 2 && d.pending[1] == Esc ? 1 : 0;
  std::size_t introAt = start + 1;
  if (d.pendingLength == introAt) {  // only ESC (or ESC ESC) so far
    if (b == '[' || b == 'O') {
      Push(d, b);
      return;
    }
    if (start == 0 && b == Esc) {
      Push(d, b);
      return;
    }
    if (start == 1) {  // Esc, then something that is no key sequence
      out.push_back(EscKey());
      Clear(d);
      Push(d, Esc);
      EscapeByte(d, b, out);
      return;
    }
    Clear(d);
    if (b >= 0x20 && b < 0x7F) Deliver(out, AltKey(b));
    return;
  }
  uint8_t intro = d.pending[introAt];
  const uint8_t* body = d.pending + introAt + 1;
  std::size_t bodyLength = d.pendingLength - introAt - 1;
  int extraMods = start == 1 ? ModAlt : 0;

  if (intro == '[' && bodyLength == 1 && body[0] == '[') {
    // The linux console: ESC [ [ A .. E are F1 .. F5.
    Clear(d);
    if (b >= 'A' && b <= 'E') Deliver(out, NamedKeyCode(NamedKey(int(NamedKey::F1) + b - 'A'), extraMods));
    else Abandon(d, b, out);
    return;
  }
  if (intro == '[') {
    if (b == '[' && bodyLength == 0 && !d.overlong) {
      Push(d, b);
      return;
    }
    if ((b >= 0x20 && b <= 0x3F) && b != '$') {
      Push(d, b);
      return;
    }
    if ((b >= 0x40 && b <= 0x7E) || b == '$') {
      bool broken = d.overlong;
      Clear(d);
      if (!broken) Deliver(out, Csi(body, bodyLength, b, extraMods, d.caller));
      return;
    }
    Abandon(d, b, out);
    return;
  }
  // SS3: ESC O [digits] final
  if (b >= '0' && b <= '9') {
    Push(d, b);
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    bool broken = d.overlong;
    Clear(d);
    if (!broken) Deliver(out, Ss3(body, bodyLength, b, extraMods, d.caller));
    return;
  }
  if (b == Esc && bodyLength == 0) {
    // ESC O alone is Alt-O (Alt with a capital O), then a new sequence.
    if (start == 1) out.push_back(EscKey());
    Clear(d);
    Deliver(out, AltKey('O'));
    Ground(d, b, out);
    return;
  }
  Abandon(d, b, out);
}

void Utf8Byte(InputDecoder& d, uint8_t b, std::vector<KeyEvent>& out) {
  if ((b & 0xC0) != 0x80) {  // the character broke off: drop it
    Clear(d);
    Ground(d, b, out);
    return;
  }
  Push(d, b);
  if (int(d.pendingLength) < Utf8SequenceLength(d.pending[0])) return;
  std::size_t i = 0;
  long u = DecodeUtf8(reinterpret_cast<const char*>(d.pending), d.pendingLength, i);
  Clear(d);
  if (u >= 0) Deliver(out, UnicodeKey(char32_t(u)));
}

void Ground(InputDecoder& d, uint8_t b, std::vector<KeyEvent>& out) {
  if (b == Esc) {
    Push(d, b);
  } else if (b < 0x80) {
    Deliver(out, ByteKey(b));
  } else if (!d.utf8 && d.caller) {
    out.push_back(KeyEvent{b, 0});
  } else if (!d.utf8) {
    uint8_t c = b & 0x7F;
    if (c >= 0x20 && c < 0x7F) Deliver(out, AltKey(c));
  } else if (Utf8SequenceLength(b) > 1) {
    Push(d, b);
  }
  // else: a byte that cannot start a UTF-8 character, dropped
}

}  // namespace

int EscPauseFrom(const char* escDelay) {
  if (!escDelay || !*escDelay) return EscPauseMs;
  char* end = nullptr;
  long ms = std::strtol(escDelay, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000 || escDelay[0] == '-' || escDelay[0] == '+' || escDelay[0] == ' ')
    return EscPauseMs;
  return int(ms);
}

void ResetDecoder(InputDecoder& d, bool utf8, int escPauseMs) {
  d = InputDecoder{};
  d.utf8 = utf8;
  d.escPauseMs = escPauseMs;
}

void FeedInput(InputDecoder& d, std::string_view bytes, uint64_t nowMs, std::vector<KeyEvent>& out) {
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    if (d.pendingLength == 0) Ground(d, b, out);
    else if (d.pending[0] == Esc) EscapeByte(d, b, out);
    else Utf8Byte(d, b, out);
  }
  if (!bytes.empty()) d.lastByteMs = nowMs;
}

void ExpireInput(InputDecoder& d, uint64_t nowMs, std::vector<KeyEvent>& out) {
  if (InputDeadlineMs(d, nowMs) != 0) return;
  bool escapes = d.pending[0] == Esc;
  std::size_t start = escapes && d.pendingLength >= 2 && d.pending[1] == Esc ? 1 : 0;
  if (start == 1) out.push_back(EscKey());
  std::size_t rest = d.pendingLength - start;
  if (escapes && rest == 1) out.push_back(EscKey());
  else if (escapes && rest == 2 && d.pending[start + 1] == 'O') Deliver(out, AltKey('O'));
  // anything else unfinished is dropped
  Clear(d);
}

int InputDeadlineMs(const InputDecoder& d, uint64_t nowMs) {
  // A started UTF-8 character waits for its next byte however late it
  // comes (a slow link splits it): that byte completes it or shows it
  // never will be, and it holds at most four bytes.
  if (d.pendingLength == 0 || d.pending[0] != Esc) return -1;
  uint64_t due = d.lastByteMs + uint64_t(d.escPauseMs);
  return nowMs >= due ? 0 : int(due - nowMs);
}

}  // namespace platform
