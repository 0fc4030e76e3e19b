/*
 * Reads and writes the small files the door shares with the BBS: the record of who is online, the
 * limits for each security level, the paging state and the message for a node. File errors are
 * never reported to the caller; each function falls back to a default or leaves things as they
 * are. SetSecurity and UpdateUserOn work on the drop file image, while PagingAllowed reads its
 * state file afresh on each call. ShowNodeMessage guards itself with two flags, since clearing the
 * screen can lead back to it.
 */
#include "door/system_files.h"

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "platform/dos/dos_date_time.h"
#include "platform/hardware/clock.h"
#include "runtime/console.h"
#include "strutil/strutil.h"

namespace door {

// File names are appended directly, so it must end in a backslash. NodeFileDir gets one added
// where it is used.
std::string SystemDir;
std::string NodeFileDir;
bool ShowNodeMessages = false;
std::array<std::string, 7> PagingStart, PagingEnd;
uint32_t UserOnIndex = 0;
uint32_t UserRecordNumber = 0;
std::array<uint8_t, UserOnRecordSize> UserOnRecord;

namespace {

bool nodeMessagesStopped = false;
// Set while a message is on display, so that a screen cleared meanwhile does not start it again.
bool showingNodeMessage = false;

std::string NodeDir() { return NodeFileDir.empty() ? SystemDir : strutil::AddBackslash(NodeFileDir); }

// The download limit's column in a LIMITS.RA record for a speed.
std::size_t LimitColumn(uint16_t speed) {
  // Each speed has a two-byte column from offset 4 on: 9600 is at index 5, so 4 + 2 * 5 = 14.
  // Speed 0 has its own column, and a speed not in the table uses 24.
  static constexpr uint16_t speeds[] = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200};
  if (speed == 0) return 26;
  for (std::size_t i = 0; i < std::size(speeds); ++i)
    if (speeds[i] == speed) return 4 + 2 * i;
  return 24;
}

std::string PageStatPath() { return SystemDir + "PageStat.RA"; }

}  // namespace

// Refreshes three fields and leaves the other bytes of UserOnRecord as they were. The file is
// opened with the record size, so Seek counts whole records and one block is one record.
void UpdateUserOn() {
  PutString(UserOnRecord, 0, drop::UserNameLen, ImageString(drop::UserName, drop::UserNameLen));
  PutString(UserOnRecord, 36, drop::HandleLen, ImageString(drop::Handle, drop::HandleLen));
  PutString(UserOnRecord, 75, drop::LocationLen, ImageString(drop::Location, drop::LocationLen));
  Unchecked unchecked;
  rt::File f;
  if (OpenShared(f, SystemDir + "UserOn.BBS", ReadWriteDenyNone, uint16_t(UserOnRecordSize)) != 0) return;
  rt::Seek(f, int32_t(UserOnIndex));
  if (rt::IOResult() == 0) rt::BlockWrite(f, UserOnRecord.data(), 1);
  // Fetching the result also clears a pending error, which would otherwise make Close do nothing.
  rt::IOResult();
  rt::Close(f);
  rt::IOResult();
}

void DeleteActivityFile() { DeleteShared(NodeDir() + "UserDoes." + strutil::NumToStr(NodeNumber)); }

// Takes the limits record with the highest level not above the new one: of 10, 50 and 100, level
// 60 gets 50. Without a limits file only the security changes.
void SetSecurity(uint16_t level) {
  std::array<uint8_t, LimitsRecordSize> best{};
  {
    Unchecked unchecked;
    rt::File f;
    bool open = OpenShared(f, StartDirSlash + "LIMITS.RA", ReadDenyWrite, uint16_t(LimitsRecordSize)) == 0 ||
                OpenShared(f, SystemDir + "LIMITS.RA", ReadDenyWrite, uint16_t(LimitsRecordSize)) == 0;
    if (open) {
      std::array<uint8_t, LimitsRecordSize> record;
      for (;;) {
        uint16_t done = 0;
        rt::BlockRead(f, record.data(), 1, &done);
        if (rt::IOResult() != 0 || done != 1) break;  // a piece of a record at the end is no record
        uint16_t recordLevel = GetLe16(record, 0);
        // Strictly greater, so the first of several records with the same level wins. When none
        // fits, best stays all zero, which gives 1 minute and a download limit of 0.
        if (recordLevel > GetLe16(best, 0) && recordLevel <= level) best = record;
      }
      rt::Close(f);
      rt::IOResult();
      int16_t limit = int16_t(GetLe16(best, 2));
      int16_t used = int16_t(TimeUsed());
      // A limit of 60 with 45 minutes used leaves 15; with 60 or more used, 1 minute remains
      // rather than 0.
      SetTimeLeft(limit > used ? uint16_t(limit - used) : 1);
      SetImageWord(drop::DownloadLimit, GetLe16(best, LimitColumn(ImageWord(drop::Speed))));
    }
  }
  SetImageWord(drop::Security, level);
}

// 1 means paging hours, 2 off and 3 on, in the order of the keys in SysopPagingOptions. A file
// that is missing, empty or holds anything else counts as 1.
uint8_t ReadPageState() {
  auto lines = ReadTextLines(PageStatPath(), ReadDenyWrite, 256);
  if (!lines || lines->empty()) return 1;
  std::string first = strutil::Trim((*lines)[0]);
  if (first.empty() || first.find_first_not_of("0123456789") != std::string::npos) return 1;
  int32_t state = strutil::StrToNum(first);
  return state >= 1 && state <= 3 ? uint8_t(state) : 1;
}

void WritePageState(uint8_t state) {
  Unchecked unchecked;
  rt::File f;
  rt::Assign(f, PageStatPath());
  rt::FileMode = WriteDenyAll;
  rt::Rewrite(f, 1);
  // FileMode is shared by later opens, so it goes back to 2 (read and write) before the early
  // return.
  rt::FileMode = 2;
  if (rt::IOResult() != 0) return;
  std::string line = strutil::NumToStr(state) + "\r\n";
  rt::BlockWrite(f, line.data(), uint16_t(line.size()));
  rt::IOResult();
  rt::Close(f);
  rt::IOResult();
}

bool PagingAllowed() {
  uint8_t state = ReadPageState();
  if (state == 2) return false;
  if (state == 3) return true;
  // DOS counts the days from Sunday as 0, so index 0 of the paging tables is Sunday.
  uint8_t day = platform::Int21_2A_GetDate().dayOfWeek % 7;
  const std::string& start = PagingStart[day];
  const std::string& end = PagingEnd[day];
  std::string now = strutil::TimeString(false, false);
  // The times compare as text, which follows the clock only when hours and minutes have two
  // digits. The limits themselves are outside the range.
  if (start < end) return start < now && now < end;
  // The range runs past midnight: with 22:00 to 02:00, 23:30 passes the first test and 01:15 the
  // second. Two empty times allow paging all day.
  return now > start || now < end;
}

void ShowNodeMessage() {
  if (!ShowNodeMessages || nodeMessagesStopped || showingNodeMessage) return;
  std::string name = NodeDir() + "NODE" + strutil::NumToStr(NodeNumber) + ".RA";
  auto lines = ReadTextLines(name, ReadDenyNone);
  if (!lines) return;
  showingNodeMessage = true;
  for (const std::string& line : *lines) {
    for (char c : line) {
      // A byte 1 in the text is a pause: nothing is written until Enter is pressed.
      if (c == 1) WaitForKeyIn("\r");
      else rt::Write(c);
    }
    rt::WriteLn();
  }
  showingNodeMessage = false;
  // Shown again and again, a message that stays would never let the
  // caller go on.
  if (DeleteShared(name) != 0) nodeMessagesStopped = true;
  // Comes after the deletion on purpose: if the clearing leads back here, the file is gone or the
  // messages are stopped, and the function returns at once.
  DoorClearScreen();
}

// Also lifts the stop that a message file which could not be deleted had put on node messages.
void ResetSystemFiles() {
  SystemDir.clear();
  NodeFileDir.clear();
  ShowNodeMessages = false;
  PagingStart.fill({});
  PagingEnd.fill({});
  UserOnIndex = 0;
  UserRecordNumber = 0;
  UserOnRecord.fill(0);
  nodeMessagesStopped = false;
  showingNodeMessage = false;
}

}  // namespace door
