// The door's readers of the BBS's files over any bytes: EXITINFO.BBS,
// DOOR32.SYS, the language file, LIMITS.RA, UserOn.BBS and the display
// files with their "more" prompt. Each gives a defined result (a refused
// drop file ends the program with exit code 0, as it must), keeps every
// text inside its field and reads nothing outside the file; what the door
// writes back keeps what it does not own.
#include <filesystem>
#include <string>

#include "door/door32_sys.h"
#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/system_files.h"
#include "door/text_display.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/headless.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// All the readers work in this one scratch directory; every case writes its file there first and
// then hands its DOS name, or the directory, to the door.
const testsupport::TempDir& Dir() { return fuzzsupport::Scratch(); }

struct StringField {
  std::size_t offset, capacity;
};
constexpr StringField kStrings[] = {
    {door::drop::LastCaller, door::drop::LastCallerLen}, {door::drop::UserName, door::drop::UserNameLen},
    {door::drop::Location, door::drop::LocationLen},     {door::drop::Handle, door::drop::HandleLen},
    {door::drop::Comment, door::drop::CommentLen},       {door::drop::DataPhone, door::drop::PhoneLen},
    {door::drop::LastTime, door::drop::TimeLen},         {door::drop::LastDate, door::drop::DateLen},
};

// Looks at the drop file image in memory, not at the file, so it serves both EXITINFO.BBS and the
// image made from DOOR32.SYS. It has to run after one of them has filled the image.
void CheckImage() {
  for (const StringField& f : kStrings)
    FUZZ_CHECK(door::ImageString(f.offset, f.capacity).size() <= f.capacity, "a text beyond its field");
  FUZZ_CHECK(door::TimeLeft() >= 1, "no minute left after reading");
  FUZZ_CHECK(door::CallerScreenLength() >= 2, "a screen of fewer than 2 lines");
}

void DropFile(const std::string& bytes) {
  Dir().write("EXITINFO.BBS", bytes);
  door::ExitInfoPath = Dir().dosFile("EXITINFO.BBS");
  try {
    door::ReadDropFile();
  } catch (const rt::ProgramEnd& end) {
    // A refusal is caught here, before the handler in the entry function would count it as a
    // failure. Together with the size check after the try it ties the outcome to the length:
    // DropFileSize - 1 bytes must be refused, DropFileSize bytes must be read.
    FUZZ_CHECK(end.code == 0 && bytes.size() < door::DropFileSize,
               "a drop file refused with " + std::to_string(end.code));
    return;
  }
  FUZZ_CHECK(bytes.size() >= door::DropFileSize, "a short drop file read");
  CheckImage();
  // Written back, the file keeps every byte but those the door owns: the
  // minutes left (at least 1) and the time of writing.
  door::WriteDropFile();
  const std::string back = Dir().read("EXITINFO.BBS");
  // Compared before the loop, because equal lengths (at least DropFileSize here) keep back[i]
  // inside the string.
  FUZZ_CHECK(back.size() == bytes.size(), "the drop file changed its length");
  for (std::size_t i = 0; i < door::DropFileSize; ++i) {
    // The minutes are one 16-bit word. The second range ends with <= and so spans TimeLen + 1
    // bytes, one more than the longest time text.
    const bool owned = (i >= door::drop::TimeLeft && i < door::drop::TimeLeft + 2) ||
                       (i >= door::drop::WriteTime && i <= door::drop::WriteTime + door::drop::TimeLen);
    if (!owned) FUZZ_CHECK(back[i] == bytes[i], "byte " + std::to_string(i) + " of the drop file changed");
  }
}

void Door32(const std::string& bytes) {
  Dir().write("DOOR32.SYS", bytes);
  door::Door32Info info;
  std::string error;
  if (!door::ReadDoor32(Dir().dosFile("DOOR32.SYS"), info, error)) {
    // The message must be a single line: neither empty nor holding a line feed.
    FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos, "a refusal without its one line");
    return;
  }
  FUZZ_CHECK(info.commType >= 0 && info.commType <= 2, "a comm type out of range");
  FUZZ_CHECK(info.emulation >= 0 && info.emulation <= 4, "an emulation out of range");
  // Goes on top of the zeroed image from the entry function, so the minutes and the screen length
  // checked next must come out valid even where the image started at 0.
  door::DropFileFromDoor32(info);
  CheckImage();
}

void Language(const std::string& bytes) {
  Dir().write("ENGLISH.RAL", bytes);
  door::LanguageFileName = Dir().dosFile("ENGLISH.RAL");
  door::OpenLanguageFile();
  // Each counted text needs a 2-byte word of the file: 7 bytes allow a count of 3 (6 <= 7) but not
  // 4.
  FUZZ_CHECK(2u * door::LanguageCount <= bytes.size(), "more texts counted than the file has words for");
  // Runs two past the count, so that numbers the file does not have are asked for too: a count of
  // 10 tries 0 to 12. The cap of 400 bounds the time spent on one input.
  for (uint16_t k = 0; k <= std::min<uint16_t>(uint16_t(door::LanguageCount + 2), 400); ++k) {
    const std::string text = door::GetLangString(k);
    // The built-in text counts in the bound because it can be longer than a tiny file; 16
    // characters are allowed on top of the larger of the two.
    FUZZ_CHECK(text.size() <= std::max(bytes.size() + 16, door::BuiltInText(k).size() + 16),
               "a text longer than the file");
  }
  door::CloseLanguageFile();
}

void Limits(fuzzsupport::ByteReader& in) {
  const uint16_t level = uint16_t(in.Byte() | in.Byte() << 8);
  Dir().write("LIMITS.RA", in.Rest());
  door::SystemDir = Dir().dos() + "\\";
  door::SetSecurity(level);
  // Holds for any content of LIMITS.RA, an empty file included: the limits looked up may vary, the
  // level may not.
  FUZZ_CHECK(door::ImageWord(door::drop::Security) == level, "the level is not the one given");
}

void UserOn(fuzzsupport::ByteReader& in) {
  door::UserOnIndex = in.Below(8);
  const std::string bytes = in.Rest();
  Dir().write("USERON.BBS", bytes);
  door::SystemDir = Dir().dos() + "\\";
  door::UpdateUserOn();
  // Only this node's record may change.
  const std::string back = Dir().read("USERON.BBS");
  // The node's record is the half-open range from..to: index 2 owns the bytes from 2 to just under
  // 3 record sizes. The index is 0 to 7, so it often lies past the end of a short file.
  const std::size_t from = door::UserOnIndex * door::UserOnRecordSize, to = from + door::UserOnRecordSize;
  FUZZ_CHECK(back.size() >= std::min(bytes.size(), to), "UserOn.BBS lost records");
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (i < from || i >= to)
      FUZZ_CHECK(back[i] == bytes[i], "byte " + std::to_string(i) + " of another node's record changed");
}

void Display(fuzzsupport::ByteReader& in) {
  // One bit for each choice: 1 ANSI, 2 Avatar, 4 stop keys, 8 the last argument of ShowTextFile. A
  // value of 5 shows NEWS.ANS with the stop keys s and S.
  const uint8_t settings = in.Byte();
  door::AnsiMode = settings & 1;
  door::AvatarMode = settings & 2;
  // 0 to 29 lines, so lengths too small for a real screen are tried as well.
  door::SetImageWord(door::drop::ScreenLength, uint16_t(in.Below(30)));
  // The answers at the prompts, then the file.
  const std::string keys = in.Take(in.Below(8));
  for (char k : keys) platform::host::ScriptKey(uint8_t(k));
  // Avatar goes before ANSI: with both bits set the file is NEWS.AVT.
  const char* ext = door::AvatarMode ? ".AVT" : door::AnsiMode ? ".ANS" : ".ASC";
  Dir().write(std::string("NEWS") + ext, in.Rest());
  door::TextDir = Dir().dos();
  const std::string stopKeys = settings & 4 ? "sS" : "";
  // Stays -1 when the scripted keys run out, which is a normal end for an input and leaves no
  // result to check.
  int result = -1;
  try {
    result = door::ShowTextFile("NEWS", stopKeys, settings & 8);
  } catch (const platform::host::ScriptExhausted&) {
    // waits at a prompt for an answer that does not come
  }
  // Removed after an exhausted script too; otherwise a later input in another mode would find this
  // NEWS beside its own.
  fs::remove(Dir().hostFile(std::string("NEWS") + ext));
  if (result == -1) return;
  // A stop is reported as the code of the key itself, so 83 ('S') is accepted only when the stop
  // keys were handed over.
  const bool stop = result > door::TextDeclined && stopKeys.find(char(result)) != std::string::npos;
  FUZZ_CHECK(result == door::TextShown || result == door::TextDeclined || stop,
             "a result beyond the defined ones: " + std::to_string(result));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  fuzzsupport::FreshInput();
  // Runs once per process and keeps the path as the system reports it after the change. The
  // current directory belongs to the whole process, so every input goes back to it.
  static const fs::path home = [] {
    fs::current_path(Dir().host());
    return fs::current_path();
  }();
  fs::current_path(home);
  // The door keeps its state in globals. They are reset for each input so that a failure depends
  // on that input alone and can be replayed by itself.
  door::DoorInit();
  door::ResetDropFile();
  door::ResetLanguage();
  door::ResetSystemFiles();
  door::ResetTextDisplay();
  rt::IOChecking = true;
  // A drop file of zeros underneath the readers that need one.
  door::DropFile.fill(0);
  door::DropFileLoaded = true;

  try {
    // The first byte modulo 6 picks the reader and the rest is its material: 10 gives 4,
    // UserOn.BBS.
    switch (in.Below(6)) {
      case 0: DropFile(in.Rest()); break;
      case 1: Door32(in.Rest()); break;
      case 2: Language(in.Rest()); break;
      case 3: Limits(in); break;
      case 4: UserOn(in); break;
      default: Display(in); break;
    }
  } catch (const rt::ProgramEnd& end) {
    // Only the refusal by ReadDropFile is caught earlier; a program end from any other call,
    // WriteDropFile included, is a failure.
    fuzzsupport::Fail(__FILE__, __LINE__, "the program ended with " + std::to_string(end.code));
  }
  // Runs after every case, so it also meets a language file that was never opened or that Language
  // has already closed.
  door::CloseLanguageFile();
  return 0;
}
