/*
 * Paints caller details on two fixed rows at the foot of the local screen, clears the screen on
 * both sides, and keeps and restores rectangles of the local screen. StatusPageLines builds the
 * text from the drop file image and the door's own state. ShowStatusPage writes it past the
 * console window and shrinks that window, so that ordinary output stays above the bar. NoteDrawn
 * records what was painted, and DrawStatusClock compares that record with the present values to
 * rewrite only what changed. RestoreScreenArea ends in ShowStatusPage for a whole screen, so
 * barRemoved must match the restored cells before that call.
 */
#include "door/status_line.h"

#include <algorithm>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/screen_output.h"
#include "door/system_files.h"
#include "platform/bios/video_services.h"
#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/video.h"
#include "runtime/console.h"
#include "strutil/strutil.h"

namespace door {

Colours StatusColours{0, 7};
Colours ChatColours{15, 4};
std::array<std::string, 10> FKeyCommands;
bool ShellSwaps = false;
std::string ShellEnterText, ShellReturnText;
bool ClearAlways = true;
std::string ConnectionType;
// The codes 0x18 and 0x19 show as up and down arrows in the PC character set.
const std::array<std::string, 2> DefaultStatusHelpLines{
    "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS",
    "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats"};
// Must stay below DefaultStatusHelpLines: objects in one file are initialised in the order of
// their definition, and this one copies the other.
std::array<std::string, 2> StatusHelpLines = DefaultStatusHelpLines;

namespace {

constexpr uint8_t BarTop = 23, BarBottom = 24;  // rows, from 0
// The BIOS clock ticks about 18.2 times a second, and 18.2 * 60 = 1092.
constexpr uint32_t TicksPerMinute = 1092;

// Kept apart from StatusPage(), because RunExternal removes the bar and then stores the old page
// number again; for that time the number names a page that is not on the screen.
bool barRemoved = true;  // nothing of a bar is on the screen
int drawnTimeLeft = -1;
int drawnWantsChat = -1;
uint32_t clockDrawnAt = 0;

// Pads with spaces to column c (the text then continues there).
std::string& PadTo(std::string& s, std::size_t c) {
  // Text already past column c is left whole, and whatever is added next starts further right.
  if (s.size() < c) s.append(c - s.size(), ' ');
  return s;
}
std::string& CutTo(std::string& s, std::size_t c) {
  if (s.size() > c) s.resize(c);
  return s;
}

std::string Num(uint32_t n) { return std::to_string(n); }

// Bit 0 comes first, so 0x05 gives "X-X-----".
std::string Flags(uint8_t bits) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += (bits >> i) & 1 ? 'X' : '-';
  return out;
}

std::string ImageText(std::size_t offset, std::size_t capacity) { return ImageString(offset, capacity); }

// Whole years since the birth date "MM-DD-YY", for two-digit years before
// this one; 0 otherwise.
uint32_t Age(const std::string& birth) {
  // A date too short for a part yields -1, which the range check below turns into age 0. The size
  // test also keeps substr from throwing.
  auto part = [&](std::size_t at) { return at < birth.size() ? strutil::StrToNum(birth.substr(at, 2)) : -1; };
  int month = part(0), day = part(3), year = part(6);
  platform::DosDate today = platform::Int21_2A_GetDate();
  int thisYear = today.year % 100;
  if (year < 0 || year >= 100 || month < 1 || month > 12 || day < 1 || day > 31 || year >= thisYear) return 0;
  int age = thisYear - year;
  // In March of year 95, a birth date of 05-20-80 gives 95 - 80 = 15, less 1 because May is still
  // to come: 14.
  if (today.month < month || (today.month == month && today.day < day)) --age;
  return uint32_t(std::max(age, 0));
}

// Writes only when there is a request and erases nothing, so the caller must have blanked or
// repainted columns 56 to 67 first. Bit 0x80 makes the text blink: the default colours 15 on 4
// give 0x4F, with the bit 0xCF.
void WriteChatRequest() {
  uint8_t saved = rt::TextAttr;
  if (WantsChat()) {
    rt::TextAttr = uint8_t(ChatColours.Attr() | 0x80);
    strutil::FastWrite(56, BarBottom, "[WANTS CHAT]");
  }
  rt::TextAttr = saved;
}

// Has to follow each painting of page 1 or 4. Otherwise DrawStatusClock compares with old values
// and paints again on every call.
void NoteDrawn(uint8_t page) {
  if (page == 1) {
    drawnTimeLeft = TimeLeft();
    drawnWantsChat = WantsChat();
  }
  if (page == 4) clockDrawnAt = platform::BiosTicks();
}

}  // namespace

// Only builds text and paints nothing. Columns count from 0. PadTo sets where a field starts,
// CutTo keeps a long field from pushing the next one along, and the final cut holds both rows to
// the screen width.
std::pair<std::string, std::string> StatusPageLines(uint8_t page) {
  std::string a, b;
  switch (page) {
    case 1: {
      a = ImageText(drop::UserName, drop::UserNameLen) + " of " + ImageText(drop::Location, drop::LocationLen) +
          " at " + Num(ImageWord(drop::Speed));
      // A connection type that brings its own slash gets no second one: "ARQ" and "/ARQ" both read
      // "9600/ARQ bps".
      if (ImageByte(drop::ErrorFreeConnect)) a += (ConnectionType.starts_with("/") ? "" : "/") + ConnectionType;
      a += " bps";
      // Cutting at 50 leaves room for "[EMSI]" in columns 51 to 56. The next cut, at 57, therefore
      // never touches it, and the paging field always starts at 58.
      if (ImageByte(drop::EmsiSession)) PadTo(CutTo(a, 50), 51) += "[EMSI]";
      PadTo(CutTo(a, 57), 58) += std::string("[PAGE ") + (PagingAllowed() ? "ON" : "OFF") + "]";
      PadTo(a, 69) += "[Line:" + strutil::PadLeft(Num(NodeNumber), 2) + "]";
      // The label takes 10 columns, the level 5 (65535 is the widest) and " Time: " 7, so the
      // minutes start at column 22. DrawStatusClock writes to that column directly; a change of
      // this layout has to be made there too.
      b = "Security: " + strutil::PadRight(Num(ImageWord(drop::Security)), 5) + " Time: " + Num(TimeLeft()) + " mins ";
      if (ImageByte(drop::SysopNext)) PadTo(b, 38) += "[SN]";
      if (ImageByte(drop::RipMode)) {
        PadTo(b, 43) += "[RIP]";
      } else {
        if (AnsiMode) PadTo(b, 43) += "[ANSI]";
        if (AvatarMode) PadTo(b, 50) += "[AVT]";
      }
      PadTo(b, 69) += "[F9]=Help";
      break;
    }
    case 2:
      a = "Voice#: " + ImageText(drop::VoicePhone, drop::PhoneLen);
      // The phone field is 22 to 29 columns wide, so a longer number moves the rest of the row to
      // the right.
      CutTo(PadTo(a, 22), 29);
      {
        // A drop file without the last call's date (a new caller, one made
        // from DOOR32.SYS) leaves the field blank, the next one in place.
        std::string lastDate = ImageText(drop::LastDate, drop::DateLen);
        a += "Last Call    : " +
             (IsDate(lastDate) ? ImageText(drop::LastTime, drop::TimeLen) + " on " + FormatDate(lastDate, 4)
                               : std::string(18, ' ')) +
             "  First Call : " + FormatDate(ImageText(drop::FirstDate, drop::DateLen), 4);
      }
      b = "Data #: " + ImageText(drop::DataPhone, drop::PhoneLen);
      CutTo(PadTo(b, 22), 29);
      b += "Times Called : " + Num(ImageLong(drop::NoCalls));
      PadTo(b, 47) += "Age : " + Num(Age(ImageText(drop::BirthDate, drop::DateLen)));
      PadTo(b, 58) += "Birthdate : " + FormatDate(ImageText(drop::BirthDate, drop::DateLen), 4);
      break;
    case 3:
      a = "UpLoads: " + Num(ImageLong(drop::UploadsK)) + "k, " + Num(ImageLong(drop::Uploads)) + " files";
      PadTo(a, 32) +=
          "Downloads: " + Num(ImageLong(drop::DownloadsK)) + "k, " + Num(ImageLong(drop::Downloads)) + " files";
      // The four groups of flags are consecutive bytes of the image, starting at FlagsA.
      b = "Flags: (A):" + Flags(ImageByte(drop::FlagsA)) + "  (B):" + Flags(ImageByte(drop::FlagsA + 1)) +
          "  (C):" + Flags(ImageByte(drop::FlagsA + 2)) + "  (D):" + Flags(ImageByte(drop::FlagsA + 3));
      break;
    case 4: {
      a = "Last Caller: " + ImageText(drop::LastCaller, drop::LastCallerLen) +
          "    Total System Calls : " + Num(ImageLong(drop::TotalCalls));
      PadTo(a, 67) += "[Time:" + strutil::TimeString(false, false) + "]";
      if (ImageByte(drop::EventPending) == 1)
        b = "Next Event: " + ImageText(drop::EventTime, drop::TimeLen) +
            ", errlvl: " + Num(ImageByte(drop::EventErrorLevel));
      else b = "Next Event: none, errlvl: 0";
      std::string comment = strutil::Trim(ImageText(drop::Comment, drop::CommentLen));
      if (!comment.empty()) b += ", Com: " + comment;
      break;
    }
    case 5:
      a = "Msgs posted    : " + Num(ImageWord(drop::MsgsPosted));
      PadTo(a, 29) += "Highread : " + Num(ImageLong(drop::LastRead));
      PadTo(a, 67) += "Group : " + Num(ImageWord(drop::Group));
      b = "Netmail credit : " + Num(ImageLong(drop::Credit));
      PadTo(b, 29) += "Handle   : " + ImageText(drop::Handle, drop::HandleLen);
      break;
    case 8: a = b = "   "; break;
    case 9:
      a = StatusHelpLines[0];
      b = StatusHelpLines[1];
      break;
    default:  // 6 and 7 show nothing of their own; 10 is no bar
      a = b = "";
      break;
  }
  return {CutTo(a, 80), CutTo(b, 80)};
}

// The comparison comes before 10 is taken off, so 11 to 20 get past it and force a repaint, while
// the number stored at the end is again 1 to 10. Page 0 and numbers above 20 do nothing.
void ShowStatusPage(uint8_t page) {
  if (page == StatusPage()) return;
  if (page > 10) page = uint8_t(page - 10);
  if (page < 1 || page > 10) return;

  uint8_t saved = rt::TextAttr;
  // With no bar on the screen, the two rows hold ordinary output, which blanking them would
  // destroy.
  if (!(page == 10 && barRemoved)) {
    auto [first, second] = StatusPageLines(page);
    rt::TextAttr = page == 10 ? 0x07 : StatusColours.Attr();
    strutil::FastWrite(0, BarTop, strutil::PadRight(first, 80));
    strutil::FastWrite(0, BarBottom, strutil::PadRight(second, 80));
    rt::TextAttr = saved;
  }
  // Has to come after the two rows are painted, as they would cover the request.
  if (page == 1) WriteChatRequest();
  barRemoved = page == 10;

  // Read before the window changes and set again after it. Both windows start at 1,1, so screen
  // and window coordinates are the same.
  int x = platform::CursorCol() + 1, y = platform::CursorRow() + 1;
  if (page == 10) {
    rt::Window(1, 1, 80, 25);
  } else {
    rt::Window(1, 1, 80, 23);
    // A cursor on one of the bar's rows would be outside the smaller window; it moves up to row
    // 23.
    y = std::min(y, 23);
  }
  rt::GotoXY(x, y);
  SetStatusPage(page);
  NoteDrawn(page);
}

void DrawStatusClock() {
  if (NoStatusLine || barRemoved) return;
  uint8_t page = StatusPage();
  uint8_t saved = rt::TextAttr;
  if (page == 1 && (drawnTimeLeft != TimeLeft() || drawnWantsChat != int(WantsChat()))) {
    rt::TextAttr = StatusColours.Attr();
    // The padding to 10 wipes what a longer number leaves behind: after "100 mins ", a bare "9
    // mins " would leave the old "s" standing.
    strutil::FastWrite(22, BarBottom, strutil::PadRight(Num(TimeLeft()) + " mins ", 10));
    // A request that was taken back leaves no trace.
    strutil::FastWrite(56, BarBottom, std::string(12, ' '));
    rt::TextAttr = saved;
    WriteChatRequest();
    NoteDrawn(1);
  } else if (page == 4) {
    uint32_t now = platform::BiosTicks();
    // The BIOS count starts again at 0 at midnight, so a count below the stored one also calls for
    // a repaint.
    if (now < clockDrawnAt || now - clockDrawnAt >= TicksPerMinute) {
      rt::TextAttr = StatusColours.Attr();
      strutil::FastWrite(67, BarTop, "[Time:" + strutil::TimeString(false, false) + "]");
      rt::TextAttr = saved;
      NoteDrawn(4);
    }
  }
}

void RemoteClearScreen() {
  bool wantsClear = (AnsiMode || AvatarMode) && (ImageByte(drop::Attribute) & 0x02);
  if (wantsClear || ClearAlways) {
    rt::Write(":\b \b");
    // Set before ClrScr, so that the cleared cells take this colour. The remembered colour is set
    // by hand to match the sequences sent below: ANSI 36 is cyan, which is attribute 3.
    rt::TextAttr = 3;
    RememberedCallerColour = 3;
    rt::ClrScr();
    // A caller with neither ANSI nor AVATAR gets the form feed alone: the
    // AVATAR colour in front of it would show on his screen as glyphs.
    if (AnsiMode && !AvatarMode) SendString("\x1b[0;36m\x1b[2J\x1b[H");
    else if (AvatarMode) SendString("\x16\x01\x03\x0c");
    else SendString("\x0c");
  }
  // Runs even when nothing was cleared.
  ShowNodeMessage();
}

void SaveScreenArea(std::unique_ptr<SavedScreenArea>& handle, int left, int top, int width, int height) {
  auto area = std::make_unique<SavedScreenArea>();
  area->left = std::clamp(left, 1, platform::ScreenCols);
  area->top = std::clamp(top, 1, platform::ScreenRows);
  // Uses the left edge already clamped: on 80 columns, left 70 with width 20 keeps 80 - 70 + 1 =
  // 11 columns.
  area->width = std::clamp(width, 0, platform::ScreenCols - area->left + 1);
  area->height = std::clamp(height, 0, platform::ScreenRows - area->top + 1);
  area->cursorX = platform::CursorCol() + 1;
  area->cursorY = platform::CursorRow() + 1;
  area->colour = rt::TextAttr;
  area->statusPage = StatusPage();
  const uint8_t* memory = strutil::VideoMemory();
  for (int row = 0; row < area->height && memory; ++row) {
    // Each cell is two bytes. On 80 columns, row 2, column 3 starts at (1 * 80 + 2) * 2 = 164.
    const uint8_t* from = memory + ((area->top - 1 + row) * platform::ScreenCols + area->left - 1) * 2;
    area->cells.insert(area->cells.end(), from, from + area->width * 2);
  }
  handle = std::move(area);
}

void RestoreScreenArea(std::unique_ptr<SavedScreenArea>& handle) {
  if (!handle) return;
  SavedScreenArea& area = *handle;
  // Cursor and colour come back first, because ShowStatusPage below reads both and leaves them as
  // it found them, apart from a cursor on the bar's rows.
  platform::Int10_02_SetCursorPos(0, uint8_t(area.cursorY - 1), uint8_t(area.cursorX - 1));
  rt::TextAttr = area.colour;
  uint8_t* memory = strutil::VideoMemory();
  // Without video memory at the time of saving, no cells were kept; the size then differs and the
  // copy is skipped.
  if (memory && area.cells.size() == std::size_t(area.width * area.height * 2)) {
    for (int row = 0; row < area.height; ++row)
      std::copy_n(area.cells.begin() + row * area.width * 2, area.width * 2,
                  memory + ((area.top - 1 + row) * platform::ScreenCols + area.left - 1) * 2);
    platform::VideoChanged();
  }
  if (area.width == platform::ScreenCols && area.height == platform::ScreenRows) {
    // The saved cells hold whatever bar there was.
    bool bar = area.statusPage >= 1 && area.statusPage <= 9;
    // For a saved page 10 this stops ShowStatusPage from blanking the two rows just restored.
    barRemoved = !bar;
    // Stays 0 when the area was saved with no page from 1 to 10 in force.
    SetStatusPage(0);
    if (area.statusPage >= 1 && area.statusPage <= 10) ShowStatusPage(uint8_t(area.statusPage + 10));
  }
  handle.reset();
}

// Paints nothing and leaves the page number alone. With barRemoved set, DrawStatusClock stays idle
// until ShowStatusPage draws a bar.
void ResetStatusLine() {
  StatusColours = {0, 7};
  ChatColours = {15, 4};
  FKeyCommands.fill({});
  ShellSwaps = false;
  ShellEnterText.clear();
  ShellReturnText.clear();
  ClearAlways = true;
  ConnectionType.clear();
  StatusHelpLines = DefaultStatusHelpLines;
  barRemoved = true;
  drawnTimeLeft = -1;
  drawnWantsChat = -1;
  clockDrawnAt = 0;
}

}  // namespace door
