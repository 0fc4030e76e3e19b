#include "editor/event_file.h"

#include <cstring>

#include "editor/command_line.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_sharing.h"
#include "platform/machine.h"
#include "runtime/program_end.h"
#include "screen/screen.h"

namespace editor {

namespace {
constexpr std::string_view kOtherRebuildName = "PIVARA.$$$";
// About two seconds in all.
constexpr uint16_t kPauseBetweenTries = 20, kRetries = 100;
}  // namespace

std::string EventFileName;
rt::TypedFile<EventRecord> EventFile;
EventRecord RecordBuffer{};

namespace {
// The name stays: the start-up sets it from the command line each time.
const bool recordBufferReset = platform::ResetAtPowerOn("editor/event_file", [] { RecordBuffer = {}; });
}  // namespace

void OpenEventFile() {
  rt::Assign(EventFile, EventFileName);
  // An edit goes into the file under the name or nowhere: a file another
  // program renamed away (cp E.DAT n && mv n E.DAT) would take it to its
  // end without a word.
  EventFile.writesUnderItsName = true;
  rt::Reset(EventFile);
}

void CloseEventFile() { rt::Close(EventFile); }

void TakeTurnsWithOtherPrograms() { platform::Int21_440B_SetSharingRetry(kPauseBetweenTries, kRetries); }

int32_t EventCount() {
  OpenEventFile();
  int32_t count = rt::FileSize(EventFile);
  CloseEventFile();
  return count;
}

void ReadEventRecord(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Read(EventFile, RecordBuffer);
  CloseEventFile();
}

void WriteEventRecord(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Write(EventFile, RecordBuffer);
  CloseEventFile();
}

void BlankRecordBuffer() {
  for (auto& line : RecordBuffer.EventText) line.len = 0;
  RecordBuffer.Article = 0;
  RecordBuffer.Amount = rt::Real48{};
  RecordBuffer.Direction = 0;
  RecordBuffer.AffectsAdvert = 0;
  RecordBuffer.AffectsExtra = 0;
  RecordBuffer.SpareByte = 0;
  RecordBuffer.Active = 0;
  std::memset(RecordBuffer.Reserved, 0, sizeof RecordBuffer.Reserved);
  RecordBuffer.Marked = 0;
  for (auto& text : RecordBuffer.SpareText) text.len = 0;
}

void CreateEventFile() {
  BlankRecordBuffer();
  if (platform::Int21_4300_GetAttributes(EventFileName).ok()) {
    // Something holds the name already. A file that opens is cut to the
    // blank record in place; anything else fails its open with the report.
    OpenEventFile();
    rt::file::Write(EventFile, RecordBuffer);
    rt::Truncate(EventFile);
    CloseEventFile();
    return;
  }
  rt::TypedFile<EventRecord> fresh;
  // Checked, so that a file that did not become the event file is not left
  // behind; the error then ends the program as it would have.
  bool checking = rt::IOChecking;
  rt::IOChecking = false;
  CreateRebuildFile(fresh, RebuildFileBeside(EventFileName));
  if (int error = rt::IOResult()) {
    // The user named the event file, not the file it is made through;
    // only one that another program holds is named itself.
    rt::IOChecking = checking;
    rt::RunError(error, error == platform::SharingViolation ? fresh.name : EventFileName);
  }
  rt::file::Write(fresh, RecordBuffer);
  rt::Flush(fresh);
  // A plain rename: it never replaces a file that appeared meanwhile. The
  // file is held open until it has its name, so that no other program
  // takes it meanwhile for a left-over.
  rt::Rename(fresh, EventFileName);
  int error = rt::IOResult();
  if (error) {
    rt::Erase(fresh);
    rt::IOResult();
  }
  if (fresh.state != rt::FileState::Closed) rt::Close(fresh);
  if (int closing = rt::IOResult(); !error) error = closing;
  rt::IOChecking = checking;
  if (error) rt::RunError(error, EventFileName);
  rt::Assign(EventFile, EventFileName);
}

std::string RebuildFileBeside(std::string_view eventFileName) {
  std::size_t cut = eventFileName.find_last_of("\\/:");
  std::string_view dir = cut == std::string_view::npos ? std::string_view() : eventFileName.substr(0, cut + 1);
  std::string_view own = eventFileName.substr(dir.size());
  std::string_view name = screen::UpperCaseAscii(own) == RebuildFileName ? kOtherRebuildName : RebuildFileName;
  return std::string(dir) + std::string(name);
}

void CreateRebuildFile(rt::TypedFile<EventRecord>& f, const std::string& name) {
  rt::Assign(f, name);
  // A file another program holds open there is its rebuild, still running:
  // it is left alone (error 32). The erase refuses what is not a plain
  // file, with the report.
  if (platform::Int21_4300_GetAttributes(name).ok()) rt::EraseUnused(f);
  rt::RewriteNew(f);
}

std::string TrueEventFileName() {
  std::string full;
  return platform::Int21_60_Truename(EventFileName, full).ok() ? full : EventFileName;
}

void ToggleMark(int32_t n) {
  OpenEventFile();
  rt::Seek(EventFile, n);
  rt::file::Read(EventFile, RecordBuffer);
  RecordBuffer.Marked = RecordBuffer.Marked == 1 ? 0 : 1;
  rt::Seek(EventFile, n);
  rt::file::Write(EventFile, RecordBuffer);
  CloseEventFile();
}

void CopyRecord(const EventRecord& from, EventRecord& to) {
  EventRecord copy{};  // built apart, so that from and to may be the same record
  for (int i = 0; i < EventTextLines; ++i) copy.EventText[i] = from.EventText[i].view();
  copy.Article = from.Article;
  copy.Amount = from.Amount;
  copy.Direction = from.Direction;
  copy.AffectsAdvert = from.AffectsAdvert;
  copy.AffectsExtra = from.AffectsExtra;
  copy.SpareByte = from.SpareByte;
  copy.Active = from.Active;
  std::memcpy(copy.Reserved, from.Reserved, sizeof copy.Reserved);
  copy.Marked = from.Marked;
  for (int i = 0; i < SpareTextCount; ++i) copy.SpareText[i] = from.SpareText[i].view();
  to = copy;
}

}  // namespace editor
