#include "editor/command_line.h"

#include "door/door_core.h"
#include "editor/event_file.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "runtime/text.h"
#include "screen/screen.h"

namespace editor {

using namespace rt::literals;

namespace {
constexpr std::string_view kSyntaxHelp[] = {
    " Talvix QUARX EREIGNIS-EDITOR ■ Hilfsprogramm für Talvix QUARX 1.11"_cp437,
    " ══════════════════════════════════════════════════════════════════════════"_cp437,
    "",
    "SYNTAX    : PIVARA.EXE [EREIGNISSDATEI] [/?]",
    "",
    "Wird kein Parameter gesetzt, so wird die Datei PIVARA.DAT benutzt!",
    "",
    "Der Dateiname PIVARA.TMP darf _nicht_ genommen werden.",
    "",
    " Beispiel : PIVARA.EXE PIVARA.NEU",
    "            Anstatt PIVARA.DAT wird PIVARA.NEU benutzt.",
    "            Existiert PIVARA.NEU nicht, wird sie angelegt.",
};
}  // namespace

void ShowSyntaxHelp() {
  rt::ClrScr();
  screen::SetColours(15, 0);
  rt::GotoXY(1, 2);
  for (std::string_view line : kSyntaxHelp) rt::WriteLn(line);
  rt::NormVideo();
  rt::Halt(0);
}

void RefuseRebuildFileName() {
  screen::SetColours(15, 0);
  rt::ClrScr();
  rt::WriteLn();
  rt::WriteLn("Als Dateinamen _NICHT_ PIVARA.TMP nehmen (wird intern benutzt)!");
  rt::WriteLn();
  rt::Halt(100);
}

void ReadCommandLine() {
  std::string first = rt::ParamStr(1);
  if (first == "/?") ShowSyntaxHelp();
  if (first.empty())
    EventFileName = door::ProgramDir + std::string(DefaultEventFile);
  else
    EventFileName = screen::UpperCaseAscii(first);
  if (EventFileName.size() > MaxEventFileName) EventFileName.resize(MaxEventFileName);
  if (screen::UpperCaseAscii(EventFileName) == RebuildFileName) RefuseRebuildFileName();
}

}  // namespace editor
