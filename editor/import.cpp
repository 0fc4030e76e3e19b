#include "editor/import.h"

#include <string>

#include "editor/event_file.h"
#include "editor/field_input.h"
#include "editor/main_loop.h"
#include "editor/record_view.h"
#include "platform/dos_files.h"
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

void ShowProgress(int32_t i, int32_t total) {
  rt::GotoXY(31, 11);
  screen::WriteRepeated(' ', 16);
  rt::GotoXY(15, 11);
  rt::Write("Datensatz-Nr. : ");
  rt::Write(long(i));
  screen::DrawProgressBar(kDone, kRest, 14, 14, i, total, 15, 10);
}

void CopyRecords(const std::string& name, bool all) {
  OpenEventFile();
  rt::TypedFile<EventRecord> source;
  rt::Assign(source, name);
  rt::Reset(source);
  int32_t total = rt::FileSize(source);
  // Records appended to the event file would count as the import file's
  // too when both are the same file: then only those there at the start.
  bool itself = platform::SameHostFile(uint16_t(EventFile.handle), uint16_t(source.handle));

  screen::OpenWindow(13, 7, 66, 12, 14, 1, "Importieren");
  screen::SetColours(15, 1);
  screen::WriteCentred("»DATEI WIRD IMPORTIERT«"_cp437, 9);
  EventRecord record;
  for (int32_t i = 0;; ++i) {
    ShowProgress(i, total);
    rt::Seek(source, i);
    rt::Read(source, record);
    if (all || record.Marked == 1) {
      CopyRecord(record, RecordBuffer);
      rt::Seek(EventFile, rt::FileSize(EventFile));
      rt::Write(EventFile, RecordBuffer);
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
  screen::OpenWindow(17, 7, 62, 11, 14, 1, "Importieren");
  screen::SetColours(15, 1);
  screen::ShowCursor();
  screen::WriteCentred("Dateiname der Import-Datei :             ", 9);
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
