// The command line: an optional event file name or /?, and the host's
// options (--help, --version, the text form of the event file).
#pragma once
#include <string>
#include <string_view>

#include "runtime/program_options.h"

namespace editor {

// The name of the rebuild file; not accepted as the event file.
constexpr std::string_view RebuildFileName = "PIVARA.TMP";
constexpr std::string_view DefaultEventFile = "PIVARA.DAT";
// The event file name is a string of at most 255 characters.
constexpr std::size_t MaxEventFileName = 255;

// The syntax help of /?, then the end of the program with exit code 0.
[[noreturn]] void ShowSyntaxHelp();
// The refusal of the rebuild file's name, then the end with exit code 100.
[[noreturn]] void RefuseRebuildFileName();

// Whether this program file was installed (make install) rather than
// started in the build folder it was built in: any program file outside
// that folder counts as installed.
bool RunsInstalled();
// Where PIVARA.DAT is without a name: beside the program in the build
// folder, as DOS had it; installed, in the current directory, since the
// program's folder (/usr/local/bin) is no place for data. DOS form, with
// the trailing backslash.
std::string DefaultEventFolder();

// Looks at the first argument: /? and the bare rebuild file name end the
// program; otherwise sets EventFileName (the argument in capitals, or
// PIVARA.DAT in DefaultEventFolder).
void ReadCommandLine();

// The host's options of PIVARA, one table.
enum PivaraAction : int {
  ActionHelp = 1,
  ActionVersion,
  ActionExport,
  ActionImportText,
  ModifierForce,
};
extern const rt::ProgramOptions PivaraOptions;
// PIVARA's version, as --version and the error report give it.
constexpr std::string_view PivaraVersion = "1.41";
constexpr std::string_view PivaraRevision = "beta4";

// The host's options and environment as lines on standard output, what
// --help shows after the DOS help.
void ShowLinuxHelp();

// The whole program from the host's command line: a refused option ends
// at once (exit code 2, nothing created), --version answers on standard
// output, the text form commands run without the screen; otherwise
// startScreen shows the screen and the editor runs (--help as /?).
int PivaraMain(int argc, char** argv, void (*startScreen)());

}  // namespace editor
