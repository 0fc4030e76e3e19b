// The BBS's shared system files: who is on line (UserOn.BBS), the
// security limits (LIMITS.RA), the paging state (PageStat.RA) and hours,
// messages for this node (NODEn.RA) and its activity file ("UserDoes.n").
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace door {

extern std::string SystemDir;    // the BBS's system directory, with a trailing backslash
extern std::string NodeFileDir;  // node message and activity files; empty: SystemDir
extern bool ShowNodeMessages;    // look for NODEn.RA when the screen is cleared
// Daily paging hours "HH:MM", Sunday first.
extern std::array<std::string, 7> PagingStart, PagingEnd;
extern uint32_t UserOnIndex;       // this node's record in UserOn.BBS
extern uint32_t UserRecordNumber;  // the caller's record in the BBS's user file

constexpr std::size_t UserOnRecordSize = 214;
// The library's copy of this node's UserOn.BBS record.
extern std::array<uint8_t, UserOnRecordSize> UserOnRecord;
constexpr std::size_t LimitsRecordSize = 80;

// Name, handle and location from the drop file into this node's record;
// nothing when the file cannot be opened.
void UpdateUserOn();
// Deletes "UserDoes." + the node number; a failure is ignored.
void DeleteActivityFile();
// The security level with its time and download limits from LIMITS.RA
// (the start directory's, else the system directory's): the record with
// the highest level not above the new one. Without a record the time
// limit is 0, so the caller keeps 1 minute.
void SetSecurity(uint16_t level);
// 1 within paging hours, 2 off, 3 on. A missing file, a first line that is
// no number or any other number gives 1.
uint8_t ReadPageState();
void WritePageState(uint8_t state);
// Whether the caller may page the sysop now; the hours may run across
// midnight (22:00 to 06:00).
bool PagingAllowed();
// Shows NODEn.RA line by line (a character 1 waits for Enter), deletes it
// and clears the screen. A message that cannot be deleted is shown once;
// no message is looked for after that.
void ShowNodeMessage();

void ResetSystemFiles();

}  // namespace door
