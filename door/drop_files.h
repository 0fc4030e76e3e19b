// The drop file EXITINFO.BBS: the caller's record, kept in memory as the
// 2363 bytes of the file and written back whole when the door ends.
//
// Usage:
//   door::ExitInfoPath = "C:\\RA\\EXITINFO.BBS";
//   door::ReadDropFile();            // or DropFileFromDoor32 (door32_sys.h)
//   door::TimeLeft()                 // minutes the caller has left
//   door::WriteDropFile();           // stores the time of writing at 1307
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

constexpr std::size_t DropFileSize = 2363;
extern std::array<uint8_t, DropFileSize> DropFile;

// Offsets of the fields the library uses, and the capacity of each string.
namespace drop {
// clang-format off
constexpr std::size_t Speed = 0;            // 16-bit bit/s, 0 = local
constexpr std::size_t TotalCalls = 2;       // 32-bit, the system's
constexpr std::size_t LastCaller = 6;       constexpr std::size_t LastCallerLen = 35;
constexpr std::size_t UserName = 241;       constexpr std::size_t UserNameLen = 35;
constexpr std::size_t Location = 277;       constexpr std::size_t LocationLen = 25;
constexpr std::size_t Handle = 507;         constexpr std::size_t HandleLen = 35;
constexpr std::size_t Comment = 543;        constexpr std::size_t CommentLen = 80;
constexpr std::size_t DataPhone = 628;      constexpr std::size_t PhoneLen = 15;
// clang-format on
constexpr std::size_t VoicePhone = 644;
constexpr std::size_t LastTime = 660;
constexpr std::size_t TimeLen = 5;
constexpr std::size_t LastDate = 666;
constexpr std::size_t DateLen = 8;
constexpr std::size_t Attribute = 675;   // bit 1 clear codes wanted, bit 3 ANSI
constexpr std::size_t Attribute2 = 676;  // bit 1 AVATAR
constexpr std::size_t FlagsA = 677;      // to 680: flag sets A-D
constexpr std::size_t Credit = 681;      // 32-bit
constexpr std::size_t MsgsPosted = 689;  // 16-bit
constexpr std::size_t Security = 691;    // 16-bit
constexpr std::size_t LastRead = 693;    // 32-bit
constexpr std::size_t NoCalls = 697;     // 32-bit
constexpr std::size_t Uploads = 701;     // 32-bit each
constexpr std::size_t Downloads = 705;
constexpr std::size_t UploadsK = 709;
constexpr std::size_t DownloadsK = 713;
constexpr std::size_t TimeUsed = 721;      // 16-bit minutes
constexpr std::size_t ScreenLength = 723;  // 16-bit lines
constexpr std::size_t Group = 726;         // 16-bit
constexpr std::size_t FirstDate = 1128;
constexpr std::size_t BirthDate = 1137;
constexpr std::size_t DateFormat = 1157;    // 1-4
constexpr std::size_t EventPending = 1257;  // 1 = yes
constexpr std::size_t EventTime = 1258;
constexpr std::size_t EventErrorLevel = 1264;
constexpr std::size_t TimeLeft = 1293;       // 16-bit minutes
constexpr std::size_t DownloadLimit = 1305;  // 16-bit kilobytes
constexpr std::size_t WriteTime = 1307;      // hours:minutes of writing
constexpr std::size_t WantsChat = 1317;
constexpr std::size_t ErrorFreeConnect = 1971;
constexpr std::size_t SysopNext = 1972;
constexpr std::size_t EmsiSession = 1973;
constexpr std::size_t StatusPage = 2263;
constexpr std::size_t RipMode = 2276;
}  // namespace drop

// Field access on the image.
uint8_t ImageByte(std::size_t offset);
void SetImageByte(std::size_t offset, uint8_t v);
uint16_t ImageWord(std::size_t offset);
void SetImageWord(std::size_t offset, uint16_t v);
uint32_t ImageLong(std::size_t offset);
void SetImageLong(std::size_t offset, uint32_t v);
std::string ImageString(std::size_t offset, std::size_t capacity);
void SetImageString(std::size_t offset, std::size_t capacity, std::string_view text);

// The caller's values the remote algorithms change.
uint16_t TimeLeft();
void SetTimeLeft(uint16_t minutes);
uint16_t TimeUsed();
void SetTimeUsed(uint16_t minutes);
uint8_t StatusPage();
void SetStatusPage(uint8_t page);
bool WantsChat();
void SetWantsChat(bool on);
// Lines of the caller's screen; a damaged value below 2 counts as 24, so
// that a paged display always shows something between its prompts.
int CallerScreenLength();

extern std::string ExitInfoPath;  // full name of the drop file
extern bool DropFileLoaded;       // the image holds a drop file
extern bool DropFileWritten;      // written back at least once

// Reads the image; a time left of 0 becomes 1, AnsiMode and AvatarMode are
// taken from it. A file another node holds is waited for a moment
// (TakeTurnsWithOtherNodes). A file that cannot be opened, or holds fewer than 2363
// bytes, ends the program (exit code 0) after "■ Error opening
// EXITINFO.BBS! (READ)".
void ReadDropFile();
// Writes the image back with the time of writing; without a loaded image
// the program ends at once (exit code 0). A missing file is created (the
// door may run on a DOOR32.SYS alone), never one another node made
// meanwhile; one another node holds is waited for; one that cannot be
// opened ends the program with exit code 0 after a message.
void WriteDropFile();

// Back to the start: an empty image, nothing loaded or written.
void ResetDropFile();

}  // namespace door
