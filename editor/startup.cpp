#include "editor/startup.h"

#include "door/door_core.h"
#include "editor/command_line.h"
#include "editor/event_file.h"
#include "editor/help_screens.h"
#include "editor/main_loop.h"
#include "editor/main_screen.h"
#include "editor/record_view.h"
#include "errreport/plain_words.h"
#include "errreport/reporter.h"
#include "launcher/run_command.h"
#include "multitask/multitasker.h"
#include "platform/dos/dos_date_time.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/presenter.h"
#include "runtime/console.h"
#include "runtime/text.h"
#include "screen/screen.h"
#include "strutil/strutil.h"

namespace editor {

using namespace rt::literals;

void ProgramBody() {
  strutil::StrUtilInit();
  door::DoorInit();
  launcher::LauncherInit();
  errreport::InstallReporter();  // last installed, so its report runs first
  RunEditor();
}

void FillReporterConfig() {
  errreport::ReporterSettings& c = errreport::ReporterConfig;
  c.BannerColour = {15, 12};
  c.MessageColour = {14, 12};
  c.FrameColour = {15, 12};
  c.ProgramName = "PIVARA";
  c.ProgramVersion = " " + std::string(PivaraVersion);
  c.ProgramRevision = " " + std::string(PivaraRevision);
  c.ProgramDate = "01.09.1996";
  c.ProgramTime = "15:52:31.44";
  c.WaitForKey = true;
  c.ExtraLine1 = " ";
  c.ExtraLine2 = "Diese Fehlermeldung bitte an: Thomas Brenner, Talvix BBS (FidoNet 2:2448/1701)";
  c.ExtraLine3 = "Bitte <RETURN> druecken, um das Programm zu beenden!";
  errreport::PlainFileKind = "an event file";
  errreport::PlainRecordSize = int(sizeof(EventRecord));
}

void RunEditor() {
  FillReporterConfig();
  ReadCommandLine();
  TakeTurnsWithOtherPrograms();
  // A screen nobody can see answers no key: the program ends before it
  // creates an event file it could never show.
  platform::EndIfNoKeysCanCome();
  LastSearchText.clear();
  QuitRequested = false;
  if (!screen::FileExists(EventFileName)) {
    // A file that is there but did not open just now (held by another
    // program, no handle free) is not missing: opened once more, it either
    // ends the program with the reason or is found after all. Its records
    // are never cut to a new file's.
    if (platform::Int21_4300_GetAttributes(EventFileName).ok()) {
      OpenEventFile();
      CloseEventFile();
    } else {
      CreateEventFile();
    }
  }

  CurrentRecord = 0;
  DrawMainScreen();
  ShowRecord(0);
  if (ContestRunning(platform::Int21_2A_GetDate())) ShowContestNotice();

  multitask::DetectMultitasker();
  MainLoop();
  EndSequence();
}

void EndSequence() {
  screen::SetColours(15, 0);
  rt::ClrScr();
  screen::ShowCursor();
  rt::NormVideo();
  rt::WriteLn("Jetzt musst Du aber auch QUARX zocken :-)");
  rt::WriteLn();
}

}  // namespace editor
