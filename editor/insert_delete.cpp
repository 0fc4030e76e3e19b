#include "editor/insert_delete.h"

#include "editor/command_line.h"
#include "editor/edit_form.h"
#include "editor/event_file.h"
#include "editor/event_text_editor.h"
#include "editor/main_loop.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "platform/hardware/presenter.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr char kDone = char(219);  // █
constexpr char kRest = char(176);  // ░

void ShowPositionOfNew(int32_t count) {
  rt::GotoXY(18, 15);
  screen::SetColours(15, 7);
  screen::WriteRepeated(' ', 50);
  rt::GotoXY(18, 15);
  rt::Write(long(count));
  rt::Write('/');
  rt::Write(long(count));
}

// Copies every record but n into the rebuild file, then puts the rebuild
// file in the event file's place.
void RebuildWithout(int32_t n) {
  screen::OpenWindow(13, 7, 66, 11, 14, 1, "Hinweis");
  screen::SetColours(15, 1);
  screen::WriteCentred("INDEX WIRD ERNEUERT", 9);

  OpenEventFile();
  int32_t last = rt::FileSize(EventFile) - 1;
  // Through a link the file it leads to is rebuilt, beside itself, and the
  // link stays a link.
  std::string target = TrueEventFileName();
  rt::TypedFile<EventRecord> rebuild;
  CreateRebuildFile(rebuild, RebuildFileBeside(target));
  EventRecord copy;
  int32_t kept = 0;
  int drawn = -1;  // cells of the bar on the screen
  for (int32_t i = 0;; ++i) {
    // Drawing the same bar again would change no cell.
    if (screen::ProgressBarCells(i, last) != drawn) {
      screen::DrawProgressBar(kDone, kRest, 14, 14, i, last, 15, 10);
      drawn = screen::ProgressBarCells(i, last);
    }
    if (i != n) {
      rt::Seek(EventFile, i);
      rt::Read(EventFile, RecordBuffer);
      CopyRecord(RecordBuffer, copy);
      rt::Seek(rebuild, kept);
      rt::Write(rebuild, copy);
      ++kept;
    }
    if (i >= last) break;
  }
  if (kept == 0) {
    // The only record went: the file starts afresh, as a new one would.
    BlankRecordBuffer();
    rt::Write(rebuild, RecordBuffer);
  }
  // Putting the rebuild file on the disk can take a while: show the full
  // bar meanwhile, not the last one presented.
  platform::PresentNow();
  rt::Flush(rebuild);
  CloseEventFile();
  rt::Close(rebuild);
  rt::Replace(rebuild, target);
}
}  // namespace

bool InsertRecord() {
  OpenQuestion(21, 58, "Abfrage", "Neuen Datensatz einfügen (J/n) ? "_cp437);
  bool yes = AskYesNo(true);
  screen::HideCursor();
  if (!yes) return false;

  OpenEventFile();
  int32_t count = rt::FileSize(EventFile);
  rt::Seek(EventFile, count);
  ShowPositionOfNew(count + 1);
  BlankRecordBuffer();
  RecordBuffer.Active = 1;
  rt::Write(EventFile, RecordBuffer);
  CloseEventFile();
  EditEventText(EventCount() - 1);
  return true;
}

void DeleteRecord(int32_t n) {
  screen::SaveScreen();
  OpenQuestion(17, 63, "Abfrage", "Diesen Datensatz wirklich löschen (j/N) ? "_cp437);
  bool yes = AskYesNo(false);
  screen::HideCursor();
  if (yes) RebuildWithout(n);
  screen::RestoreScreen();
}

void InsertNewRecord() {
  if (InsertRecord()) {
    CurrentRecord = EventCount() - 1;
    EditFlags(CurrentRecord);
  }
  ShowRecord(CurrentRecord);
}

void DeleteCurrentRecord() {
  DeleteRecord(CurrentRecord);
  int32_t last = EventCount() - 1;
  if (last < CurrentRecord) CurrentRecord = last;
  ShowRecord(CurrentRecord);
}

}  // namespace editor
