/*
 * Decides from the command line what the program does. PivaraMain picks the option before the run
 * time starts and hands one of three bodies to RunProgram. A body takes no arguments, so those for
 * export and import pick the option again through ParamCount and ParamStr. ReadCommandLine settles
 * the shared EventFileName for the editor or ends the program through one of the two screens that
 * call Halt.
 */
#include "editor/command_line.h"

#include <vector>

#include "door/door_core.h"
#include "editor/event_file.h"
#include "editor/startup.h"
#include "editor/text_form_commands.h"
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
// The number is the count of operands, named in the text behind it; the last field of --force ties
// it to --import-text.
constexpr rt::ProgramOption kOptions[] = {
    {"--help", ActionHelp},
    {"-h", ActionHelp},
    {"--version", ActionVersion},
    {"--export", ActionExport, 1, "EVENTS.DAT"},
    {"--import-text", ActionImportText, 2, "EVENTS.TOML EVENTS.DAT"},
    {"--force", ModifierForce, 0, {}, ActionImportText},
};

// The options as the run time hands the arguments to the program; operand
// indices count as ParamStr does.
rt::OptionChoice ChoiceOfParameters() {
  std::vector<std::string> args;
  for (int i = 1; i <= rt::ParamCount(); ++i) args.push_back(rt::ParamStr(i));
  rt::OptionChoice choice = rt::ChooseOption(PivaraOptions, args);
  // ChooseOption counts from 0 in args, ParamStr from 1: for "--export A.DAT" the operand's index
  // 1 becomes 2.
  for (int& index : choice.operands) ++index;
  return choice;
}

void ExportBody() { ExportEventFile(rt::ParamStr(ChoiceOfParameters().operands.at(0))); }

void ImportTextBody() {
  rt::OptionChoice choice = ChoiceOfParameters();
  ImportEventText(rt::ParamStr(choice.operands.at(0)), rt::ParamStr(choice.operands.at(1)),
                  choice.Has(ModifierForce));
}
}  // namespace

const rt::ProgramOptions PivaraOptions{"PIVARA", kOptions, true};

int PivaraMain(int argc, char** argv, void (*startScreen)()) {
  rt::OptionChoice choice = rt::ChooseOption(PivaraOptions, argc, argv);
  if (!choice.refusal.empty()) return rt::RefuseCommandLine(PivaraOptions, choice);
  switch (choice.action) {
    case ActionVersion:
      return rt::ShowVersion("PIVARA", std::string(PivaraVersion) + " " + std::string(PivaraRevision));
    case ActionExport:
      return rt::RunProgram(argc, argv, ExportBody);
    case ActionImportText:
      return rt::RunProgram(argc, argv, ImportTextBody);
    default:
      // --help comes here as well as a plain start, since its text is written to the screen;
      // ReadCommandLine then tells the two apart.
      startScreen();
      return rt::RunProgram(argc, argv, ProgramBody);
  }
}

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
  // ShowSyntaxHelp does not return, so below this line the first argument is a file name or empty.
  if (first == "/?" || ChoiceOfParameters().action == ActionHelp) ShowSyntaxHelp();
  if (first.empty())
    EventFileName = door::ProgramDir + std::string(DefaultEventFile);
  else
    EventFileName = screen::UpperCaseAscii(first);
  if (EventFileName.size() > MaxEventFileName) EventFileName.resize(MaxEventFileName);
  // Only the bare name is refused. With a directory in front, PIVARA.TMP passes, and
  // RebuildFileBeside then gives the rebuild file its other name.
  if (screen::UpperCaseAscii(EventFileName) == RebuildFileName) RefuseRebuildFileName();
}

}  // namespace editor
