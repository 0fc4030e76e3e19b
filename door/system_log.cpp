/*
 * Builds one line of text per call and appends it to the log file, which is opened and closed
 * within that call so that nodes sharing a log can take turns. The settings and the node number
 * are read afresh each time, so a change to them takes effect with the next line.
 */
#include "door/system_log.h"

#include "door/door_core.h"
#include "door/door_files.h"
#include "door/language.h"
#include "strutil/strutil.h"

namespace door {

std::string LogFileName;
uint8_t LogStyle = 0;

std::string LogFilePath() { return NodeFileName(strutil::UpperCase(LogFileName), NodeNumber); }

int LogLine(std::string_view text) {
  std::string line = "> ";
  if (LogStyle == 0) line += FormatDate(strutil::DateString(), 4).substr(0, 6) + " ";
  line += strutil::TimeString(true, false) + " ";
  if (LogStyle == 0) {
    std::string node = strutil::NumToStr(NodeNumber);
    // Pads to two digits but never cuts: node 3 gives "RA03", node 123 gives "RA123".
    line += "RA" + std::string(node.size() < 2 ? 1 : 0, '0') + node + " ";
  } else {
    line += " ";
  }
  line += text;
  line += "\r\n";

  Unchecked unchecked;
  rt::File f;
  std::string path = LogFilePath();
  // Another node may make the log at the same moment: the line then goes
  // behind that node's.
  int error = OpenOrMakeShared(f, path, ReadWriteDenyWrite, 1);
  if (error != 0) return error;
  rt::Seek(f, rt::FileSize(f));
  error = rt::IOResult();
  if (error == 0) {
    rt::BlockWrite(f, line.data(), uint16_t(line.size()));
    error = rt::IOResult();
  }
  rt::Close(f);
  // The close runs even after a failed seek or write; its own error is returned only when those
  // steps went well.
  int closeError = rt::IOResult();
  return error != 0 ? error : closeError;
}

void ResetSystemLog() {
  LogFileName.clear();
  LogStyle = 0;
}

}  // namespace door
