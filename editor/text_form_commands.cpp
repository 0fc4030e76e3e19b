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

// Records read at a time, within what one call can carry, and the text
// of the export written at a time.
constexpr uint16_t kRecordsAtATime = 60;
constexpr uint16_t kChunk = uint16_t(kRecordsAtATime * sizeof(EventRecord));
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

std::string Truename(const std::string& name) {
  std::string full;
  return platform::Int21_60_Truename(name, full).ok() ? full : name;
}

// "-" is standard input, for the text only.
constexpr std::string_view kStandardInput = "-";

// The event file is a file of DOS's: "-" is no name for it.
void RefuseStandardInputAsEventFile(const std::string& eventFile) {
  if (eventFile == kStandardInput)
    Fail(
        "- (standard input) is read only as the text of --import-text; an event file is a file of its own, "
        "and one named - is given as ./-");
}

// The editor rebuilds its file through PIVARA.TMP, and a deletion there
// overwrites whatever holds that name: it is no event file's name,
// whatever the directory.
void RefuseRebuildFileNameAsTarget(const std::string& eventFile) {
  std::size_t cut = eventFile.find_last_of("\\/:");
  std::string own = eventFile.substr(cut == std::string::npos ? 0 : cut + 1);
  if (screen::UpperCaseAscii(own) != RebuildFileName) return;
  // clang-format off
  std::fprintf(stderr, "PIVARA: %s: PIVARA.TMP is the name the editor rebuilds its file through, and a deletion "
                       "there overwrites it; give the event file another name\n", Shown(eventFile).c_str());
  // clang-format on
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

// The text to import: a file of DOS's, read a block at a time (again for
// each pass over it), or a stream (standard input, a pipe, a device), read
// once as the text is read, so that one that goes wrong early (endless
// bytes from a device, a table that never ends) is not read to its end.
struct TextSource {
  std::string dosName;
  std::string name;  // as a mistake names it
  rt::File file;     // a file's
  int fd = -1;       // a stream's
  bool ownFd = false;
  bool read = false;  // a stream is read once
  TextSource() = default;
  TextSource(const TextSource&) = delete;
  ~TextSource() {
    if (ownFd) ::close(fd);
  }
};

[[noreturn]] void FailForMistake(const TextSource& source, const TextFormMistake& mistake) {
  Fail(source.name + ":" + std::to_string(mistake.line) + ":" + std::to_string(mistake.column) + ": " + mistake.what);
}

// The text of a file from its start, a block at a time, to each, until it
// wants no more. 0, or the error of a read.
int EachBlock(TextSource& source, const std::function<bool(std::string_view)>& each) {
  rt::Seek(source.file, 0);
  std::vector<char> block(kChunk);
  for (uint16_t got = kChunk; got == kChunk;) {
    rt::BlockRead(source.file, block.data(), kChunk, &got);
    if (int e = rt::IOResult()) return e;
    if (got == 0 || !each(std::string_view(block.data(), got))) break;
  }
  return 0;
}

// The text: standard input for "-", a pipe or device as it streams, any
// other file through DOS, which refuses a directory as it always does. A
// file that could hold more events than an event file holds records is
// counted first, and refused before anything is written.
void OpenText(TextSource& source, const std::string& textFile) {
  source.dosName = textFile;
  source.name = textFile == kStandardInput ? std::string("standard input") : Shown(textFile);
  if (textFile == kStandardInput) {
    source.fd = STDIN_FILENO;
    return;
  }
  std::string host = StreamBehind(textFile);
  if (!host.empty()) {
    do source.fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (source.fd < 0 && errno == EINTR);
    if (source.fd < 0) Fail("cannot read " + Shown(textFile) + ": " + std::strerror(errno));
    source.ownFd = true;
    return;
  }
  rt::FileMode = platform::OpenRead;
  rt::Assign(source.file, textFile);
  rt::Reset(source.file, 1);
  // DOS gives a length of up to 4 GiB; in records of a byte the run time's
  // signed count passes 2^31 - 1 from 2 GiB on.
  const uint32_t length = uint32_t(rt::FileSize(source.file));
  Check("read", textFile);
  if (length < ShortestTextOfTooManyEvents) return;
  EventHeaderBound bound;
  int e = EachBlock(source, [&](std::string_view block) {
    bound.Count(block);
    return true;
  });
  if (!e && !bound.MayPass()) return;
  EventTextScan check;
  check.keepPieces = false;
  if (!e)
    e = EachBlock(source, [&](std::string_view block) {
      ScanEventText(check, block);
      return !check.mistake;
    });
  if (e) Fail("cannot read " + Shown(textFile) + ": " + ErrorText(e, textFile));
  if (check.mistake) FailForMistake(source, *check.mistake);
}

// What a reading of the text came to: its first mistake, or why it could
// not be read (nothing when it read well).
struct TextRead {
  std::optional<TextFormMistake> mistake;
  std::string failure;
};

// Reads the text table by table, each record to take.
TextRead ReadText(TextSource& source, const std::function<void(const EventRecord&)>& take) {
  EventTextReader reader(take);
  if (source.fd < 0) {
    if (int e = EachBlock(source, [&](std::string_view block) { return reader.Read(block); }))
      return {std::nullopt, "cannot read " + source.name + ": " + ErrorText(e, source.dosName)};
    return {reader.End(), {}};
  }
  source.read = true;
  std::vector<char> block(1 << 16);
  for (bool more = true; more;) {
    ssize_t n = ::read(source.fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {std::nullopt, "cannot read " + source.name + ": " + std::strerror(errno)};
    more = n > 0 && reader.Read(std::string_view(block.data(), std::size_t(n)));
  }
  return {reader.End(), {}};
}

// A text with a mistake is told of first, whatever else is wrong: its
// words come before any refusal that follows from writing.
[[noreturn]] void FailAfterChecking(TextSource& source, const std::string& message) {
  if (!source.read) {
    TextRead read = ReadText(source, [](const EventRecord&) {});
    if (read.mistake) FailForMistake(source, *read.mistake);
    if (!read.failure.empty()) Fail(read.failure);
  }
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
      Fail(Shown(eventFile) +
           ": another program wrote to the file while it was read, so the text is not one "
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
    FailAfterChecking(
        source, Shown(textFile) + " has the name of the file the event file is written through; rename the text first");

  // Held open until it is replaced, so that no other program opens it
  // meanwhile: an editor could put its own rebuild in its place.
  rt::TypedFile<EventRecord> held;
  if (exists) {
    rt::FileMode = platform::OpenReadWrite;
    rt::Assign(held, target);
    rt::Reset(held);
    if (int e = rt::IOResult())
      FailAfterChecking(source, "cannot write " + Shown(eventFile) + ": " + ErrorText(e, target));
  }
  rt::TypedFile<EventRecord> fresh;
  CreateRebuildFile(fresh, through);
  if (int e = rt::IOResult())
    FailAfterChecking(source, "cannot create " + Shown(through) + " to write " + Shown(eventFile) +
                                  " through: " + ErrorText(e, through));
  // Checked and written in the same pass; a mistake anywhere discards what
  // was written, and the event file was never touched.
  TextRead read = ReadText(source, [&](const EventRecord& r) { rt::file::Write(fresh, r); });
  if (read.mistake || !read.failure.empty()) {
    Discard(fresh);
    if (read.mistake) FailForMistake(source, *read.mistake);
    Fail(read.failure);
  }
  if (source.fd < 0) {
    rt::Close(source.file);
    if (int e = rt::IOResult()) {
      Discard(fresh);
      Fail("cannot read " + Shown(textFile) + ": " + ErrorText(e, textFile));
    }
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
