#include "editor/insert_delete.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "editor/command_line.h"
#include "editor/edit_form.h"
#include "editor/event_file.h"
#include "editor/event_text_editor.h"
#include "editor/main_loop.h"
#include "editor/question.h"
#include "editor/record_view.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_sharing.h"
#include "platform/dos/file_identity.h"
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
constexpr int64_t kRecordBytes = sizeof(EventRecord);

// What the copy read of the event file: its whole records, each once, and
// a checksum of their bytes.
struct WhatWasRead {
  int64_t bytes = 0;
  uLong sum = crc32(0, nullptr, 0);
  void Add(const EventRecord& r) {
    sum = crc32(sum, reinterpret_cast<const Bytef*>(&r), uInt(sizeof r));
    bytes += kRecordBytes;
  }
};

// A look at the event file of its own, beside the handle the deletion holds
// (whose read-ahead stays as it was): a second open of the same file by
// this program, which DOS's sharing allows.
class Look {
 public:
  explicit Look(const std::string& target, uint16_t held) {
    platform::DosResult r = platform::Int21_3D_Open(target, platform::OpenRead);
    if (r.ok()) handle = int(r.value);
    if (handle >= 0 &&
        !platform::SameFile(platform::IdentityOfHandle(uint16_t(handle)), platform::IdentityOfHandle(held))) {
      platform::Int21_3E_Close(uint16_t(handle));
      handle = -1;
    }
  }
  ~Look() {
    if (handle >= 0) platform::Int21_3E_Close(uint16_t(handle));
  }
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;

  // Reads count bytes from at, whole or not at all.
  bool Read(int64_t at, void* into, uint32_t count) {
    if (handle < 0 || !platform::Int21_42_Seek(uint16_t(handle), platform::SeekStart, int32_t(uint32_t(at))).ok())
      return false;
    platform::DosResult r = platform::LargeRead(uint16_t(handle), into, count);
    return r.ok() && r.value == count;
  }
  // Whether the first bytes of the file are still those the copy read.
  bool StillAsRead(const WhatWasRead& read) {
    std::vector<uint8_t> piece(kLookPiece);
    uLong sum = crc32(0, nullptr, 0);
    for (int64_t at = 0; at < read.bytes;) {
      uint32_t n = uint32_t(std::min<int64_t>(kLookPiece, read.bytes - at));
      if (!Read(at, piece.data(), n)) return false;
      sum = crc32(sum, piece.data(), n);
      at += n;
    }
    return sum == read.sum;
  }

 private:
  static constexpr uint32_t kLookPiece = 1 << 20;
  int handle = -1;
};

// The rebuild so far: the records it holds, and how far into the event file
// (in bytes) what they were made of reaches. A partial record at the end of
// the old file is left out; records another program appended behind it
// start where it ends.
struct Rebuild {
  rt::TypedFile<EventRecord> file;
  int32_t kept = 0;
  int64_t reaches = 0;
  bool looked = false;  // what the copy read was looked at again
};

// Another program wrote to the event file during the rebuild (the stamp
// changed from seen to now). A change of its mode, owner or times is no
// rewrite: the records read are still there, byte for byte, as their
// checksum shows (looked at once). Whole records appended behind them are
// carried into the rebuild; a file cut, half a record appended, or a
// rewrite where it was read is not (false).
bool CarryAppended(Rebuild& rebuild, const std::string& target, uint16_t held, const WhatWasRead& read,
                   const platform::FileStamp& now) {
  if (now.size < rebuild.reaches || (now.size - rebuild.reaches) % kRecordBytes != 0) return false;
  Look look(target, held);
  if (!rebuild.looked) {
    if (!look.StillAsRead(read)) return false;
    rebuild.looked = true;
  }
  EventRecord record;
  for (int64_t whole = (now.size - rebuild.reaches) / kRecordBytes; whole > 0; --whole) {
    if (!look.Read(rebuild.reaches, &record, uint32_t(kRecordBytes))) return false;
    rebuild.reaches += kRecordBytes;
    CopyRecord(record, record);
    rt::Seek(rebuild.file, rebuild.kept++);  // over the blank record of a file that had only n
    rt::file::Write(rebuild.file, record);
  }
  rt::Flush(rebuild.file);
  return true;
}

// Puts the rebuild in the event file's place, the event file still held
// open as it was when the rebuild began (stamp seen). What another program
// did to it meanwhile is looked at last before the rename: records appended
// are carried over. False when the deletion gives way: the rebuild would
// stand for a file that is no more.
bool PutInPlace(Rebuild& rebuild, const std::string& target, platform::FileStamp seen, const WhatWasRead& read) {
  const uint16_t held = uint16_t(EventFile.handle);
  for (int round = 0; round < kRounds; ++round) {
    if (!platform::NameLeadsTo(target, held) ||
        !platform::NameLeadsTo(rebuild.file.name, uint16_t(rebuild.file.handle)))
      return false;
    platform::FileStamp now = platform::StampOf(held);
    if (!(now == seen)) {
      if (!CarryAppended(rebuild, target, held, read, now)) return false;
      seen = now;
      continue;
    }
    bool checking = rt::IOChecking;
    rt::IOChecking = false;
    rt::ReplaceHeld(rebuild.file, target, EventFile, &seen);
    int error = rt::IOResult();
    rt::IOChecking = checking;
    if (error == 0) return true;
    if (error != platform::SharingViolation) rt::RunError(error, EventFileName);
  }
  return false;
}

// Removes the rebuild file of a deletion that does not end well, while it
// is still held (no other program can have taken its name meanwhile).
void Discard(rt::TypedFile<EventRecord>& rebuild) {
  bool checking = rt::IOChecking;
  rt::IOChecking = false;
  if (rebuild.state != rt::FileState::Closed && platform::NameLeadsTo(rebuild.name, uint16_t(rebuild.handle)))
    rt::Erase(rebuild);
  rt::Close(rebuild);
  rt::IOResult();
  rt::IOChecking = checking;
}

// An ending signal that comes during the rebuild waits for its end, so
// that no rebuild file is left behind: from the answer until the event
// file is closed again.
struct EndHeld {
  EndHeld() { platform::HoldProgramEnd(); }
  ~EndHeld() { platform::ReleaseProgramEnd(); }
  EndHeld(const EndHeld&) = delete;
  EndHeld& operator=(const EndHeld&) = delete;
};

// Copies every record but n into the rebuild, each record read counted in
// read.
void CopyAllBut(int32_t n, Rebuild& rebuild, WhatWasRead& read) {
  int32_t last = rt::FileSize(EventFile) - 1;
  EventRecord copy;
  int drawn = -1;  // cells of the bar on the screen
  for (int32_t i = 0;; ++i) {
    // Drawing the same bar again would change no cell.
    if (screen::ProgressBarCells(i, last) != drawn) {
      screen::DrawProgressBar(kDone, kRest, 14, 14, i, last, 15, 10);
      drawn = screen::ProgressBarCells(i, last);
    }
    rt::Seek(EventFile, i);
    rt::file::Read(EventFile, RecordBuffer);
    read.Add(RecordBuffer);
    if (i != n) {
      CopyRecord(RecordBuffer, copy);
      rt::Seek(rebuild.file, rebuild.kept);
      rt::file::Write(rebuild.file, copy);
      ++rebuild.kept;
    }
    if (i >= last) break;
  }
  if (rebuild.kept == 0) {
    // The only record went: the file starts afresh, as a new one would.
    BlankRecordBuffer();
    rt::file::Write(rebuild.file, RecordBuffer);
  }
}

// Copies every record but n into the rebuild file, then puts the rebuild
// file in the event file's place. Both are held open until then, so no
// other program opens either of them meanwhile. On every way out that does
// not end in the replacement, the rebuild file is removed; an error that
// another program's change to the event file caused (a file cut during the
// copy) is reported as that change (error 32).
void RebuildWithout(int32_t n) {
  EndHeld held;
  screen::OpenWindow(13, 7, 66, 11, 14, 1, "Hinweis");
  screen::SetColours(15, 1);
  screen::WriteCentred("INDEX WIRD ERNEUERT", 9);

  OpenEventFile();
  const platform::FileStamp start = platform::StampOf(uint16_t(EventFile.handle));
  // Through a link the file it leads to is rebuilt, beside itself, and the
  // link stays a link.
  std::string target = TrueEventFileName();
  Rebuild rebuild;
  CreateRebuildFile(rebuild.file, RebuildFileBeside(target));
  bool inPlace = false;
  try {
    WhatWasRead read;
    CopyAllBut(n, rebuild, read);
    rebuild.reaches = start.size;  // a partial record at the end is dropped
    // Putting the rebuild file on the disk can take a while: show the full
    // bar meanwhile, not the last one presented.
    platform::PresentNow();
    rt::Flush(rebuild.file);
    inPlace = PutInPlace(rebuild, target, start, read);
  } catch (const rt::ProgramEnd&) {
    Discard(rebuild.file);
    if (platform::StampOf(uint16_t(EventFile.handle)).size < start.size)
      rt::RunError(platform::SharingViolation, EventFileName);
    throw;
  }
  if (!inPlace) {
    Discard(rebuild.file);
    rt::RunError(platform::SharingViolation, EventFileName);
  }
  CloseEventFile();
  rt::Close(rebuild.file);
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
