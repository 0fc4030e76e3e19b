#include "door/screen_output.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "door/door_core.h"
#include "door/remote_io.h"
#include "runtime/console.h"

namespace door {

int RememberedCallerColour = -1;

namespace {

constexpr char Esc = 27, AvatarCommand = 22, AvatarRepeat = 25, FormFeed = 12;
constexpr std::size_t MaxSequence = 40;

// PC colour numbers and ANSI's: the same table serves both ways.
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How a character written through the console is handled.
enum class Pass : uint8_t {
  Filtered,   // through the colour codes and sequences, to both sides
  Ordinary,   // held back by a broken colour code: to both sides as it is
  LocalOnly,  // drawn on the local screen only (the caller has it already)
};
Pass pass = Pass::Filtered;
rt::OutputHook previousHook = nullptr;
bool started = false;

std::string colourCode;  // "`", "`A", "`A1" ... while a colour code is read
std::string sequence;    // an ANSI or AVATAR sequence on its way
int savedX = 1, savedY = 1;

void WriteAs(Pass how, std::string_view text) {
  Pass saved = pass;
  pass = how;
  rt::Write(text);
  pass = saved;
}

// ---- The local side of the caller's sequences ------------------------------

// Moves the local cursor to a place on the caller's screen (which counts
// from the screen's corner), kept inside the window.
void LocalMoveTo(int screenX, int screenY) {
  int x = std::clamp(screenX - rt::WindowLeft() + 1, 1, rt::WindowRight() - rt::WindowLeft() + 1);
  int y = std::clamp(screenY - rt::WindowTop() + 1, 1, rt::WindowBottom() - rt::WindowTop() + 1);
  rt::GotoXY(x, y);
}

int ScreenX() { return rt::WhereX() + rt::WindowLeft() - 1; }
int ScreenY() { return rt::WhereY() + rt::WindowTop() - 1; }

void ApplySgr(const std::vector<int>& params) {
  uint8_t attr = rt::TextAttr;
  for (int p : params) {
    if (p == 0) attr = 0x07;
    else if (p == 1) attr |= 0x08;
    else if (p == 5 || p == 6) attr |= 0x80;
    else if (p == 22) attr &= uint8_t(~0x08);
    else if (p == 25) attr &= 0x7F;
    else if (p >= 30 && p <= 37) attr = uint8_t((attr & 0xF8) | kAnsiColour[p - 30]);
    else if (p == 39) attr = uint8_t((attr & 0xF8) | 7);
    else if (p >= 40 && p <= 47) attr = uint8_t((attr & 0x8F) | kAnsiColour[p - 40] << 4);
    else if (p == 49) attr &= 0x8F;
  }
  rt::TextAttr = attr;
  RememberedCallerColour = attr;
}

void CarryOutAnsi(std::string_view seq) {
  // seq: Esc "[" parameters final
  char final = seq.back();
  std::vector<int> params;
  int value = -1;
  for (char c : seq.substr(2, seq.size() - 3)) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      params.push_back(value < 0 ? 0 : value);
      value = -1;
    }
  }
  params.push_back(value < 0 ? 0 : value);
  int n = std::max(params[0], 1);
  switch (final) {
    case 'm': ApplySgr(params); break;
    case 'H':
    case 'f': LocalMoveTo(params.size() > 1 ? std::max(params[1], 1) : 1, std::max(params[0], 1)); break;
    case 'A': LocalMoveTo(ScreenX(), ScreenY() - n); break;
    case 'B': LocalMoveTo(ScreenX(), ScreenY() + n); break;
    case 'C': LocalMoveTo(ScreenX() + n, ScreenY()); break;
    case 'D': LocalMoveTo(ScreenX() - n, ScreenY()); break;
    case 'J':
      if (params[0] == 2) rt::ClrScr();
      break;
    case 'K': rt::ClrEol(); break;
    case 's':
      savedX = ScreenX();
      savedY = ScreenY();
      break;
    case 'u': LocalMoveTo(savedX, savedY); break;
    default: break;  // modes and the rest mean nothing to the local screen
  }
}

// The length of a whole AVATAR sequence, from its first two bytes.
std::size_t AvatarLength(std::string_view seq) {
  if (seq[0] == AvatarRepeat) return 3;
  if (seq.size() < 2) return 2;
  switch (seq[1]) {
    case 1: return 3;  // attribute
    case 8: return 4;  // row, column
    default: return 2;
  }
}

void CarryOutAvatar(std::string_view seq) {
  if (seq[0] == AvatarRepeat) {
    WriteAs(Pass::LocalOnly, std::string(uint8_t(seq[2]), seq[1]));
    return;
  }
  switch (seq[1]) {
    case 1:
      rt::TextAttr = uint8_t(seq[2]) & 0x7F;
      RememberedCallerColour = rt::TextAttr;
      break;
    case 2:
      rt::TextAttr |= 0x80;
      RememberedCallerColour = rt::TextAttr;
      break;
    case 3: LocalMoveTo(ScreenX(), ScreenY() - 1); break;
    case 4: LocalMoveTo(ScreenX(), ScreenY() + 1); break;
    case 5: LocalMoveTo(ScreenX() - 1, ScreenY()); break;
    case 6: LocalMoveTo(ScreenX() + 1, ScreenY()); break;
    case 7: rt::ClrEol(); break;
    case 8: LocalMoveTo(uint8_t(seq[3]), uint8_t(seq[2])); break;
    default: break;
  }
}

// ---- To the caller ----------------------------------------------------------

bool ColourMatters(char ch) { return ch != 7 && ch != 8 && ch != 10 && ch != 13; }

void SendColour() {
  if (RemoteMuted || rt::TextAttr == RememberedCallerColour) return;
  if (AvatarMode) SendString(AvatarColour(rt::TextAttr));
  else if (AnsiMode) SendString(AnsiColourChange(RememberedCallerColour, rt::TextAttr));
  else return;  // a plain terminal has no colours to keep
  RememberedCallerColour = rt::TextAttr;
}

// A character of the text, after the colour codes. Returns whether the
// console shows it itself.
bool Ordinary(char ch) {
  if (!sequence.empty()) {
    sequence += ch;
    SendChar(ch);
    if (sequence[0] == Esc) {
      bool done = sequence.size() == 2 ? ch != '[' : (uint8_t(ch) >= 0x40 && uint8_t(ch) <= 0x7E);
      if (done) {
        if (sequence.size() > 2) CarryOutAnsi(sequence);
        sequence.clear();
      }
    } else if (sequence.size() >= AvatarLength(sequence)) {
      CarryOutAvatar(sequence);
      sequence.clear();
    }
    if (sequence.size() >= MaxSequence) sequence.clear();
    return false;
  }
  // A colour changed just before goes out first: a sequence draws too
  // (a repeat, an erase, a cleared screen).
  if (ch == Esc || (AvatarMode && (ch == AvatarCommand || ch == AvatarRepeat))) {
    SendColour();
    sequence = ch;
    SendChar(ch);
    return false;
  }
  if (AvatarMode && ch == FormFeed) {
    SendColour();
    SendChar(ch);
    rt::ClrScr();
    return false;
  }
  if (ColourMatters(ch)) SendColour();
  SendChar(ch);
  return true;
}

void GiveUpColourCode() {
  std::string held;
  held.swap(colourCode);
  WriteAs(Pass::Ordinary, held);
}

bool Filtered(char ch) {
  if (!colourCode.empty()) {
    bool digit = ch >= '0' && ch <= '9';
    if (colourCode == "`") {
      if (ch == 'A') {
        colourCode += ch;
        return false;
      }
    } else if (digit && colourCode.size() < 5) {
      colourCode += ch;
      return false;
    } else if (ch == ':' && colourCode.size() > 2) {
      int attr = std::stoi(colourCode.substr(2));
      if (attr <= 255) {
        colourCode.clear();
        rt::TextAttr = uint8_t(attr);
        return false;
      }
    }
    GiveUpColourCode();
  }
  if (ch == '`') {
    colourCode = ch;
    return false;
  }
  return Ordinary(ch);
}

bool ScreenOutputHook(char ch) {
  switch (pass) {
    case Pass::LocalOnly: return true;
    case Pass::Ordinary: return Ordinary(ch);
    default: return Filtered(ch);
  }
}

}  // namespace

std::string AnsiColourChange(int from, uint8_t to) {
  bool reset = from < 0 || ((from & 0x08) && !(to & 0x08)) || ((from & 0x80) && !(to & 0x80));
  uint8_t base = reset ? 0x07 : uint8_t(from);
  std::string parts;
  auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ";") + part; };
  if (reset) add("0");
  if ((to & 0x08) && !(base & 0x08)) add("1");
  if ((to & 0x80) && !(base & 0x80)) add("5");
  if ((to & 0x07) != (base & 0x07)) add("3" + std::to_string(kAnsiColour[to & 0x07]));
  if ((to & 0x70) != (base & 0x70)) add("4" + std::to_string(kAnsiColour[(to >> 4) & 0x07]));
  return parts.empty() ? std::string() : "\x1b[" + parts + "m";
}

std::string AvatarColour(uint8_t to) {
  std::string out{AvatarCommand, '\x01', char(to & 0x7F)};
  if (to & 0x80) out += std::string{AvatarCommand, '\x02'};
  return out;
}

void StartScreenOutput() {
  if (started) return;
  previousHook = rt::ConsoleOutputHook;
  rt::ConsoleOutputHook = ScreenOutputHook;
  started = true;
  pass = Pass::Filtered;
  colourCode.clear();
  sequence.clear();
  RememberedCallerColour = -1;
}

void StopScreenOutput() {
  if (!started) return;
  rt::ConsoleOutputHook = previousHook;
  previousHook = nullptr;
  started = false;
  colourCode.clear();
  sequence.clear();
}

}  // namespace door
