#include "door/line_input.h"

#include <string_view>

#include "door/door_core.h"
#include "door/glyph_write.h"
#include "door/language.h"
#include "platform/machine.h"
#include "runtime/console.h"

namespace door {

bool EraseOnFirstKey = true;
bool CursorAtEnd = true;
bool InsertDefault = true;
bool RefuseBacktick = true;

namespace {
// A program may change the settings; a power-on gives them back.
const bool settingsReset = platform::ResetAtPowerOn(
    "door/line_input", [] { EraseOnFirstKey = CursorAtEnd = InsertDefault = RefuseBacktick = true; });

constexpr uint8_t Backtick = 96;
constexpr char Bell = 7;
constexpr char Backspace = 8;

// Second codes of the extended keys with an action of their own.
constexpr uint8_t KeyShiftTab = 15;
constexpr uint8_t KeyHome = 71;
constexpr uint8_t KeyUp = 72;
constexpr uint8_t KeyLeft = 75;
constexpr uint8_t KeyRight = 77;
constexpr uint8_t KeyEnd = 79;
constexpr uint8_t KeyDown = 80;
constexpr uint8_t KeyIns = 82;
constexpr uint8_t KeyDel = 83;
constexpr uint8_t KeyCtrlLeft = 115;
constexpr uint8_t KeyCtrlRight = 116;

// Typed keys with an action of their own.
constexpr uint8_t CtrlV = 22;
constexpr uint8_t CtrlY = 25;

// Result code of a character that moved the cursor onto the field's end.
constexpr uint8_t FieldFilled = 6;

struct Field {
  std::string& text;
  int maxLen;
  rt::CharSet allowed;
  char pad;
  int pos = 0;  // characters left of the cursor
  bool insert = true;
  bool erasePending = true;
  uint8_t attr = 0;  // the colour it is drawn in

  int len() const { return int(text.size()); }

  // Every move stays on the current row, relative to where the cursor is.
  static void MoveBy(int columns) {
    if (columns != 0) DoorGotoXY(DoorWhereX() + columns, DoorWhereY());
  }

  // The text from index `from` to its end and one pad character, then back
  // so that the cursor stands on column from + 1 again. Every byte of the
  // text is one column, its glyph: a text from a file may hold any.
  void RedrawTail(int from) {
    WriteGlyphs(std::string_view(text).substr(std::size_t(from)));
    rt::Write(pad);
    MoveBy(-(len() - from + 1));
  }

  // From where the cursor stands: the text and the pad, the cursor back
  // on its character.
  void Redraw() {
    if (RemoteMode) rt::Write(ColourCode(attr));
    rt::Write(text);
    WriteRepeated(pad, uint8_t(maxLen - len()));
    MoveBy(-(maxLen - pos));
  }

  void Clear() {
    // Erasing runs from the right end, so the cursor must stand behind the text first.
    MoveBy(len() - pos);
    const char erase[3] = {Backspace, pad, Backspace};
    while (!text.empty()) {
      rt::Write(std::string_view(erase, 3));
      text.pop_back();
    }
    pos = 0;
  }

  void WordLeft() {
    if (pos == 0) return;
    // In "ab cd" the cursor goes from 5 to 3, and from 3 over the space to 0.
    int t = pos - 1;
    while (t > 0 && text[std::size_t(t)] == ' ') --t;
    while (t > 0 && text[std::size_t(t - 1)] != ' ') --t;
    MoveBy(t - pos);
    pos = t;
  }

  void WordRight() {
    if (pos == len()) return;
    int t = pos + 1;
    while (t != len() && text[std::size_t(t)] != ' ') ++t;
    while (t != len() && text[std::size_t(t)] == ' ') ++t;
    MoveBy(t - pos);
    pos = t;
  }

  uint8_t Extended(uint8_t code) {
    switch (code) {
      case KeyHome:
        MoveBy(-pos);
        pos = 0;
        return 0;
      case KeyEnd:
        MoveBy(len() - pos);
        pos = len();
        return 0;
      case KeyLeft:
        if (pos == 0) return 4;
        MoveBy(-1);
        --pos;
        return 0;
      case KeyRight:
        if (pos == len()) return 5;
        MoveBy(1);
        ++pos;
        return 0;
      case KeyUp: return 1;
      case KeyDown: return 2;
      case KeyShiftTab: return 3;
      case KeyIns: insert = !insert; return 0;
      case KeyDel:
        if (pos < len()) text.erase(std::size_t(pos), 1);
        // Behind the text of a full field the pad would land right of it.
        if (len() < maxLen) RedrawTail(pos);
        return 0;
      case KeyCtrlLeft: WordLeft(); return 0;
      case KeyCtrlRight: WordRight(); return 0;
      default: return code >= 1 && code <= 5 ? code : 0;
    }
  }

  uint8_t Typed(uint8_t c, const rt::CharSet& terminators) {
    switch (c) {
      case CtrlY: Clear(); return c;
      case CtrlV: insert = !insert; return c;
      case uint8_t(Backspace):
        if (pos > 0) {
          text.erase(std::size_t(pos - 1), 1);
          --pos;
          rt::Write(Backspace);
          RedrawTail(pos);
        }
        return c;
      default: break;
    }
    bool fits = pos < maxLen && (len() < maxLen || !insert);
    if (!allowed.Has(c) || maxLen == 0 || !(erasePending || fits)) {
      if (!terminators.Has(c)) rt::Write(Bell);
      return c;
    }
    if (erasePending) Clear();
    if (insert) {
      text.insert(std::size_t(pos), 1, char(c));
      ++pos;
      WriteGlyphs(std::string_view(text).substr(std::size_t(pos - 1)));
      MoveBy(-(len() - pos));
    } else {
      if (pos == len()) text.push_back(' ');
      ++pos;
      text[std::size_t(pos - 1)] = char(c);
      WriteGlyphs(std::string_view(text).substr(std::size_t(pos - 1), 1));
    }
    return pos == maxLen ? FieldFilled : c;
  }
};

// The field that waits for its keys, while one does.
Field* waiting = nullptr;

struct Waiting {
  explicit Waiting(Field& f) : outer(waiting) { waiting = &f; }
  ~Waiting() { waiting = outer; }
  Field* outer;
};

}  // namespace

void RedrawLineInput() {
  if (waiting) waiting->Redraw();
}

uint8_t LineInput(std::string& Text, uint8_t MaxLen, rt::CharSet Allowed, rt::CharSet Terminators, char PadChar) {
  Field field{Text, MaxLen, Allowed, PadChar};
  field.attr = rt::TextAttr;
  Waiting now(field);
  if (RefuseBacktick) field.allowed.Remove(Backtick);
  if (Text.size() > MaxLen) Text.resize(MaxLen);

  WriteGlyphs(Text);
  WriteRepeated(PadChar, uint8_t(MaxLen - Text.size()));
  field.insert = InsertDefault;
  field.erasePending = EraseOnFirstKey;
  if (CursorAtEnd) {
    field.pos = field.len();
    Field::MoveBy(-(MaxLen - field.len()));
  } else {
    field.pos = 0;
    Field::MoveBy(-MaxLen);
  }

  for (;;) {
    uint8_t key = uint8_t(DoorWaitKey());
    uint8_t code = key == 0 ? field.Extended(uint8_t(DoorReadKey())) : field.Typed(key, Terminators);
    field.erasePending = false;
    if (Terminators.Has(code)) return code;
  }
}

}  // namespace door
