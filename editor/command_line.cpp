#include "editor/command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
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
namespace fs = std::filesystem;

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
constexpr rt::ProgramOption kOptions[] = {
    {"--export", ActionExport, 1, "EVENTS.DAT", rt::NoOption, "the event file as text (TOML) on standard output"},
    {"--import-text", ActionImportText, 2, "EVENTS.TOML EVENTS.DAT", rt::NoOption, "the event file from such a text"},
    {"--force", ModifierForce, 0, {}, ActionImportText, "with --import-text: replaces an existing file"},
    {"--version", ActionVersion, 0, {}, rt::NoOption, "the name and the version"},
    {"--help", ActionHelp, 0, {}, rt::NoOption, "this help"},
    {"-h", ActionHelp},
};
// After the DOS help of --help: what a Linux user looks for as well.
constexpr std::string_view kEnvironmentHelp =
    "Environment:\n"
    "  DOSPC     the virtual PC, e.g. ems=0,xms=0,conventional=512,dos=3.30\n"
    "  NO_COLOR  (any value) the screen without colours\n"
    "  ESCDELAY  milliseconds that tell a lone Esc from an Alt key (50)\n"
    "  TERM      the terminal, as terminfo names it\n"
    "  COMSPEC   the interpreter of ALT-J (Z:\\COMMAND.COM: $SHELL, else /bin/sh)\n"
    "  TEMP      where ALT-J swaps the editor out (also TMP, TEMP4DOS, TMPARC)\n";
// The keys that the key bar and the F1 help, which keep the DOS program's, leave out.
constexpr std::string_view kKeysHelp =
    "Keys besides those of F1:\n"
    "  ALT-L     the list of all events: type to find one, Enter goes there\n";
constexpr std::string_view kManualHelp = "The manual page: man pivara (in the source tree: man -l man/pivara.1)\n";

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
  TakeTurnsWithOtherPrograms();
  ImportEventText(rt::ParamStr(choice.operands.at(0)), rt::ParamStr(choice.operands.at(1)), choice.Has(ModifierForce));
}
}  // namespace

const rt::ProgramOptions PivaraOptions{"PIVARA", kOptions, true, 1};

void ShowLinuxHelp() {
  std::string text = "\nOn Linux also:\n";
  text += RunsInstalled() ? "  Without a name PIVARA.DAT in the current directory is used.\n"
                          : "  Without a name PIVARA.DAT beside the program (in its build folder) is used.\n";
  text += rt::OptionsHelp(PivaraOptions) + std::string(kEnvironmentHelp) + std::string(kKeysHelp) +
          std::string(kManualHelp);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

int PivaraMain(int argc, char** argv, void (*startScreen)()) {
  rt::OptionChoice choice = rt::ChooseOption(PivaraOptions, argc, argv);
  if (!choice.refusal.empty()) return rt::RefuseCommandLine(PivaraOptions, choice);
  switch (choice.action) {
    case ActionVersion:
      return rt::ShowVersion("PIVARA", std::string(PivaraVersion) + " " + std::string(PivaraRevision));
    case ActionExport: return rt::RunProgram(argc, argv, ExportBody);
    case ActionImportText: return rt::RunProgram(argc, argv, ImportTextBody);
    case ActionHelp: {
      // The DOS help as /? shows it; below it, once the terminal is given
      // back, the rest as plain lines.
      startScreen();
      int code = rt::RunProgram(argc, argv, ProgramBody);
      if (code == 0) ShowLinuxHelp();
      return code;
    }
    default: startScreen(); return rt::RunProgram(argc, argv, ProgramBody);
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

bool RunsInstalled() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  fs::path built = fs::weakly_canonical(PIVARA_BUILD_FOLDER, ec);
  if (ec) return true;
  fs::path inside = self.lexically_relative(built);
  return inside.empty() || *inside.begin() == "..";
}

std::string DefaultEventFolder() { return RunsInstalled() ? door::StartDirSlash : door::ProgramDir; }

void ReadCommandLine() {
  std::string first = rt::ParamStr(1);
  if (first == "/?" || ChoiceOfParameters().action == ActionHelp) ShowSyntaxHelp();
  if (first.empty()) EventFileName = DefaultEventFolder() + std::string(DefaultEventFile);
  else EventFileName = screen::UpperCaseAscii(first);
  if (EventFileName.size() > MaxEventFileName) EventFileName.resize(MaxEventFileName);
  if (screen::UpperCaseAscii(EventFileName) == RebuildFileName) RefuseRebuildFileName();
}

}  // namespace editor
