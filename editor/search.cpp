#include "editor/search.h"

#include <algorithm>

#include "editor/event_file.h"
#include "editor/field_input.h"
#include "editor/key_wait.h"
#include "editor/main_loop.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "screen/screen.h"

namespace editor {

namespace {
constexpr uint8_t kNumberWidth = 4;
constexpr uint8_t kSearchWidth = 20;
constexpr int kRowAboveText = 5;      // line i of the text is on row 5 + i
constexpr int kColumnBeforeText = 5;  // its character k in column 5 + k

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The place of p (already in capitals) in the line with a..z in capitals,
// counted from 1; 0 when it is not there. Works in a buffer of the line's
// size: the search goes through every record of the file.
int PositionIn(std::string_view p, std::string_view line) {
  char upper[EventTextWidth];
  std::transform(line.begin(), line.end(), upper, Upper);
  std::string_view text(upper, line.size());
  std::size_t at = text.find(p);
  return at == std::string_view::npos ? 0 : int(at) + 1;
}
}  // namespace

int32_t DirectSelect(int32_t c) {
  screen::SaveScreen();
  screen::OpenWindow(25, 7, 55, 11, 14, 1, "Direkte Datensatzwahl");
  screen::ShowCursor();
  rt::GotoXY(27, 9);
  screen::SetColours(15, 1);
  rt::Write("Welche Datensatz-Nr. ? ");
  int32_t n = InputInteger(kNumberWidth) - 1;
  screen::HideCursor();
  int32_t result = (n == -1 || n == c || n > EventCount() - 1) ? c : n;
  screen::RestoreScreen();
  return result;
}

int32_t FindText(int32_t s, std::string_view t, SearchHit& hit) {
  if (t.empty()) return -1;  // an empty text occurs nowhere
  std::string p = screen::UpperCaseAscii(t);
  OpenEventFile();
  int32_t last = rt::FileSize(EventFile) - 1;
  for (int32_t r = std::max<int32_t>(s, 0); r <= last; ++r) {
    rt::Seek(EventFile, r);
    rt::file::Read(EventFile, RecordBuffer);
    for (int i = 0; i < EventTextLines; ++i) {
      std::string_view line = RecordBuffer.EventText[i].view();
      int k = PositionIn(p, line);
      if (k == 0) continue;
      hit.column = k;
      hit.line = i + 1;
      hit.matched = std::string(line.substr(std::size_t(k - 1), t.size()));
      CloseEventFile();
      return r;
    }
  }
  CloseEventFile();
  return -1;
}

int32_t SearchDialog(int32_t c, SearchHit& hit) {
  screen::SaveScreen();
  OpenQuestion(21, 58, "Suchen", "Suchen nach :                     ");
  rt::GotoXY(rt::WhereX() - kSearchWidth, rt::WhereY());
  std::string t = InputText(kSearchWidth, LastSearchText);
  screen::HideCursor();
  if (t.empty()) {
    screen::RestoreScreen();
    return -1;
  }
  LastSearchText = t;
  int32_t r = FindText(c, t, hit);
  if (r == -1) {
    screen::OpenWindow(16, 7, 63, 11, 14, 1, "Ergebnis");
    screen::SetColours(15, 1);
    screen::WriteCentred("<" + t + "> wurde nicht gefunden!", 9);
    WaitKey();
  }
  screen::RestoreScreen();
  return r;
}

void SelectDirectly() {
  int32_t before = CurrentRecord;
  CurrentRecord = DirectSelect(CurrentRecord);
  if (CurrentRecord != before) ShowRecord(CurrentRecord);
}

void SearchFromCurrent() {
  SearchHit hit;
  int32_t r = SearchDialog(CurrentRecord, hit);
  if (r == -1) return;
  CurrentRecord = r;
  ShowRecord(CurrentRecord);
  rt::GotoXY(hit.column + kColumnBeforeText, hit.line + kRowAboveText);
  screen::SetColours(30, 4);
  rt::Write(hit.matched);
}

}  // namespace editor
