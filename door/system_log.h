// The BBS's system log: one line per event of the door.
//
// Usage:
//   door::LogFileName = "C:\\RA\\RA*N.LOG";  // "*N": the node number
//   door::LogLine("Carrier lost.");          // "> 21-Dec 03:12:10 RA03 Carrier lost."
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace door {

extern std::string LogFileName;
// 0: date and the node tag "RAnn" in every line; otherwise the time only.
extern uint8_t LogStyle;

// The log file's name: LogFileName in capitals, its first "*N" replaced by
// the node number.
std::string LogFilePath();
// Appends "> ", [date "DD-Mon" and a space,] the time "HH:MM:SS", a space,
// ["RA" and the node in two digits, a space | a space,] text, CR LF. A log
// that is not there is created; one that another node holds is waited for
// (TakeTurnsWithOtherNodes). Returns the DOS error code (0 = done); a log that cannot
// be opened is left as it is.
int LogLine(std::string_view text);

void ResetSystemLog();

}  // namespace door
