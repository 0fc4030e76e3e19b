#include "editor/event_list.h"

#include <algorithm>
#include <array>
#include <vector>

#include "editor/item_names.h"
#include "editor/key_wait.h"
#include "editor/main_loop.h"
#include "editor/record_view.h"
#include "multitask/multitasker.h"
#include "platform/dos/file_identity.h"
#include "platform/hardware/clock.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "screen/screen.h"
#include "strutil/strutil.h"

namespace editor {

namespace {
// The window fills the rows between the title bar and the key bar; its
// shadow takes row 24 and the last two columns.
constexpr int kLeft = 1, kTop = 2, kRight = 78, kBottom = 23;
constexpr int kFirstRow = kTop + 1;
constexpr int kRowWidth = kRight - kLeft - 1;  // the bar covers the whole inside
constexpr int kEffectWidth = 23;               // "Zeitungswerbung (klein)"
static_assert(kBottom - kTop - 1 == EventListRows);

constexpr uint8_t kFrameColour = 14, kWindowBackground = 1, kTextColour = 15, kEffectColour = 14;
// The bar of the effect form's menus.
constexpr uint8_t kBarForeground = 14, kBarBackground = 3;

constexpr char kMarkedSign = 'M', kInactiveSign = 'N';
constexpr std::string_view kLegend = " M markiert  N nicht aktiv ";
constexpr std::string_view kFindLabel = " Suche: ";

constexpr char kEnter = 13, kEsc = 27, kBackspace = 8, kBell = 7;
constexpr uint8_t kUp = 72, kDown = 80, kPgUp = 73, kPgDn = 81, kHome = 71, kEnd = 79;
constexpr char kArrowUp = char(30), kArrowDown = char(31);

// How often, in BIOS ticks, a waiting list looks whether another program
// changed the file: about twice a second.
constexpr uint32_t kLookEveryTicks = 9;

// The capitals the string utilities fold to, as one table: a search passes
// over every line of the file.
const std::array<char, 256>& FoldTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int c = 0; c < 256; ++c) t[std::size_t(c)] = strutil::UpCaseChar(char(c));
    return t;
  }();
  return table;
}

std::string Folded(std::string_view s) {
  const auto& fold = FoldTable();
  std::string out(s.size(), ' ');
  std::transform(s.begin(), s.end(), out.begin(), [&](char c) { return fold[uint8_t(c)]; });
  return out;
}

bool RecordHolds(const EventRecord& r, std::string_view folded) {
  const auto& fold = FoldTable();
  char line[EventTextWidth];
  for (const auto& text : r.EventText) {
    std::string_view v = text.view();
    if (v.size() < folded.size()) continue;
    std::transform(v.begin(), v.end(), line, [&](char c) { return fold[uint8_t(c)]; });
    if (std::string_view(line, v.size()).find(folded) != std::string_view::npos) return true;
  }
  return false;
}

void AppendArrow(std::string& s, uint8_t direction) {
  if (direction == DirectionDown) s += {' ', kArrowDown};
  if (direction == DirectionUp) s += {' ', kArrowUp};
}

std::string WithArrowDown(std::string_view name) {
  return name.empty() ? std::string() : std::string(name) + ' ' + kArrowDown;
}

// What the list holds between two keys: no records, only what it shows.
struct ListView {
  int32_t count = 0;                        // records in the file when it was last read
  int32_t selected = 0;                     // the highlighted record
  int32_t top = 0;                          // the record in the first row
  std::string find;                         // what typing has built
  std::vector<std::string> texts, effects;  // the rows shown, from top on
  platform::FileStamp stamp;                // the file as it was read then
};

int DigitsOf(int32_t n) { return int(rt::StrInt(std::max<int32_t>(n, 1)).size()); }

// Row of record n: its number, the marks, its first text line cut to the
// room left, then a line before the effect's column.
std::string RowText(int32_t n, int32_t count, const EventRecord& r) {
  const int width = DigitsOf(count);
  const int room = kRowWidth - width - kEffectWidth - 9;
  std::string row = " " + rt::StrInt(int64_t(n) + 1, width) + " ";
  row += r.Marked == 1 ? kMarkedSign : ' ';
  row += r.Active == 0 ? kInactiveSign : ' ';
  row += ' ';
  std::string_view text = r.EventText[0].view().substr(0, std::size_t(std::max(room, 0)));
  row += text;
  row.append(std::size_t(std::max(room, 0)) - text.size(), ' ');
  return row + " \xB3 ";  // │ before the effect
}

std::string EffectText(const EventRecord& r) {
  std::string effect = EffectShortForm(r).substr(0, kEffectWidth);
  effect.append(std::size_t(kEffectWidth) - effect.size(), ' ');
  return effect + ' ';
}

void KeepSelectedInFile(ListView& v) {
  v.selected = std::clamp(v.selected, 0, std::max(v.count - 1, 0));
  if (v.selected < v.top) v.top = v.selected;
  if (v.selected >= v.top + EventListRows) v.top = v.selected - EventListRows + 1;
  v.top = std::clamp(v.top, 0, std::max(v.count - EventListRows, 0));
}

// The list reads the event file as a program outside DOS reads it, without
// sharing locks: it never stands against another program's open, whatever
// that program does meanwhile, and it never writes.
void OpenForReading(rt::TypedFile<EventRecord>& f) {
  rt::Assign(f, EventFileName);
  rt::ResetUnshared(f);
}

// Reads the count and the records the rows show, in RecordBuffer one after
// the other, and the stamp that tells whether the file changed since.
void ReadRows(ListView& v) {
  rt::TypedFile<EventRecord> f;
  OpenForReading(f);
  v.stamp = platform::SettledStampOf(uint16_t(f.handle));
  v.count = rt::FileSize(f);
  KeepSelectedInFile(v);
  v.texts.clear();
  v.effects.clear();
  const int32_t end = std::min(v.top + EventListRows, v.count);
  if (v.top < end) rt::Seek(f, v.top);
  for (int32_t n = v.top; n < end; ++n) {
    rt::file::Read(f, RecordBuffer);
    v.texts.push_back(RowText(n, v.count, RecordBuffer));
    v.effects.push_back(EffectText(RecordBuffer));
  }
  rt::Close(f);
}

// Whether the file is no longer the one the rows were read from: another
// program wrote to it, or put another file in its place. A file that
// cannot be opened just now counts as unchanged.
bool FileChangedSince(const ListView& v) {
  rt::TypedFile<EventRecord> f;
  bool checking = rt::IOChecking;
  rt::IOChecking = false;
  OpenForReading(f);
  bool changed = rt::IOResult() == 0 && !(platform::StampOf(uint16_t(f.handle)) == v.stamp);
  if (f.state != rt::FileState::Closed) rt::Close(f);
  rt::IOResult();
  rt::IOChecking = checking;
  return changed;
}

void WriteRowPiece(int x, int y, std::string_view s, uint8_t fg, uint8_t bg) {
  screen::SetColours(fg, bg);
  strutil::FastWrite(uint8_t(x - 1), uint8_t(y - 1), s);
}

void DrawBottomEdge(const ListView& v) {
  screen::SetColours(kFrameColour, kWindowBackground);
  rt::GotoXY(kLeft + 1, kBottom);
  screen::WriteRepeated(screen::FrameHorizontal, kRight - kLeft - 1);
  rt::GotoXY(kRight - int(kLegend.size()) - 1, kBottom);
  rt::Write(kLegend);
  if (v.find.empty()) return;
  rt::GotoXY(kLeft + 2, kBottom);
  rt::Write(kFindLabel);
  screen::SetColours(kTextColour, kWindowBackground);
  strutil::FastWrite(uint8_t(kLeft + 1 + kFindLabel.size()), uint8_t(kBottom - 1), v.find + " ");
}

// The position "n/N" in the top edge, right of the title.
void DrawPosition(const ListView& v) {
  constexpr int room = 24;
  screen::SetColours(kFrameColour, kWindowBackground);
  rt::GotoXY(kRight - room - 1, kTop);
  screen::WriteRepeated(screen::FrameHorizontal, room);
  if (v.count == 0) return;
  std::string position = " " + rt::StrInt(int64_t(v.selected) + 1) + "/" + rt::StrInt(v.count) + " ";
  rt::GotoXY(kRight - int(position.size()) - 1, kTop);
  rt::Write(position);
}

void Draw(const ListView& v) {
  for (int i = 0; i < EventListRows; ++i) {
    const int y = kFirstRow + i;
    if (std::size_t(i) >= v.texts.size()) {
      WriteRowPiece(kLeft + 1, y, std::string(kRowWidth, ' '), kTextColour, kWindowBackground);
      continue;
    }
    const bool bar = v.top + i == v.selected;
    const uint8_t bg = bar ? kBarBackground : kWindowBackground;
    WriteRowPiece(kLeft + 1, y, v.texts[std::size_t(i)], bar ? kBarForeground : kTextColour, bg);
    WriteRowPiece(kLeft + 1 + int(v.texts[std::size_t(i)].size()), y, v.effects[std::size_t(i)],
                  bar ? kBarForeground : kEffectColour, bg);
  }
  DrawPosition(v);
  DrawBottomEdge(v);
}

// The key wait of the list: the time slice goes back as at every key wait,
// and about twice a second the file is looked at, so that rows another
// program changed, added or removed are shown anew.
void WaitForKeyWatchingFile(ListView& v) {
  uint32_t lookedAt = platform::BiosTicks();
  for (;;) {
    multitask::ReleaseTimeSlice();
    if (rt::KeyPressed()) return;
    uint32_t now = platform::BiosTicks();
    if (now >= lookedAt && now - lookedAt < kLookEveryTicks) continue;  // a smaller count: past midnight
    lookedAt = now;
    if (!FileChangedSince(v)) continue;
    ReadRows(v);
    Draw(v);
  }
}

void MoveTo(ListView& v, int64_t record) {
  v.selected = int32_t(std::clamp<int64_t>(record, 0, std::max(v.count - 1, 0)));
  v.find.clear();
}

// A key other than Enter and Esc; keys the list does not know do nothing.
void HandleKey(ListView& v, char key) {
  if (key == 0) {
    switch (uint8_t(rt::ReadKey())) {
      case kUp: return MoveTo(v, int64_t(v.selected) - 1);
      case kDown: return MoveTo(v, int64_t(v.selected) + 1);
      case kPgUp: return MoveTo(v, int64_t(v.selected) - EventListRows);
      case kPgDn: return MoveTo(v, int64_t(v.selected) + EventListRows);
      case kHome: return MoveTo(v, 0);
      case kEnd: return MoveTo(v, int64_t(v.count) - 1);
      default: return;
    }
  }
  if (key == kBackspace) {
    if (!v.find.empty()) v.find.pop_back();
    return;
  }
  if (uint8_t(key) < 32) return;
  std::string wanted = v.find + key;
  int32_t found = wanted.size() <= EventListFindWidth ? FindInList(v.selected, wanted) : -1;
  if (found < 0) {
    rt::Write(kBell);
    return;
  }
  v.selected = found;
  v.find = std::move(wanted);
}
}  // namespace

std::string EffectShortForm(const EventRecord& r) {
  std::string s;
  if (r.Article != 0) {
    s = ArticleName(r.Article);
    if (!s.empty()) s += ' ';
    s += QuantityText(r.Amount);
    AppendArrow(s, r.Direction);
    return s;
  }
  if (r.AffectsAdvert == 1) return WithArrowDown(AdvertName(ItemNumber(r.Amount)));
  if (r.AffectsExtra == 1) return WithArrowDown(ExtraName(ItemNumber(r.Amount)));
  if (r.Amount.ToDouble() == 0) return s;  // no effect at all
  s = "DM " + CashText(r.Amount);
  AppendArrow(s, r.Direction);
  return s;
}

int32_t FindInList(int32_t s, std::string_view t) {
  if (t.empty()) return -1;
  const std::string p = Folded(t);
  rt::TypedFile<EventRecord> f;
  OpenForReading(f);
  const int32_t count = rt::FileSize(f);
  s = std::clamp(s, 0, std::max(count - 1, 0));
  int32_t found = -1;
  for (int32_t i = 0; i < count && found < 0; ++i) {
    int32_t r = s + i < count ? s + i : s + i - count;
    if (i == 0 || r == 0) rt::Seek(f, r);  // otherwise straight on
    rt::file::Read(f, RecordBuffer);
    if (RecordHolds(RecordBuffer, p)) found = r;
  }
  rt::Close(f);
  return found;
}

int32_t EventList(int32_t c) {
  screen::SaveScreen();
  screen::OpenWindow(kLeft, kTop, kRight, kBottom, kFrameColour, kWindowBackground, "Ereignisliste");
  ListView v;
  v.selected = c;
  v.top = c - EventListRows / 2;
  ReadRows(v);
  multitask::DetectMultitasker();
  int32_t result = -1;
  for (;;) {
    Draw(v);
    WaitForKeyWatchingFile(v);
    char key = rt::ReadKey();
    if (key == kEsc) break;
    if (key == kEnter) {
      // The file as it is now: a row gone meanwhile is the last record.
      ReadRows(v);
      if (v.count > 0) result = v.selected;
      break;
    }
    HandleKey(v, key);
    ReadRows(v);
  }
  screen::RestoreScreen();
  return result;
}

void ListEvents() {
  int32_t chosen = EventList(CurrentRecord);
  if (chosen < 0) return;
  CurrentRecord = chosen;
  ShowRecord(CurrentRecord);
}

}  // namespace editor
