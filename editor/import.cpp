#include "editor/import.h"

#include <string>

#include "editor/event_file.h"
#include "editor/field_input.h"
#include "editor/main_loop.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_identity.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr uint8_t kNameWidth = 12;
constexpr char kDone = char(219);  // █
constexpr char kRest = char(176);  // ░

char ReadUpperKey() {
  char key = rt::ReadKey();
  return key >= 'a' && key <= 'z' ? char(key - 'a' + 'A') : key;
}

// A or M; every other key is ignored, the choice cannot be cancelled.
bool AskAllOrMarked() {
  screen::OpenWindow(18, 7, 60, 11, 14, 1, "Importieren");
  screen::SetColours(15, 1);
  screen::WriteCentred("Sollen (A)lle oder nur die (M)arkierten", 9);
  screen::WriteCentred("importiert werden (A/M) ? ", 10);
  char key;
  do key = ReadUpperKey();
  while (key != 'A' && key != 'M');
  return key == 'A';
}

void ReportMissing(const std::string& name) {
  screen::OpenWindow(17, 7, 62, 11, 14, 1, "Fehler beim Datenimport");
  screen::SetColours(15, 1);
  screen::WriteCentred("Datei \"" + screen::UpperCaseAscii(name) + "\" wurde nicht gefunden!", 9);
  rt::ReadKey();
}

// What the counter and the bar show.
struct Progress {
  int cells = -1;
  std::string number;
};

// The counter and the bar of step i. Each step writes the counter line in
// the colour the bar left, so from step 2 on only the digits of the number
// that differ (it never gets shorter) and a bar that grew change cells; the
// rest is left out, as writing it again would change nothing on the screen.
void ShowProgress(int32_t i, int32_t total, Progress& shown) {
  std::string number = std::to_string(i);
  std::size_t same = 0;
  if (i <= 1) {
    rt::GotoXY(31, 11);
    screen::WriteRepeated(' ', 16);
    rt::GotoXY(15, 11);
    rt::Write("Datensatz-Nr. : ");
  } else {
    while (same < shown.number.size() && number[same] == shown.number[same]) ++same;
    rt::GotoXY(31 + int(same), 11);
  }
  rt::Write(std::string_view(number).substr(same));
  shown.number = std::move(number);
  int cells = screen::ProgressBarCells(i, total);
  if (i <= 1 || cells != shown.cells) screen::DrawProgressBar(kDone, kRest, 14, 14, i, total, 15, 10);
  shown.cells = cells;
}

void CopyRecords(const std::string& name, bool all) {
  OpenEventFile();
  rt::TypedFile<EventRecord> source;
  rt::Assign(source, name);
  rt::Reset(source);
  int32_t total = rt::FileSize(source);
  // Records appended to the event file would count as the import file's
  // too when both are the same file: then only those there at the start.
  bool itself = platform::SameFile(platform::IdentityOfHandle(uint16_t(EventFile.handle)),
                                   platform::IdentityOfHandle(uint16_t(source.handle)));

  screen::OpenWindow(13, 7, 66, 12, 14, 1, "Importieren");
  screen::SetColours(15, 1);
  screen::WriteCentred("»DATEI WIRD IMPORTIERT«"_cp437, 9);
  // The import appends and nothing else writes the event file meanwhile:
  // its end is counted here rather than asked for at every record.
  int32_t end = rt::FileSize(EventFile);
  EventRecord record;
  Progress shown;
  for (int32_t i = 0;; ++i) {
    ShowProgress(i, total, shown);
    rt::Seek(source, i);
    rt::file::Read(source, record);
    if (all || record.Marked == 1) {
      CopyRecord(record, RecordBuffer);
      rt::Seek(EventFile, end++);
      rt::file::Write(EventFile, RecordBuffer);
    }
    int32_t count = itself ? total : rt::FileSize(source);
    if (i >= count - 1) break;
  }
  screen::DrawProgressBar(kDone, kRest, 14, 14, 1, 1, 15, 10);
  if (all) rt::ReadKey();
  rt::Close(source);
  CloseEventFile();
}
}  // namespace

void ImportRecords() {
  screen::SaveScreen();
  OpenQuestion(17, 62, "Importieren", "Dateiname der Import-Datei :             ");
  rt::GotoXY(rt::WhereX() - (kNameWidth - 1), rt::WhereY());
  std::string name = InputText(kNameWidth, {});
  if (name.empty()) {
    screen::HideCursor();
    screen::RestoreScreen();
    return;
  }
  bool all = AskAllOrMarked();
  screen::HideCursor();
  if (!screen::FileExists(name)) return ReportMissing(name);
  CopyRecords(name, all);
}

void ImportIntoEventFile() {
  ImportRecords();
  ShowRecord(CurrentRecord);
}

}  // namespace editor
