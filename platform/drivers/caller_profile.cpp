#include "platform/drivers/caller_profile.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/codepage.h"
#include "platform/drivers/fossil_line.h"
#include "platform/hardware/clock.h"

namespace platform {

namespace {

constexpr uint8_t Esc = 27, AvatarCommand = 22, AvatarRepeat = 25, Bell = 7;
// A CSI longer than this is no sequence the caller's terminal waits for.
constexpr uint8_t LongestCsi = 64;

// The probe: back to the first column, a character that is two bytes in
// UTF-8 (and two glyphs in code page 437), then where is the cursor.
constexpr const char* Probe = "\r\xC3\xA4\x1b[6n";
// Wipes what the probe left: at most the two glyphs and, on a terminal
// without ANSI, the request itself.
constexpr const char* ProbeWipe = "\r      \r";

const CallerProfile noCaller;

void SendRaw(FossilLine& line, const char* text) {
  for (; *text; ++text) SendRawByte(line, uint8_t(*text));
}

// Finds the answer to the probe (ESC [ row ; column R) in what the caller
// sent, takes it out and gives its column; 0 when there is none yet.
int TakeProbeAnswer(std::string& held) {
  for (std::size_t at = held.find("\x1b["); at != std::string::npos; at = held.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    int numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (; i < held.size() && i - at < 16; ++i) {
      char c = held[i];
      if (c >= '0' && c <= '9') {
        numbers[which] = numbers[which] * 10 + (c - '0');
        digits = true;
      } else if (c == ';' && which == 0 && digits) {
        which = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i < held.size() && held[i] == 'R' && which == 1 && digits) {
      held.erase(at, i + 1 - at);
      return std::max(numbers[1], 1);
    }
  }
  return 0;
}

// The terminal type is settled once the caller answered it, refused it,
// or (no telnet client) never took up the question while his terminal
// answered the probe.
bool TerminalTypeSettled(const FossilLine& line) { return line.ttype != FossilLine::TtypeAgreed; }

void Apply(FossilLine& line, bool utf8, bool xtermKeys) {
  line.profile.utf8 = utf8;
  line.profile.xtermKeys = xtermKeys;
  ResetDecoder(line.keys, utf8);
  line.keys.caller = true;
}

void Deliver(FossilLine& line, const std::vector<KeyEvent>& keys) {
  for (const KeyEvent& k : keys) {
    if (k.bell) {
      // Refused as the line input refuses a character.
      CallerOutput(line, Bell);
    } else if (k.ch != 0) {
      line.rx.push_back(k.ch);
    } else if (k.scan != 0) {
      line.rx.push_back(0);
      line.rx.push_back(k.scan);
    }
  }
}

void SendGlyph(FossilLine& line, uint8_t ch) {
  std::string utf8;
  AppendUtf8(utf8, UnicodeFromCp437(ch));
  for (char c : utf8) SendRawByte(line, uint8_t(c));
}

void OutputText(FossilLine& line, uint8_t ch) {
  // The codes with a meaning of their own for the terminal pass; every
  // other one is a glyph. AVATAR's two only for an AVATAR caller: to
  // anybody else they are the glyphs ▬ and ↓.
  bool avatar = line.emulation == CallerEmulation::Avatar;
  bool control = ch == 0 || ch == Bell || ch == 8 || ch == 9 || ch == 10 || ch == 12 || ch == 13;
  if (ch == Esc) {
    line.out = FossilLine::OutEsc;
  } else if (avatar && ch == AvatarCommand) {
    line.out = FossilLine::OutAvatar;
  } else if (avatar && ch == AvatarRepeat) {
    // The character to repeat, then the count.
    line.out = FossilLine::OutArguments;
    line.argsBefore = 0;
    line.argGlyphs = 1;
    line.argsAfter = 1;
    line.argCountsGlyphs = false;
  } else if (!control && (ch < 0x20 || ch >= 0x7F)) {
    SendGlyph(line, ch);
    return;
  }
  SendRawByte(line, ch);
}

// The arguments of ^V and a command byte: bytes as they are, glyphs (the
// characters the command draws), bytes again.
void AvatarArguments(FossilLine& line, uint8_t command) {
  struct Arguments {
    uint8_t before, glyphs, after;
  } a{0, 0, 0};
  switch (command) {
    case 1: a = {1, 0, 0}; break;  // attribute
    case 8: a = {2, 0, 0}; break;  // row, column
    case 10:                       // scroll up, down: lines and the area
    case 11: a = {5, 0, 0}; break;
    case 12: a = {3, 0, 0}; break;  // clear an area: attribute, rows, columns
    case 13: a = {1, 1, 2}; break;  // fill an area: attribute, character, rows, columns
    case 25: a = {1, 0, 1}; break;  // repeat a pattern: its length, the pattern, the count
    default: break;                 // the rest take none
  }
  line.argsBefore = a.before;
  line.argGlyphs = a.glyphs;
  line.argsAfter = a.after;
  line.argCountsGlyphs = command == 25;
  line.out = a.before + a.glyphs + a.after ? FossilLine::OutArguments : FossilLine::OutText;
}

void AvatarArgument(FossilLine& line, uint8_t ch) {
  if (line.argsBefore) {
    --line.argsBefore;
    SendRawByte(line, ch);
    if (line.argCountsGlyphs && !line.argsBefore) line.argGlyphs = ch;
  } else if (line.argGlyphs) {
    --line.argGlyphs;
    SendGlyph(line, ch);
  } else {
    --line.argsAfter;
    SendRawByte(line, ch);
  }
  if (!line.argsBefore && !line.argGlyphs && !line.argsAfter) line.out = FossilLine::OutText;
}

// A caller whose bytes go to the program as they are: all of them but a
// terminal's report, held until it is whole and then dropped: a cursor
// position (ESC [ row ; column R), a status (ESC [ n n) or the device
// attributes some terminals give instead (ESC [ ? ... c); numbers of up to
// five digits.
enum class Report { Prefix, Whole, None };
Report ReportWith(const std::string& held, uint8_t b) {
  if (held.size() == 1) return b == '[' ? Report::Prefix : Report::None;
  if (held.size() == 2 && (b == '?' || b == '>')) return Report::Prefix;
  if (held.size() >= 24) return Report::None;
  bool marker = held.size() > 2 && (held[2] == '?' || held[2] == '>');
  std::size_t start = marker ? 3 : 2, last = held.find_last_of(';');
  bool semicolon = last != std::string::npos && last >= start;
  std::size_t digits = held.size() - (semicolon ? last + 1 : start);
  if (b >= '0' && b <= '9') return digits < 5 ? Report::Prefix : Report::None;
  if (b == ';') return digits ? Report::Prefix : Report::None;
  bool whole =
      digits && ((b == 'R' && !marker && semicolon) || (b == 'n' && !marker && !semicolon) || (b == 'c' && marker));
  return whole ? Report::Whole : Report::None;
}

void ReleaseReport(FossilLine& line) {
  line.rx.insert(line.rx.end(), line.report.begin(), line.report.end());
  line.report.clear();
}

void RawInput(FossilLine& line, const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = uint8_t(bytes[i]);
    if (!line.report.empty()) {
      Report r = ReportWith(line.report, b);
      if (r == Report::Prefix) {
        line.report += char(b);
        continue;
      }
      if (r == Report::Whole) {
        line.report.clear();
        continue;
      }
      ReleaseReport(line);
    }
    if (b == Esc) line.report = char(b);
    else line.rx.push_back(b);
  }
  if (!line.report.empty()) line.reportByteMs = MonotonicMs();
}

}  // namespace

void SetCallerCharset(CallerCharset charset) { TheFossilLine().charset = charset; }

void SetCallerEmulation(CallerEmulation emulation) { TheFossilLine().emulation = emulation; }

const CallerProfile& FossilCallerProfile() {
  const FossilLine& line = TheFossilLine();
  return line.kind == FossilLine::None ? noCaller : line.profile;
}

bool XtermLikeTerminalType(const std::string& terminalType) {
  std::string t;
  for (char c : terminalType) t += char(std::tolower(static_cast<unsigned char>(c)));
  static constexpr const char* kinds[] = {"xterm", "putty",  "linux", "vt1",     "vt2",     "vt3",    "vt4",
                                          "vt5",   "screen", "tmux",  "rxvt",    "konsole", "gnome",  "alacritty",
                                          "kitty", "foot",   "iterm", "wezterm", "mintty",  "cygwin", "st-"};
  for (const char* kind : kinds)
    if (t.starts_with(kind)) return true;
  return t == "st";
}

void ResetCallerProfile(FossilLine& line) {
  line.profiled = false;
  line.refused.reset();
  line.profile = CallerProfile();
  line.finding = false;
  line.held.clear();
  line.ttype = FossilLine::TtypeNone;
  ResetDecoder(line.keys, false);
  line.report.clear();
  line.out = FossilLine::OutText;
  line.csiLength = 0;
  line.argsBefore = line.argGlyphs = line.argsAfter = 0;
  line.binaryOut = false;
  line.crNulLast = false;
  line.aytAnsweredMs = 0;
}

void FindCallerProfile(FossilLine& line) {
  line.profiled = true;
  if (line.charset != CallerCharset::Detect) {
    bool utf8 = line.charset == CallerCharset::Utf8;
    Apply(line, utf8, utf8);
    return;
  }
  line.finding = true;
  if (line.telnet) TelnetAskTerminalType(line);
  // A caller on standard input and output (ssh) brings his terminal's
  // type along in the environment.
  const char* term = line.kind == FossilLine::Stdio ? std::getenv("TERM") : nullptr;
  if (term) CallerTerminalType(line, term);
  // A plain-text caller is promised no escape sequence: his terminal type
  // alone tells, where his client gives one.
  bool probe = line.emulation != CallerEmulation::Ascii;
  if (probe) SendRaw(line, Probe);
  uint64_t deadline = MonotonicMs() + CallerProbeDeadlineMs;
  int column = 0;
  for (;;) {
    PumpFossilLine(line);
    if (!line.connected) break;
    if (probe) {
      if (!column) column = TakeProbeAnswer(line.held);
      if (column && TerminalTypeSettled(line)) break;
    } else if (!line.telnet || line.ttype == FossilLine::TtypeAnswered) {
      break;
    }
    uint64_t now = MonotonicMs();
    if (now >= deadline) break;
    // A caller who typed a full buffer is not read on before the deadline.
    bool room = RoomForInput(line);
    int wait = int(deadline - now);
    if (!room && IntakeWaitMs(line) > 0) wait = std::min(wait, IntakeWaitMs(line));
    struct pollfd p[2] = {{line.fd, short(room ? POLLIN : 0), 0}, {OutputFd(line), POLLOUT, 0}};
    poll(p, line.tx.empty() ? 1 : 2, wait);
  }
  line.finding = false;
  line.profile.probeAnswered = column != 0;
  bool xtermType = XtermLikeTerminalType(line.profile.terminalType);
  // One column on is one character: the terminal read the two bytes as UTF-8.
  bool utf8 = column ? column == 2 : xtermType;
  Apply(line, utf8, utf8 || xtermType);
  if (line.connected && probe) SendRaw(line, ProbeWipe);
  std::string held;
  held.swap(line.held);
  CallerInput(line, held.data(), held.size());
}

void CallerInput(FossilLine& line, const char* bytes, std::size_t n) {
  if (line.finding) {
    // Kept until it is known how to read them (the driver reads no more
    // than its buffer's room).
    line.held.append(bytes, n);
    return;
  }
  if (!line.profile.utf8 && !line.profile.xtermKeys) {
    RawInput(line, bytes, n);
    return;
  }
  std::vector<KeyEvent> keys;
  FeedInput(line.keys, std::string_view(bytes, n), MonotonicMs(), keys);
  Deliver(line, keys);
}

// The pause counts up to the last read that found nothing more: while the
// driver had no room (or the program did not ask), the rest of a sequence
// may lie unread in the host.
void ExpireCallerInput(FossilLine& line) {
  if (line.finding) return;
  if (!line.report.empty() && line.drainedAtMs >= line.reportByteMs + uint64_t(EscPauseMs)) ReleaseReport(line);
  if (InputDeadlineMs(line.keys, line.drainedAtMs) != 0) return;
  std::vector<KeyEvent> keys;
  ExpireInput(line.keys, MonotonicMs(), keys);
  Deliver(line, keys);
}

void CallerOutput(FossilLine& line, uint8_t ch) {
  if (!line.profile.utf8) {
    SendRawByte(line, ch);
    return;
  }
  switch (line.out) {
    case FossilLine::OutText: OutputText(line, ch); return;
    case FossilLine::OutEsc:
      if (ch == '[') {
        line.out = FossilLine::OutCsi;
        line.csiLength = 0;
        SendRawByte(line, ch);
        return;
      }
      line.out = FossilLine::OutText;
      OutputText(line, ch);
      return;
    case FossilLine::OutCsi:
      if (ch >= 0x20 && ch <= 0x3F && ++line.csiLength < LongestCsi) {
        SendRawByte(line, ch);
        return;
      }
      line.out = FossilLine::OutText;
      if (ch >= 0x40 && ch <= 0x7E) SendRawByte(line, ch);  // the final byte
      else OutputText(line, ch);
      return;
    case FossilLine::OutAvatar:
      SendRawByte(line, ch);
      AvatarArguments(line, ch);
      return;
    case FossilLine::OutArguments: AvatarArgument(line, ch); return;
  }
}

void CallerTerminalType(FossilLine& line, const char* name) {
  if (line.ttype == FossilLine::TtypeAnswered) return;  // the first answer counts
  line.ttype = FossilLine::TtypeAnswered;
  line.profile.terminalType = name ? std::string(name).substr(0, 40) : std::string();
}

void CallerWindow(FossilLine& line, uint16_t columns, uint16_t rows) {
  line.profile.columns = columns;
  line.profile.rows = rows;
}

}  // namespace platform
