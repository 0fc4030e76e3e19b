#include "door/door_core.h"

#include <optional>

#include "door/drop_files.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/screen_output.h"
#include "door/status_line.h"
#include "door/sysop_keys.h"
#include "door/system_files.h"
#include "door/system_log.h"
#include "door/text_display.h"
#include "multitask/multitasker.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/program_end.h"
#include "strutil/strutil.h"

namespace door {

DoorState Door;

const std::array<HotKeyDefault, 20> DefaultHotKeys{{
    // clang-format off
    {16, SysopQuit},           // Alt-Q
    {24, SysopPagingOptions},  // Alt-O
    {31, SysopSecurity},       // Alt-S
    {34, SysopLineNoise},      // Alt-G
    {35, SysopHangUp},         // Alt-H
    {36, SysopShell},          // Alt-J
    {38, SysopLockOut},        // Alt-L
    {49, SysopToggleNext},     // Alt-N
    {72, SysopMoreTime},       // Up
    {80, SysopLessTime},       // Down
    {104, SysopFunctionKey},   // Alt-F1 .. Alt-F10
    {105, SysopFunctionKey},
    {106, SysopFunctionKey},
    {107, SysopFunctionKey},
    {108, SysopFunctionKey},
    {109, SysopFunctionKey},
    {110, SysopFunctionKey},
    {111, SysopFunctionKey},
    {112, SysopFunctionKey},
    {113, SysopFunctionKey},
}};
// clang-format on

namespace {
rt::ExitProcType previousExitProc = nullptr;

// The system type whose exit file is the built-in drop file.
void NoExitWriter() {}

bool IsFullDosPath(std::string_view path) { return path.size() >= 3 && path[1] == ':' && path[2] == '\\'; }

// The program's path as a full DOS name; a relative one is taken against
// the current directory.
std::string ExpandedProgramPath() {
  std::string path = rt::ParamStr(0);
  if (path.empty() || IsFullDosPath(path)) return path;
  platform::DosPath resolved = platform::ResolveDosName(path);
  return resolved.error == 0 && !resolved.dos.empty() ? resolved.dos : path;
}

void ResetState() {
  Door = DoorState{};
  StopScreenOutput();
  ResetDropFile();
  ResetLanguage();
  ResetSystemLog();
  ResetSystemFiles();
  ResetStatusLine();
  ResetTextDisplay();
}
// A power-on starts the door's modules afresh too; DoorInit then sets
// them up for the program.
const bool doorReset = platform::ResetAtPowerOn("door/door_core", ResetState);
}  // namespace

void DoorInit() {
  ResetState();

  previousExitProc = rt::ExitProc;
  rt::ExitProc = DoorExit;

  std::string path = ExpandedProgramPath();
  std::size_t slash = path.rfind('\\');
  ProgramDir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);

  // Kept whole: a host directory may well be deeper than DOS's 80
  // characters, and a shortened name could not be returned to at exit.
  StartDir = rt::GetDir(0);
  StartDirSlash = strutil::AddBackslash(StartDir);

  for (const HotKeyDefault& key : DefaultHotKeys) HotKeys[key.code] = key.proc;

  SystemTypes.push_back({NoExitWriter, "RA v2.00"});
}

void DoorExit() {
  rt::ExitProc = previousExitProc;
  // A remote step that ends the program (a drop file that cannot be
  // written) still leaves the screen output and the directory put back.
  std::optional<rt::ProgramEnd> ended;
  if (RemoteMode) {
    try {
      RemoteExitSteps();
    } catch (const rt::ProgramEnd& end) { ended = end; }
    StopScreenOutput();
    RemoteMode = false;
  }
  rt::NoSound();
  // A failure here is the program's I/O error, whatever the checking mode.
  bool checking = rt::IOChecking;
  rt::IOChecking = true;
  rt::ChDir(StartDir);
  rt::IOChecking = checking;
  if (ended) throw *ended;
}

// In remote mode the poll and the read merge the caller's keys with the
// keyboard's; locally they are the keyboard's own.
bool DoorKeyPressed() { return RemoteMode ? RemoteKeyPressed() : rt::KeyPressed(); }

char DoorReadKey() { return RemoteMode ? RemoteReadKey() : rt::ReadKey(); }

char DoorWaitKey() {
  multitask::DetectMultitasker();
  while (!DoorKeyPressed()) multitask::ReleaseTimeSlice();
  return DoorReadKey();
}

int DoorWhereX() { return rt::WhereX(); }
int DoorWhereY() { return rt::WhereY(); }

// Remote mode also sends the caller the shortest positioning sequence.
void DoorGotoXY(int x, int y) {
  if (RemoteMode) RemoteGotoXY(x, y);
  else rt::GotoXY(x, y);
}

void WriteRepeated(char ch, uint8_t count) {
  if (AvatarMode && count >= 3) {
    const char sequence[3] = {25, ch, char(count)};
    rt::Write(std::string_view(sequence, 3));
    return;
  }
  for (int i = 0; i < count; ++i) rt::Write(ch);
}

// Remote mode also clears the caller's screen.
void DoorClearScreen() {
  if (RemoteMode && !RemoteMuted) RemoteClearScreen();
  else rt::ClrScr();
}

char WaitForKeyIn(std::string_view keys) {
  for (;;) {
    char key = DoorWaitKey();
    if (keys.find(key) != std::string_view::npos) return key;
    if (key == 0) DoorReadKey();  // the rest of the extended key
  }
}

void FlushKeys() {
  while (DoorKeyPressed()) DoorReadKey();
}

}  // namespace door
