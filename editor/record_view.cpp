#include "editor/record_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "door/glyph_write.h"
#include "editor/event_file.h"
#include "editor/item_names.h"
#include "runtime/console.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr char kShade = char(176);     // ░
constexpr char kArrowUp = char(30);    // ▲
constexpr char kArrowDown = char(31);  // ▼

// The value areas are 20 cells wide; a number and its arrow must stay in
// them, or the text would wrap over the labels of the next row. Numbers too
// long for that (only damaged or foreign records hold them) are written in
// the language's scientific form, which always fits.
constexpr std::size_t kLongestNumberText = 18;

std::string ScientificText(double value) {
  std::string s = rt::StrSci(value);
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return s;
}

void WriteAtCell(int x, int y, std::string_view text) {
  rt::GotoXY(x, y);
  rt::Write(text);
}

void WriteArrow(uint8_t direction) {
  if (direction == DirectionDown) {
    rt::Write(' ');
    rt::Write(kArrowDown);
  } else if (direction == DirectionUp) {
    rt::Write(' ');
    rt::Write(kArrowUp);
  }
}

// An item name followed by a blank and the down arrow, or nothing when the
// number names no item.
void WriteItem(std::string_view name) {
  if (name.empty()) return;
  rt::Write(name);
  rt::Write(' ');
  rt::Write(kArrowDown);
}

// The last column inside the record box.
constexpr int kPositionLineEnd = 77;
}  // namespace

std::string PositionLine(int32_t n, int32_t count, uint8_t active, std::string_view fileName) {
  std::string line = rt::StrInt(long(n) + 1) + "/" + rt::StrInt(count);
  line += active != 0 ? " (AKTIV) (" : " (NICHT AKTIV) (";
  std::string name = screen::UpperCaseAscii(fileName);
  // A host path is often longer than the box: the end of the name, which
  // says most about the file, is kept and the line ends at the box's edge.
  constexpr std::size_t room = kPositionLineEnd - 18 + 1;
  constexpr std::string_view ellipsis = "...";
  if (line.size() + name.size() + 1 > room) {
    std::size_t keep = room - std::min(room, line.size() + 1 + ellipsis.size());
    name = std::string(ellipsis) + name.substr(name.size() - std::min(keep, name.size()));
  }
  return line + name + ")";
}

bool RoundedAmount(const rt::Real48& amount, int32_t& rounded) {
  double value = amount.ToDouble();
  double whole = std::round(value);  // halves away from zero
  if (whole < -2147483648.0 || whole > 2147483647.0) return false;
  rounded = rt::Round(value);
  return true;
}

int32_t ItemNumber(const rt::Real48& amount) {
  int32_t rounded;
  return RoundedAmount(amount, rounded) ? rounded : 0;
}

std::string QuantityText(const rt::Real48& amount) {
  double value = amount.ToDouble();
  if (value == AllOfTheStock) return std::string("ALLES");
  int32_t rounded;
  if (!RoundedAmount(amount, rounded)) return ScientificText(value);
  return rt::StrInt(rounded);
}

std::string CashText(const rt::Real48& amount) {
  double value = amount.ToDouble();
  std::string text = rt::StrFixed(value, 3, 2);
  return text.size() <= kLongestNumberText ? text : ScientificText(value);
}

void ShowRecord(int32_t n) {
  if (!screen::FileExists(EventFileName)) return;
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Read(EventFile, RecordBuffer);
  const EventRecord& r = RecordBuffer;

  rt::GotoXY(16, 4);
  screen::SetColours(14, 7);
  screen::WriteRepeated(screen::FrameHorizontal, 10);
  if (r.Marked == 1) WriteAtCell(16, 4, "{MARKIERT}");

  for (int line = 1; line <= EventTextLines; ++line) {
    rt::GotoXY(6, 5 + line);
    screen::SetColours(11, 4);
    screen::WriteRepeated(kShade, EventTextWidth);
    rt::GotoXY(6, 5 + line);
    screen::SetColours(15, 4);
    door::WriteGlyphs(r.EventText[line - 1].view());  // a foreign file's control bytes stay in the row
  }

  rt::GotoXY(18, 15);
  screen::SetColours(15, 7);
  // Up to the box's right edge: a longer line shown before leaves nothing.
  screen::WriteRepeated(' ', kPositionLineEnd - 18 + 1);
  rt::GotoXY(18, 15);
  rt::Write(PositionLine(n, rt::FileSize(EventFile), r.Active, EventFileName));

  screen::SetColours(1, 1);
  for (int row = 18; row <= 20; ++row) {
    rt::GotoXY(16, row);
    screen::WriteRepeated(' ', 34);
    rt::GotoXY(60, row);
    screen::WriteRepeated(' ', 20);
  }

  screen::SetColours(14, 1);
  rt::GotoXY(16, 18);
  if (r.Article == 0) rt::Write("Nicht betroffen");
  else rt::Write(ArticleName(r.Article));

  rt::GotoXY(60, 18);
  if (r.Article != 0) {
    rt::Write(QuantityText(r.Amount));
    WriteArrow(r.Direction);
  } else {
    rt::Write('0');
  }

  bool cashConcerned =
      r.Article == 0 && (r.AffectsAdvert == 0 || r.AffectsAdvert == 2) && (r.AffectsExtra == 0 || r.AffectsExtra == 2);
  WriteAtCell(16, 19, cashConcerned ? "Ist betroffen" : "Nicht betroffen");
  rt::GotoXY(60, 19);
  if (cashConcerned) rt::Write(CashText(r.Amount));
  else rt::Write('0');
  if (r.Article == 0) WriteArrow(r.Direction);

  rt::GotoXY(16, 20);
  if (r.AffectsAdvert == 1) WriteItem(AdvertName(ItemNumber(r.Amount)));
  else rt::Write("Nicht betroffen");

  rt::GotoXY(60, 20);
  if (r.AffectsExtra == 1) WriteItem(ExtraName(ItemNumber(r.Amount)));
  else rt::Write("Nicht betroffen");

  CloseEventFile();
}

}  // namespace editor
