#include "editor/text_form_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/event_file.h"
#include "editor/text_form.h"
#include "errreport/messages.h"
#include "platform/codepage.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_sharing.h"
#include "runtime/files.h"
#include "runtime/program_end.h"

namespace editor {

namespace {

// Bytes moved per call: whole records, within what one call can carry.
constexpr uint16_t kChunk = uint16_t(60 * sizeof(EventRecord));

// File errors are answered here, as the language's {$I-} mode allows:
// checking is off while a command runs, and back on afterwards.
struct CheckedFiles {
  CheckedFiles() : mode(rt::FileMode), checking(rt::IOChecking) {
    rt::IOChecking = false;
    rt::IOResult();
  }
  ~CheckedFiles() {
    rt::IOResult();
    rt::FileMode = mode;
    rt::IOChecking = checking;
  }
  uint8_t mode;
  bool checking;
};

std::string Shown(const std::string& dosName) { return platform::Cp437ToUtf8(dosName); }

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "PIVARA: %s\n", message.c_str());
  std::fflush(stderr);
  rt::Halt(TextFormCommandFailed);
}

std::string ErrorText(int number) {
  // The message table has no text for it.
  if (number == platform::SharingViolation) return "error 32 (in use by another program)";
  errreport::ErrorDescription d =
      errreport::Lookup(errreport::DefaultClassNames(), errreport::DefaultMessageTable(), number);
  return "error " + std::to_string(number) + " (" + platform::Cp437ToUtf8(d.Text) + ")";
}

// Ends the program when the file operations since the last check failed.
void Check(const std::string& doing, const std::string& dosName) {
  if (int e = rt::IOResult()) Fail("cannot " + doing + " " + Shown(dosName) + ": " + ErrorText(e));
}

// A file written only part of the way is not left behind.
// It is removed while still held, so that no other program can take it
// meanwhile.
void Discard(rt::File& f) {
  rt::IOResult();
  rt::Erase(f);
  rt::IOResult();
  if (f.state != rt::FileState::Closed) rt::Close(f);
  rt::IOResult();
}

// The whole file, read through DOS; its length comes first.
std::vector<uint8_t> ReadWholeFile(const std::string& name) {
  rt::File f;
  rt::FileMode = platform::OpenRead;
  rt::Assign(f, name);
  rt::Reset(f, 1);
  int32_t length = rt::FileSize(f);
  Check("read", name);
  std::vector<uint8_t> bytes(std::size_t(length > 0 ? length : 0));
  for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
    uint16_t n = uint16_t(std::min<std::size_t>(kChunk, bytes.size() - at));
    rt::BlockRead(f, bytes.data() + at, n);
    Check("read", name);
  }
  rt::Close(f);
  Check("read", name);
  return bytes;
}

std::string Truename(const std::string& name) {
  std::string full;
  return platform::Int21_60_Truename(name, full).ok() ? full : name;
}

}  // namespace

void ExportEventFile(const std::string& eventFile) {
  CheckedFiles checked;
  std::vector<uint8_t> bytes = ReadWholeFile(eventFile);
  std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
  if (!records.empty()) std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
  if (std::size_t rest = bytes.size() % sizeof(EventRecord))
    std::fprintf(stderr, "PIVARA: %s: the last %zu bytes are no whole record and are left out of the text\n",
                 Shown(eventFile).c_str(), rest);

  std::string text = EventsToText(records);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    Fail(std::string("cannot write the text to standard output: ") + std::strerror(errno));
}

void ImportEventText(const std::string& textFile, const std::string& eventFile, bool replaceExisting) {
  CheckedFiles checked;
  std::vector<uint8_t> bytes = ReadWholeFile(textFile);
  TextFormResult text = EventsFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (text.mistake)
    Fail(Shown(textFile) + ":" + std::to_string(text.mistake->line) + ":" + std::to_string(text.mistake->column) +
         ": " + text.mistake->what);

  const bool exists = platform::Int21_4300_GetAttributes(eventFile).ok();
  if (exists && !replaceExisting) Fail(Shown(eventFile) + " exists already; --force replaces it");
  // Through a link the file it leads to is replaced, and the link stays.
  const std::string target = exists ? Truename(eventFile) : eventFile;
  const std::string through = RebuildFileBeside(target);
  if (Truename(through) == Truename(textFile))
    Fail(Shown(textFile) + " has the name of the file the event file is written through; rename the text first");

  // Held open until it is replaced, so that no other program opens it
  // meanwhile: an editor could put its own rebuild in its place.
  rt::TypedFile<EventRecord> held;
  if (exists) {
    rt::FileMode = platform::OpenReadWrite;
    rt::Assign(held, target);
    rt::Reset(held);
    if (int e = rt::IOResult()) Fail("cannot write " + Shown(eventFile) + ": " + ErrorText(e));
  }
  rt::TypedFile<EventRecord> fresh;
  CreateRebuildFile(fresh, through);
  if (int e = rt::IOResult())
    Fail("cannot create " + Shown(through) + " to write " + Shown(eventFile) + " through: " + ErrorText(e));
  for (const EventRecord& r : text.records) rt::Write(fresh, r);
  rt::Flush(fresh);
  if (int e = rt::IOResult()) {
    Discard(fresh);
    Fail("cannot write " + Shown(through) + ": " + ErrorText(e));
  }
  // Renamed while still open. Without --force a plain rename, which never
  // replaces a file that appeared meanwhile.
  if (exists) rt::ReplaceHeld(fresh, target, held, platform::StampOf(uint16_t(held.handle)));
  else rt::Rename(fresh, target);
  if (int e = rt::IOResult()) {
    Discard(fresh);
    Fail("cannot write " + Shown(eventFile) + ": " + ErrorText(e));
  }
  // Its data was on the disk before the rename: what the closes say now
  // changes nothing.
  rt::Close(fresh);
  if (exists) rt::Close(held);
}

}  // namespace editor
