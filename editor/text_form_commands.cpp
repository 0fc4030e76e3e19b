#include "editor/text_form_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "editor/command_line.h"
#include "editor/event_file.h"
#include "editor/text_form.h"
#include "errreport/plain_words.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/file_identity.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "screen/screen.h"

namespace editor {

namespace {

// Bytes moved per call: whole records, within what one call can carry.
constexpr uint16_t kChunk = uint16_t(60 * sizeof(EventRecord));
// The export's pieces: records read at a time, text written at a time.
constexpr uint16_t kRecordsAtATime = 60;
constexpr std::size_t kTextAtATime = 256 * 1024;
// A file that changes under every reading is left after this many.
constexpr int kReadingsAtMost = 3;

// A text written to a descriptor. On a file it can be taken back to where
// the descriptor stood at the start.
class DescriptorSink : public TextSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int flags = ::fcntl(fd, F_GETFL);
    start_ = flags >= 0 && (flags & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
  }
  bool Write(std::string_view text) override {
    while (!text.empty()) {
      ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      text.remove_prefix(std::size_t(n));
    }
    return true;
  }
  bool TakeBack() override {
    return start_ >= 0 && ::ftruncate(fd_, start_) == 0 && ::lseek(fd_, start_, SEEK_SET) == start_;
  }

 private:
  int fd_;
  off_t start_ = -1;  // -1: not a file
};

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
  // DOS gives a length of up to 4 GiB; in records of a byte the run time's
  // signed count passes 2^31 - 1 from 2 GiB on.
  const uint32_t length = uint32_t(rt::FileSize(f));
  Check("read", name);
  std::string bytes(length, '\0');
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

// The text to import: a file of DOS's, whole in memory, or a stream
// (standard input, a pipe, a device) read as the text is read, so that one
// that goes wrong early (endless bytes from a device, a table that never
// ends) is not read to its end.
struct TextSource {
  std::string name;  // as a mistake names it
  std::string text;  // a file's
  int fd = -1;       // a stream's
  bool ownFd = false;
  bool read = false;  // a stream is read once
  TextSource() = default;
  TextSource(const TextSource&) = delete;
  ~TextSource() {
    if (ownFd) ::close(fd);
  }
};

// The text: standard input for "-", a pipe or device as it streams, any
// other file through DOS, which refuses a directory as it always does.
void OpenText(TextSource& source, const std::string& textFile) {
  source.name = textFile == kStandardInput ? std::string("standard input") : Shown(textFile);
  if (textFile == kStandardInput) {
    source.fd = STDIN_FILENO;
    return;
  }
  std::string host = StreamBehind(textFile);
  if (host.empty()) {
    source.text = ReadWholeFile(textFile);
    return;
  }
  do source.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (source.fd < 0 && errno == EINTR);
  if (source.fd < 0) Fail("cannot read " + Shown(textFile) + ": " + std::strerror(errno));
  source.ownFd = true;
}

// Reads the text table by table, each record to take; the first mistake.
std::optional<TextFormMistake> ReadText(TextSource& source, const std::function<void(const EventRecord&)>& take) {
  if (source.fd < 0) return ReadEventText(source.text, take);
  source.read = true;
  EventTextReader reader(take);
  std::vector<char> block(1 << 16);
  for (bool more = true; more;) {
    ssize_t n = ::read(source.fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot read " + source.name + ": " + std::strerror(errno));
    more = n > 0 && reader.Read(std::string_view(block.data(), std::size_t(n)));
  }
  return reader.End();
}

[[noreturn]] void FailForMistake(const TextSource& source, const TextFormMistake& mistake) {
  Fail(source.name + ":" + std::to_string(mistake.line) + ":" + std::to_string(mistake.column) + ": " + mistake.what);
}

// A text with a mistake is told of first, whatever else is wrong: its
// words come before any refusal that follows from writing.
[[noreturn]] void FailAfterChecking(TextSource& source, const std::string& message) {
  if (!source.read)
    if (std::optional<TextFormMistake> mistake = ReadText(source, [](const EventRecord&) {}))
      FailForMistake(source, *mistake);
  Fail(message);
}

// The text of the file's first records, read a few at a time, to sink.
// False when a read failed (the file cut meanwhile, or a fault).
bool WriteText(rt::TypedFile<EventRecord>& f, uint32_t records, TextSink& sink) {
  std::string text = EventTextHeading(records);
  std::vector<EventRecord> piece(kRecordsAtATime);
  for (uint32_t done = 0; done < records;) {
    const uint16_t n = uint16_t(std::min<uint32_t>(kRecordsAtATime, records - done));
    uint16_t got = 0;
    rt::BlockRead(f, piece.data(), n, &got);
    for (uint16_t i = 0; i < got; ++i) WriteEvent(text, piece[i]);
    done += got;
    if (text.size() >= kTextAtATime || done == records || got < n) {
      if (!sink.Write(text)) Fail(std::string("cannot write the text to standard output: ") + std::strerror(errno));
      text.clear();
    }
    if (got < n) return false;
  }
  return true;
}

}  // namespace

void ExportEventFile(const std::string& eventFile, TextSink& sink) {
  CheckedFiles checked;
  RefuseStandardInputAsEventFile(eventFile);
  for (int reading = 1;; ++reading) {
    // Opened afresh for each reading, so that nothing read before is used
    // again.
    rt::TypedFile<EventRecord> f;
    rt::Assign(f, eventFile);
    rt::ResetUnshared(f);
    Check("read", eventFile);
    const platform::FileStamp before = platform::SettledStampOf(uint16_t(f.handle));
    const int64_t bytes = std::max<int64_t>(before.size, 0);
    const uint32_t records = uint32_t(bytes / int64_t(sizeof(EventRecord)));
    // The text of no record would be one that --import-text refuses: an
    // event file holds at least one, as the editor makes it.
    if (records == 0)
      Fail(Shown(eventFile) + ": no whole record in the file (" + std::to_string(bytes) +
           " bytes; a record has 1085), so there is no text to write");
    if (int64_t rest = bytes % int64_t(sizeof(EventRecord)); rest && reading == 1)
      std::fprintf(stderr, "PIVARA: %s: the last %lld bytes are no whole record and are left out of the text\n",
                   Shown(eventFile).c_str(), static_cast<long long>(rest));

    bool whole = WriteText(f, records, sink);
    if (!whole && platform::StampOf(uint16_t(f.handle)) == before) Check("read", eventFile);
    whole = whole && platform::StampOf(uint16_t(f.handle)) == before;
    rt::IOResult();
    rt::Close(f);
    rt::IOResult();
    if (whole) return;
    // Another program wrote to the file meanwhile, or cut it: the text
    // may hold a record half old, half new.
    if (!sink.TakeBack())
      Fail(Shown(eventFile) + ": another program wrote to the file while it was read, so the text is not one "
           "state of it; export it again");
    if (reading == kReadingsAtMost)
      Fail(Shown(eventFile) + ": another program wrote to the file each of the " + std::to_string(kReadingsAtMost) +
           " times it was read; no text written");
  }
}

void ExportEventFile(const std::string& eventFile) {
  DescriptorSink out(STDOUT_FILENO);
  ExportEventFile(eventFile, out);
}

void ImportEventText(const std::string& textFile, const std::string& eventFile, bool replaceExisting) {
  CheckedFiles checked;
  RefuseStandardInputAsEventFile(eventFile);
  RefuseRebuildFileNameAsTarget(eventFile);
  TextSource source;
  OpenText(source, textFile);

  const bool exists = platform::Int21_4300_GetAttributes(eventFile).ok();
  if (exists && !replaceExisting) FailAfterChecking(source, Shown(eventFile) + " exists already; --force replaces it");
  // Through a link the file it leads to is replaced, and the link stays.
  const std::string target = exists ? Truename(eventFile) : eventFile;
  const std::string through = RebuildFileBeside(target);
  if (textFile != kStandardInput && Truename(through) == Truename(textFile))
    FailAfterChecking(source, Shown(textFile) +
                                  " has the name of the file the event file is written through; rename the text first");

  // Held open until it is replaced, so that no other program opens it
  // meanwhile: an editor could put its own rebuild in its place.
  rt::TypedFile<EventRecord> held;
  if (exists) {
    rt::FileMode = platform::OpenReadWrite;
    rt::Assign(held, target);
    rt::Reset(held);
    if (int e = rt::IOResult()) FailAfterChecking(source, "cannot write " + Shown(eventFile) + ": " + ErrorText(e, target));
  }
  rt::TypedFile<EventRecord> fresh;
  CreateRebuildFile(fresh, through);
  if (int e = rt::IOResult())
    FailAfterChecking(source, "cannot create " + Shown(through) + " to write " + Shown(eventFile) +
                                  " through: " + ErrorText(e, through));
  // Checked and written in the same pass; a mistake anywhere discards what
  // was written, and the event file was never touched.
  std::optional<TextFormMistake> mistake = ReadText(source, [&](const EventRecord& r) { rt::file::Write(fresh, r); });
  if (mistake) {
    Discard(fresh);
    FailForMistake(source, *mistake);
  }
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

