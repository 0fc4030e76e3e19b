/*
 * Keeps the caller's record as one byte image, which ReadDropFile fills, the accessors read and
 * change in memory, and WriteDropFile stores whole. A value set here reaches the disk no sooner
 * than the next WriteDropFile. ExitInfoPath has to be set before either transfer, and
 * WriteDropFile ends the program unless DropFileLoaded is set, as ReadDropFile does after a full
 * read.
 */
#include "door/drop_files.h"

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/file_fields.h"
#include "door/system_log.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "runtime/text.h"
#include "strutil/strutil.h"

namespace door {

using namespace rt::literals;

std::array<uint8_t, DropFileSize> DropFile;
std::string ExitInfoPath;
bool DropFileLoaded = false;
bool DropFileWritten = false;

uint8_t ImageByte(std::size_t offset) { return GetByte(DropFile, offset); }
void SetImageByte(std::size_t offset, uint8_t v) { PutByte(DropFile, offset, v); }
uint16_t ImageWord(std::size_t offset) { return GetLe16(DropFile, offset); }
void SetImageWord(std::size_t offset, uint16_t v) { PutLe16(DropFile, offset, v); }
uint32_t ImageLong(std::size_t offset) { return GetLe32(DropFile, offset); }
void SetImageLong(std::size_t offset, uint32_t v) { PutLe32(DropFile, offset, v); }
std::string ImageString(std::size_t offset, std::size_t capacity) { return GetString(DropFile, offset, capacity); }
void SetImageString(std::size_t offset, std::size_t capacity, std::string_view text) {
  PutString(DropFile, offset, capacity, text);
}

uint16_t TimeLeft() { return ImageWord(drop::TimeLeft); }
void SetTimeLeft(uint16_t minutes) { SetImageWord(drop::TimeLeft, minutes); }
uint16_t TimeUsed() { return ImageWord(drop::TimeUsed); }
void SetTimeUsed(uint16_t minutes) { SetImageWord(drop::TimeUsed, minutes); }
uint8_t StatusPage() { return ImageByte(drop::StatusPage); }
void SetStatusPage(uint8_t page) { SetImageByte(drop::StatusPage, page); }
bool WantsChat() { return ImageByte(drop::WantsChat) != 0; }
void SetWantsChat(bool on) { SetImageByte(drop::WantsChat, on ? 1 : 0); }

int CallerScreenLength() {
  uint16_t lines = ImageWord(drop::ScreenLength);
  return lines < 2 ? 24 : lines;
}

namespace {

[[noreturn]] void EndWithBells() {
  rt::Write("\a\a\a");
  rt::Halt(0);
}

}  // namespace

void ReadDropFile() {
  bool complete = false;
  {
    // The inner block ends the Unchecked before a message is written or the program halts.
    Unchecked unchecked;
    rt::File f;
    if (OpenShared(f, ExitInfoPath, ReadDenyWrite, 1) == 0) {  // read, deny write
      uint16_t done = 0;
      // With a record size of 1, done counts bytes, so a file that ends early shows as a count
      // below DropFileSize.
      rt::BlockRead(f, DropFile.data(), uint16_t(DropFileSize), &done);
      complete = rt::IOResult() == 0 && done == DropFileSize;
      rt::Close(f);
      // Takes away an error of the Close, which would otherwise wait for the next IOResult.
      rt::IOResult();
    }
  }
  if (!complete) {
    rt::WriteLn("■ Error opening EXITINFO.BBS! (READ)"_cp437);
    // A door started for a caller has no screen the sysop sees: the log
    // says why it went back to the BBS at once.
    LogLine("Error opening EXITINFO.BBS! (READ)");
    rt::Halt(0);
  }
  // Changes the image itself, so WriteDropFile stores the 1 as well.
  if (TimeLeft() == 0) SetTimeLeft(1);
  AnsiMode = (ImageByte(drop::Attribute) & 0x08) != 0;
  AvatarMode = (ImageByte(drop::Attribute2) & 0x02) != 0;
  DropFileLoaded = true;
}

void WriteDropFile() {
  // Without this test an image of zeros could replace the caller's record.
  if (!DropFileLoaded) rt::Halt(0);
  int error;
  {
    Unchecked unchecked;
    rt::File f;
    // Here one record is the whole image, so the BlockWrite below asks for 1 record, not 2363.
    error = OpenOrMakeShared(f, ExitInfoPath, ReadWriteDenyAll, uint16_t(DropFileSize));
    if (error == 0) {
      // Stamped after the open, which may have waited for another node, so the time is that of the
      // write.
      SetImageString(drop::WriteTime, drop::TimeLen, strutil::TimeString(false, false));
      rt::BlockWrite(f, DropFile.data(), 1);
      error = rt::IOResult();
      rt::Close(f);
      // The error of the write goes first; that of the Close counts when the write went well.
      if (error == 0) error = rt::IOResult();
    }
  }
  if (error != 0) {
    rt::WriteLn("Error while opening: " + ExitInfoPath + " (Write)");
    rt::WriteLn("Please check this out and run again.");
    EndWithBells();
  }
  DropFileWritten = true;
}

void ResetDropFile() {
  DropFile.fill(0);
  ExitInfoPath.clear();
  DropFileLoaded = false;
  DropFileWritten = false;
}

}  // namespace door
