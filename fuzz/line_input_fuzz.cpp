// LineInput over any keys, settings, sets, field widths and places: the
// text never outgrows the field, holds no character it was not allowed to
// take (beyond those it started with), the field on screen shows the text
// followed by the pad character, and no cell outside the field changes.
#include <string>

#include "door/door_core.h"
#include "door/line_input.h"
#include "fuzz/fuzz_support.h"
#include "platform/hardware/video.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/program_end.h"

namespace {

// Codes the console carries out instead of showing (bell, backspace, line
// feed, carriage return): a field never holds them.
bool Control(uint8_t c) { return c == 7 || c == 8 || c == 10 || c == 13; }

rt::CharSet ReadSet(fuzzsupport::ByteReader& in) {
  rt::CharSet set;
  switch (in.Below(5)) {
    case 0: set = rt::CharSet::Range(32, 255); break;        // what the editor's fields take
    case 1: set = rt::CharSet::Of("\x01\x02\r\x1b"); break;  // what ends them
    case 2: set = rt::CharSet::Range('0', '9'); break;
    case 3: set = rt::CharSet::Range(0, 255); break;
    default:
      for (int c = 0; c < 256; c += 8) {
        uint8_t bits = in.Byte();
        for (int b = 0; b < 8; ++b)
          if (bits & (1 << b)) set.Add(uint8_t(c + b));
      }
  }
  return set;
}

int Count(const std::string& s, char c) {
  int n = 0;
  for (char x : s) n += x == c;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  fuzzsupport::FreshInput();
  door::DoorInit();

  uint8_t settings = in.Byte();
  door::EraseOnFirstKey = settings & 1;
  door::CursorAtEnd = settings & 2;
  door::InsertDefault = settings & 4;
  door::RefuseBacktick = settings & 8;
  // The field lies on one row and ends before the last column, where the
  // cursor standing right of it would wrap.
  const uint8_t maxLen = uint8_t(in.Below(80));
  const int x = 1 + int(in.Below(80 - maxLen));
  const int y = 1 + int(in.Below(25));
  char pad = char(in.Byte());
  if (Control(uint8_t(pad))) pad = '.';
  const uint8_t attr = in.Byte();
  rt::CharSet allowed = ReadSet(in);
  for (uint8_t c : {7, 8, 10, 13}) allowed.Remove(c);
  rt::CharSet terminators = ReadSet(in);
  std::string text = in.Take(in.Byte());
  for (char& c : text)
    if (Control(uint8_t(c))) c = ' ';
  // Keys: 0 and the next byte are an extended key, any other byte is typed.
  while (!in.Empty()) {
    uint8_t ch = in.Byte();
    if (ch == 0) platform::host::ScriptExtended(in.Byte());
    else platform::host::ScriptKey(ch);
  }

  // A screen of its own to see what the field touches.
  for (int row = 0; row < platform::ScreenRows; ++row)
    for (int col = 0; col < platform::ScreenCols; ++col)
      platform::PutCell(row, col, uint8_t(row * 7 + col * 13), uint8_t(row + col));
  const std::string screen(reinterpret_cast<const char*>(platform::TextMemory), platform::TextMemorySize);
  rt::TextAttr = attr;
  rt::GotoXY(x, y);

  const std::string started = text.substr(0, maxLen);
  bool returned = false;
  uint8_t code = 0;
  try {
    code = door::LineInput(text, maxLen, allowed, terminators, pad);
    returned = true;
  } catch (const platform::host::ScriptExhausted&) {
    // The keys ran out; the text is edited in place up to here.
  } catch (const rt::ProgramEnd& end) {
    fuzzsupport::Fail(__FILE__, __LINE__, "run-time error " + std::to_string(end.code));
  }

  if (returned) FUZZ_CHECK(terminators.Has(code), "ended with a code that is no terminator: " + std::to_string(code));
  FUZZ_CHECK(text.size() <= maxLen,
             "a text of " + std::to_string(text.size()) + " in a field of " + std::to_string(maxLen));
  for (int c = 0; c < 256; ++c) {
    bool may = allowed.Has(uint8_t(c)) && !(door::RefuseBacktick && c == '`');
    if (!may) FUZZ_CHECK(Count(text, char(c)) <= Count(started, char(c)), "took character " + std::to_string(c));
  }
  for (int row = 0; row < platform::ScreenRows; ++row)
    for (int col = 0; col < platform::ScreenCols; ++col) {
      const int at = (row * platform::ScreenCols + col) * 2;
      const bool field = row == y - 1 && col >= x - 1 && col < x - 1 + maxLen;
      if (!field) {
        FUZZ_CHECK(platform::TextMemory[at] == uint8_t(screen[size_t(at)]) &&
                       platform::TextMemory[at + 1] == uint8_t(screen[size_t(at + 1)]),
                   "cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) + " outside the field changed");
        continue;
      }
      const std::size_t i = std::size_t(col - (x - 1));
      const char want = i < text.size() ? text[i] : pad;
      FUZZ_CHECK(platform::TextMemory[at] == uint8_t(want),
                 "field column " + std::to_string(i + 1) + " shows another character");
      FUZZ_CHECK(platform::TextMemory[at + 1] == attr, "field column " + std::to_string(i + 1) + " in another colour");
    }
  FUZZ_CHECK(rt::WhereY() == y, "the cursor left the field's row");
  FUZZ_CHECK(rt::WhereX() >= x && rt::WhereX() <= x + maxLen, "the cursor left the field");
  return 0;
}
