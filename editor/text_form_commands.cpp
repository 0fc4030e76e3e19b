#include "editor/text_form_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/command_line.h"
#include "editor/event_file.h"
#include "editor/text_form.h"
#include "errreport/plain_words.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "screen/screen.h"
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

// A file as the user knows it: as typed, never under its DOS alias.
std::string Shown(const std::string& dosName) { return platform::HostNameForMessage(dosName); }

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "PIVARA: %s\n", message.c_str());
  std::fflush(stderr);
  rt::Halt(TextFormCommandFailed);
}

// In the words of the line after an error report, with why DOS refused the file.
std::string ErrorText(int number, const std::string& dosName) {
  return errreport::PlainWordsAndNumber(number, dosName);
}

// Ends the program when the file operations since the last check failed.
void Check(const std::string& doing, const std::string& dosName) {
  if (int e = rt::IOResult()) Fail("cannot " + doing + " " + Shown(dosName) + ": " + ErrorText(e, dosName));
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
std::string ReadWholeFile(const std::string& name) {
  rt::File f;
  rt::FileMode = platform::OpenRead;
  rt::Assign(f, name);
  rt::Reset(f, 1);
  int32_t length = rt::FileSize(f);
  Check("read", name);
  std::string bytes(std::size_t(length > 0 ? length : 0), '\0');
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

// "-" is standard input, for the text only.
constexpr std::string_view kStandardInput = "-";

// The event file is a file of DOS's: "-" is no name for it.
void RefuseStandardInputAsEventFile(const std::string& eventFile) {
  if (eventFile == kStandardInput)
    Fail("- (standard input) is read only as the text of --import-text; an event file is a file of its own, "
         "and one named - is given as ./-");
}

// The editor rebuilds its file through PIVARA.TMP, and a deletion there
// overwrites whatever holds that name: it is no event file's name,
// whatever the directory.
void RefuseRebuildFileNameAsTarget(const std::string& eventFile) {
  std::size_t cut = eventFile.find_last_of("\\/:");
  std::string own = eventFile.substr(cut == std::string::npos ? 0 : cut + 1);
  if (screen::UpperCaseAscii(own) != RebuildFileName) return;
  std::fprintf(stderr, "PIVARA: %s: PIVARA.TMP is the name the editor rebuilds its file through, and a deletion "
                       "there overwrites it; give the event file another name\n", Shown(eventFile).c_str());
  std::fflush(stderr);
  rt::Halt(RefusedRebuildFileName);
}

// The host file a text name leads to when it is a pipe, a device or a
// socket: what DOS cannot open, but streams a text well enough. Empty for
// anything else, which DOS reads or refuses.
std::string StreamBehind(const std::string& textFile) {
  platform::DosPath path = platform::ResolveDosName(textFile);
  struct stat st;
  if (path.error || !path.exists || path.drive != platform::DriveC || ::stat(path.host.c_str(), &st) != 0) return {};
  return S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode) ? path.host : std::string();
}

// A text as it streams in, scanned as it comes: a text that goes wrong
// early (endless bytes from a device, a table that never ends) is not
// read to its end.
std::string ReadStream(int fd, const std::string& textFile) {
  std::string text;
  EventTextScan scan;
  scan.keepPieces = false;
  char block[1 << 16];
  while (!scan.mistake) {
    ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read " + Shown(textFile) + ": " + std::strerror(errno));
    if (n == 0) break;
    text.append(block, std::size_t(n));
    ScanEventText(scan, std::string_view(block, std::size_t(n)));
  }
  return text;
}

// The text: standard input for "-", a pipe or device as it streams, any
// other file through DOS, which refuses a directory as it always does.
std::string ReadTextFile(const std::string& textFile) {
  if (textFile == kStandardInput) return ReadStream(STDIN_FILENO, "standard input");
  std::string host = StreamBehind(textFile);
  if (host.empty()) return ReadWholeFile(textFile);
  int fd;
  do fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail("cannot read " + Shown(textFile) + ": " + std::strerror(errno));
  std::string text = ReadStream(fd, textFile);
  ::close(fd);
  return text;
}

// The text's first mistake ends the command, before anything is written.
void CheckText(const std::string& text, const std::string& textFile) {
  std::optional<TextFormMistake> mistake = ReadEventText(text, [](const EventRecord&) {});
  if (mistake)
    Fail((textFile == kStandardInput ? std::string("standard input") : Shown(textFile)) + ":" +
         std::to_string(mistake->line) + ":" + std::to_string(mistake->column) + ": " + mistake->what);
}

}  // namespace

void ExportEventFile(const std::string& eventFile) {
  CheckedFiles checked;
  RefuseStandardInputAsEventFile(eventFile);
  const std::string bytes = ReadWholeFile(eventFile);
  std::vector<EventRecord> records(bytes.size() / sizeof(EventRecord));
  // The text of no record would be one that --import-text refuses: an
  // event file holds at least one, as the editor makes it.
  if (records.empty())
    Fail(Shown(eventFile) + ": no whole record in the file (" + std::to_string(bytes.size()) +
         " bytes; a record has 1085), so there is no text to write");
  std::memcpy(records.data(), bytes.data(), records.size() * sizeof(EventRecord));
  if (std::size_t rest = bytes.size() % sizeof(EventRecord))
    std::fprintf(stderr, "PIVARA: %s: the last %zu bytes are no whole record and are left out of the text\n",
                 Shown(eventFile).c_str(), rest);

  std::string text = EventsToText(records);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    Fail(std::string("cannot write the text to standard output: ") + std::strerror(errno));
}

void ImportEventText(const std::string& textFile, const std::string& eventFile, bool replaceExisting) {
  CheckedFiles checked;
  RefuseStandardInputAsEventFile(eventFile);
  RefuseRebuildFileNameAsTarget(eventFile);
  // Read twice, table by table: checked whole first, written only then, so
  // that memory stays that of the text and a mistake writes nothing.
  const std::string text = ReadTextFile(textFile);
  CheckText(text, textFile);

  const bool exists = platform::Int21_4300_GetAttributes(eventFile).ok();
  if (exists && !replaceExisting) Fail(Shown(eventFile) + " exists already; --force replaces it");
  // Through a link the file it leads to is replaced, and the link stays.
  const std::string target = exists ? Truename(eventFile) : eventFile;
  const std::string through = RebuildFileBeside(target);
  if (textFile != kStandardInput && Truename(through) == Truename(textFile))
    Fail(Shown(textFile) + " has the name of the file the event file is written through; rename the text first");

  // Held open until it is replaced, so that no other program opens it
  // meanwhile: an editor could put its own rebuild in its place.
  rt::TypedFile<EventRecord> held;
  if (exists) {
    rt::FileMode = platform::OpenReadWrite;
    rt::Assign(held, target);
    rt::Reset(held);
    if (int e = rt::IOResult()) Fail("cannot write " + Shown(eventFile) + ": " + ErrorText(e, target));
  }
  rt::TypedFile<EventRecord> fresh;
  CreateRebuildFile(fresh, through);
  if (int e = rt::IOResult())
    Fail("cannot create " + Shown(through) + " to write " + Shown(eventFile) + " through: " + ErrorText(e, through));
  ReadEventText(text, [&](const EventRecord& r) { rt::file::Write(fresh, r); });
  rt::Flush(fresh);
  if (int e = rt::IOResult()) {
    Discard(fresh);
    Fail("cannot write " + Shown(through) + ": " + ErrorText(e, through));
  }
  // Renamed while still open. Without --force a plain rename, which never
  // replaces a file that appeared meanwhile; with it, whatever a program
  // without locks wrote to the old file goes with it.
  if (exists) rt::ReplaceHeld(fresh, target, held);
  else rt::Rename(fresh, target);
  if (int e = rt::IOResult()) {
    Discard(fresh);
    Fail("cannot write " + Shown(eventFile) + ": " + ErrorText(e, target));
  }
  // Its data was on the disk before the rename: what the closes say now
  // changes nothing.
  rt::Close(fresh);
  if (exists) rt::Close(held);
}

}  // namespace editor

