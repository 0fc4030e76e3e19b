/*
 * Connects the chosen kind of line to the FOSSIL port and then brings the door into remote mode.
 * AttachLine comes first, since StartRemoteMode opens the port through FossilInit and takes only
 * the kind of line from the configuration.
 */
#include "door/remote_start.h"

#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/screen_output.h"
#include "door/status_line.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "platform/drivers/fossil.h"
#include "strutil/strutil.h"

namespace door {

bool AttachLine(const RemoteLine& line, std::string& error, uint16_t* boundPort) {
  switch (line.kind) {
    case RemoteLine::Socket: return platform::FossilUseSocket(line.socket, error);
    case RemoteLine::Serial: return platform::FossilUseSerial(line.device, error);
    case RemoteLine::Stdio: return platform::FossilUseStdio(error);
    case RemoteLine::Listen: {
      uint16_t port = 0;
      bool ok = platform::FossilListen(line.address, line.port, port, error);
      if (ok && boundPort) *boundPort = port;
      return ok;
    }
    default: platform::FossilDetach(); return true;
  }
}

void StartRemoteMode(const RemoteConfig& config) {
  TakeTurnsWithOtherNodes();
  SystemDir = strutil::AddBackslash(config.systemDir);
  TextDir = SystemDir;
  NodeNumber = config.node;
  // The index counts from 0; node 0 shares index 0 with node 1 instead of wrapping.
  UserOnIndex = config.node > 0 ? config.node - 1u : 0u;
  UserRecordNumber = config.userRecord;
  ExitInfoPath = config.dropFile;
  LogFileName = config.logFile;
  LogStyle = config.logStyle;
  LanguageFileName = config.languageFile.empty() ? SystemDir + "ENGLISH.RAL" : config.languageFile;

  if (config.door32) DropFileFromDoor32(*config.door32);
  else ReadDropFile();

  // RemoteMode and ComPort must be set before FossilInit, which otherwise returns without opening
  // anything.
  RemoteMode = true;
  LocalLogon = config.line.kind == RemoteLine::Local;
  ComPortNumber = LocalLogon ? 0 : 1;
  ComPort = LocalLogon ? NoComPort : uint16_t(ComPortNumber - 1);
  if (!LocalLogon) platform::SetCallerCharset(config.charset);
  FossilInit();
  OpenLanguageFile();
  InactivityHook = config.inactivityHook;
  MinuteHook = config.minuteHook;
  // 0 makes the next tick count a mere starting mark, so the wait for a caller in FossilInit is
  // not charged to his time.
  LastTickSample = 0;
  MinuteTicks = 0;
  IdleTicks = 0;
  IdleCheckedAt = 0;
  StartScreenOutput();
  UpdateUserOn();

  // Page 0 becomes 1 and a page past 10 becomes 10; a remembered 3 is then shown as 13.
  uint8_t page = StatusPage();
  if (page == 0) page = 1;
  if (page > 10 || NoStatusLine) page = 10;
  SetStatusPage(0);
  ShowStatusPage(uint8_t(page + 10));
}

}  // namespace door
