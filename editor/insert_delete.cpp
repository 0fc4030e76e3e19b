#include "editor/insert_delete.h"

#include <cstring>

#include "editor/command_line.h"
#include "editor/edit_form.h"
#include "editor/event_file.h"
#include "editor/event_text_editor.h"
#include "editor/main_loop.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "platform/dos/dos_sharing.h"
#include "platform/hardware/presenter.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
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

// Rounds of looking and carrying before a deletion gives way to a program
// that goes on writing to the event file without asking.
constexpr int kRounds = 16;

// Whether the first records of the event file, those the stamp seen counts,
// are what the rebuild was made of: its records, and the deleted one at n.
bool StillAsRead(rt::TypedFile<EventRecord>& rebuild, const platform::FileStamp& seen, int32_t n,
                 const EventRecord& deleted) {
  int32_t count = int32_t(seen.size / int64_t(sizeof(EventRecord)));
  EventRecord on, in;
  for (int32_t i = 0, j = 0; i < count; ++i) {
    rt::Seek(EventFile, i);
    rt::file::Read(EventFile, on);
    if (i == n) {
      if (std::memcmp(&on, &deleted, sizeof on) != 0) return false;
      continue;
    }
    CopyRecord(on, on);
    rt::Seek(rebuild, j++);
    rt::file::Read(rebuild, in);
    if (std::memcmp(&on, &in, sizeof on) != 0) return false;
  }
  return true;
}

// Another program wrote to the event file during the rebuild (the stamp
// changed from seen to now). Whole records it appended are carried into
// the rebuild; a file cut, or rewritten where it was read, is not (false).
bool CarryAppended(rt::TypedFile<EventRecord>& rebuild, const platform::FileStamp& seen,
                   const platform::FileStamp& now, int32_t n, const EventRecord& deleted, int32_t& kept) {
  const int64_t size = sizeof(EventRecord);
  if (now.size < seen.size || seen.size % size != 0 || (now.size - seen.size) % size != 0) return false;
  // What was read ahead is let go of: the file is read as it is now.
  rt::Flush(EventFile);
  if (!StillAsRead(rebuild, seen, n, deleted)) return false;
  EventRecord record;
  for (int32_t i = int32_t(seen.size / size), end = int32_t(now.size / size); i < end; ++i) {
    rt::Seek(EventFile, i);
    rt::file::Read(EventFile, record);
    CopyRecord(record, record);
    rt::Seek(rebuild, kept++);  // over the blank record of a file that had only n
    rt::file::Write(rebuild, record);
  }
  rt::Flush(rebuild);
  return true;
}

// Puts the rebuild in the event file's place, the event file still held
// open as it was when the rebuild began (stamp seen). What another program
// did to it meanwhile is looked at last before the rename: records appended
// are carried over; anything else ends the deletion with the report (error
// 32), the rebuild file removed and the event file as that program left it.
void PutInPlace(rt::TypedFile<EventRecord>& rebuild, const std::string& target, platform::FileStamp seen, int32_t n,
                const EventRecord& deleted, int32_t kept) {
  const uint16_t held = uint16_t(EventFile.handle);
  for (int round = 0; round < kRounds; ++round) {
    if (!platform::NameLeadsTo(target, held) || !platform::NameLeadsTo(rebuild.name, uint16_t(rebuild.handle))) break;
    platform::FileStamp now = platform::StampOf(held);
    if (!(now == seen)) {
      if (!CarryAppended(rebuild, seen, now, n, deleted, kept)) break;
      seen = now;
      continue;
    }
    bool checking = rt::IOChecking;
    rt::IOChecking = false;
    rt::ReplaceHeld(rebuild, target, EventFile, &seen);
    int error = rt::IOResult();
    rt::IOChecking = checking;
    if (error == 0) return;
    if (error != platform::SharingViolation) rt::RunError(error, EventFileName);
  }
  if (platform::NameLeadsTo(rebuild.name, uint16_t(rebuild.handle))) rt::Erase(rebuild);
  rt::RunError(platform::SharingViolation, EventFileName);
}

// Copies every record but n into the rebuild file, then puts the rebuild
// file in the event file's place. Both are held open until then, so no
// other program opens either of them meanwhile.
void RebuildWithout(int32_t n) {
  screen::OpenWindow(13, 7, 66, 11, 14, 1, "Hinweis");
  screen::SetColours(15, 1);
  screen::WriteCentred("INDEX WIRD ERNEUERT", 9);

  OpenEventFile();
  const platform::FileStamp start = platform::StampOf(uint16_t(EventFile.handle));
  int32_t last = rt::FileSize(EventFile) - 1;
  // Through a link the file it leads to is rebuilt, beside itself, and the
  // link stays a link.
  std::string target = TrueEventFileName();
  rt::TypedFile<EventRecord> rebuild;
  CreateRebuildFile(rebuild, RebuildFileBeside(target));
  EventRecord copy, deleted{};
  int32_t kept = 0;
  int drawn = -1;  // cells of the bar on the screen
  for (int32_t i = 0;; ++i) {
    // Drawing the same bar again would change no cell.
    if (screen::ProgressBarCells(i, last) != drawn) {
      screen::DrawProgressBar(kDone, kRest, 14, 14, i, last, 15, 10);
      drawn = screen::ProgressBarCells(i, last);
    }
    rt::Seek(EventFile, i);
    rt::file::Read(EventFile, RecordBuffer);
    if (i != n) {
      CopyRecord(RecordBuffer, copy);
      rt::Seek(rebuild, kept);
      rt::file::Write(rebuild, copy);
      ++kept;
    } else {
      deleted = RecordBuffer;  // to see later whether someone changed it
    }
    if (i >= last) break;
  }
  if (kept == 0) {
    // The only record went: the file starts afresh, as a new one would.
    BlankRecordBuffer();
    rt::file::Write(rebuild, RecordBuffer);
  }
  // Putting the rebuild file on the disk can take a while: show the full
  // bar meanwhile, not the last one presented.
  platform::PresentNow();
  rt::Flush(rebuild);
  PutInPlace(rebuild, target, start, n, deleted, kept);
  CloseEventFile();
  rt::Close(rebuild);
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
  rt::file::Write(EventFile, RecordBuffer);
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
