// The host's command-line options: one table decides what is an option,
// what it takes and what goes with what; everything else with a leading
// "-" is refused with one line and exit code 2, a lone "-" but as the
// operand of an option.
#include "runtime/program_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts at 1 because a refused command line is expected to give action 0, which must not be
// mistaken for Help.
enum : int { Help = 1, Show, Copy, Force };
// Each row has a name, its action, the number of operands, their text for the usage line and, for
// a modifier, the action it belongs to. Two names with one action count as the same option, and
// --force is accepted only beside --copy.
constexpr rt::ProgramOption kTable[] = {
    {"--help", Help},
    {"-h", Help},
    {"--show", Show, 1, "FILE"},
    {"--copy", Copy, 2, "FROM TO"},
    {"--force", Force, 0, {}, Copy},
};
// The same table for three kinds of program: one that takes any number of files, one that takes
// none and one that takes a single file.
constexpr rt::ProgramOptions kWithFiles{"PROG", kTable, true};
constexpr rt::ProgramOptions kWithoutFiles{"PROG", kTable, false};
constexpr rt::ProgramOptions kOneFile{"PROG", kTable, true, 1};

// One command line and what must come of it. A refused line is expected to give action 0, no
// operands and no modifier along with its message.
struct Case {
  const char* name;
  std::vector<std::string> args;
  bool takesFiles;
  int action;
  // Indexes into args, not the texts themselves: in "--force --copy a b" the operands are 2 and 3,
  // and in "--copy a b --force" they are 1 and 2.
  std::vector<int> operands;
  bool force;
  std::string refusal;  // empty: accepted
};

// The test framework takes these as parts of test names, so each must be unique and made of
// letters and digits.
std::string CaseName(const testing::TestParamInfo<Case>& info) { return info.param.name; }
// Found by the test framework through the argument's type; a failure then shows the case's name
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ChooseOption : public testing::TestWithParam<Case> {};

TEST_P(ChooseOption, ChoosesOrRefuses) {
  const Case& c = GetParam();
  rt::OptionChoice got = rt::ChooseOption(c.takesFiles ? kWithFiles : kWithoutFiles, c.args);
  // The message is compared in full, so a change of wording in the run time has to be made in the
  // table too.
  EXPECT_EQ(got.refusal, c.refusal);
  EXPECT_EQ(got.action, c.action);
  EXPECT_EQ(got.operands, c.operands);
  EXPECT_EQ(got.Has(Force), c.force);
}

// The rows show that order is free: operands may stand before their option and modifiers before or
// after it. A lone "-" is accepted only where an option takes operands, so it passes after --copy
// but is refused after --help. The hint about "./" appears only for a program that takes files.
const Case kCases[] = {
    // clang-format off
    {"NothingGiven", {}, true, rt::NoOption, {}, false, ""},
    {"FilesAreTheProgramsOwn", {"a.dat", "b.dat"}, true, rt::NoOption, {0, 1}, false, ""},
    {"DotSlashGivesAFileWithADash", {"./-x"}, true, rt::NoOption, {0}, false, ""},
    {"DosOptionIsAnOperand", {"/?"}, true, rt::NoOption, {0}, false, ""},
    {"LongHelp", {"--help"}, true, Help, {}, false, ""},
    {"ShortHelp", {"-h"}, true, Help, {}, false, ""},
    {"BothHelpNamesAreOneAction", {"-h", "--help"}, true, Help, {}, false, ""},
    {"OptionWithItsOperand", {"--show", "x.dat"}, true, Show, {1}, false, ""},
    {"OperandBeforeTheOption", {"x.dat", "--show"}, true, Show, {0}, false, ""},
    {"ModifierAfterOperands", {"--copy", "a", "b", "--force"}, true, Copy, {1, 2}, true, ""},
    {"ModifierFirst", {"--force", "--copy", "a", "b"}, true, Copy, {2, 3}, true, ""},
    {"UnknownLongOption", {"--bogus"}, true, 0, {}, false,
     "unknown option \"--bogus\"; a file of that name is given as ./--bogus"},
    {"UnknownShortOption", {"-x", "a.dat"}, true, 0, {}, false,
     "unknown option \"-x\"; a file of that name is given as ./-x"},
    {"LoneDash", {"-"}, true, 0, {}, false, "unknown option \"-\"; a file of that name is given as ./-"},
    {"LoneDashBesideAFile", {"a.dat", "-"}, true, 0, {}, false, "unknown option \"-\"; a file of that name is given as ./-"},
    {"LoneDashIsAnOperandOfAnOption", {"--copy", "-", "b"}, true, Copy, {1, 2}, false, ""},
    {"LoneDashToAnOptionWithout", {"--help", "-"}, true, 0, {}, false, "unknown option \"-\"; a file of that name is given as ./-"},
    {"UnknownAfterAKnownOne", {"--help", "--bogus"}, true, 0, {}, false,
     "unknown option \"--bogus\"; a file of that name is given as ./--bogus"},
    {"NamesAreExact", {"--HELP"}, true, 0, {}, false,
     "unknown option \"--HELP\"; a file of that name is given as ./--HELP"},
    {"NoFileHintWithoutFiles", {"--bogus"}, false, 0, {}, false, "unknown option \"--bogus\""},
    {"OperandWithoutFiles", {"picture"}, false, 0, {}, false, "takes no arguments, but was given \"picture\""},
    {"HelpWithoutFiles", {"--help"}, false, Help, {}, false, ""},
    {"MissingOperand", {"--show"}, true, 0, {}, false, "usage: PROG --show FILE"},
    {"OperandTooMany", {"--show", "a", "b"}, true, 0, {}, false, "usage: PROG --show FILE"},
    {"UsageNamesTheModifier", {"--copy", "a"}, true, 0, {}, false, "usage: PROG --copy FROM TO [--force]"},
    {"OperandToAnOptionWithout", {"--help", "a.dat"}, true, 0, {}, false,
     "--help takes no argument, but was given \"a.dat\""},
    {"TwoActions", {"--show", "a", "--help"}, true, 0, {}, false, "--show and --help do not go together"},
    {"ModifierAlone", {"--force"}, true, 0, {}, false, "--force goes only with --copy"},
    {"ModifierWithAnotherAction", {"--show", "a", "--force"}, true, 0, {}, false, "--force goes only with --copy"},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Table, ChooseOption, testing::ValuesIn(kCases), CaseName);

// A program of one file: a second name is refused rather than left unused.
TEST(ProgramOptions, ANameMoreThanTheProgramTakesIsRefused) {
  // Shadows the larger Case above, since only the refusal matters here. "/?" counts as a file
  // name, so together with "a.dat" it makes two and is refused.
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  } cases[] = {
      {{"a.dat"}, ""},
      {{"/?"}, ""},
      {{"a.dat", "b.dat"}, "takes one file name, but was given \"a.dat\" and \"b.dat\""},
      {{"a", "b", "c"}, "takes one file name, but was given \"a\", \"b\" and \"c\""},
      {{"/?", "a.dat"}, "takes one file name, but was given \"/?\" and \"a.dat\""},
      {{"--copy", "a", "b"}, ""},  // an option's own operands count apart
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(rt::ChooseOption(kOneFile, c.args).refusal, c.refusal);
  }
}

// One line per action: its names, operands and modifiers, then what it does.
TEST(ProgramOptions, OptionsHelpHasOneLineAnAction) {
  // "-h" has no description of its own and shares the action of --help, so it is joined to that
  // line. --copy shows [--force] because the modifier's row names Copy.
  constexpr rt::ProgramOption table[] = {
      {"--help", Help, 0, {}, rt::NoOption, "this help"},
      {"-h", Help},
      {"--copy", Copy, 2, "FROM TO", rt::NoOption, "copies"},
      {"--force", Force, 0, {}, Copy, "with --copy: over an old file"},
      {"--show", Show, 1, "A-FILE-OF-A-RATHER-LONG-NAME", rt::NoOption, "shows"},
  };
  // Descriptions start after 32 characters. The --show entry takes 37, so its description moves to
  // a line of its own, indented to the same column.
  EXPECT_EQ(rt::OptionsHelp({"PROG", table, true}),
            "  --help, -h                    this help\n"
            "  --copy FROM TO [--force]      copies\n"
            "  --force                       with --copy: over an old file\n"
            "  --show A-FILE-OF-A-RATHER-LONG-NAME\n"
            "                                shows\n");
}

TEST(ProgramOptions, ArgvOperandsCountFromTheProgramName) {
  // argv needs writable characters, which string literals are not, so the words are kept in
  // strings that outlive the call.
  std::string words[] = {"prog", "--show", "x.dat"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
  rt::OptionChoice got = rt::ChooseOption(kWithFiles, 3, argv);
  EXPECT_EQ(got.action, Show);
  // Here the program's name is word 0, so x.dat is 2. The same line given as a vector has no
  // program name and yields 1.
  EXPECT_EQ(got.operands, std::vector<int>{2});
}

TEST(ProgramOptions, RefusalIsOneLineOnStandardErrorWithExitCodeTwo) {
  rt::OptionChoice choice = rt::ChooseOption(kWithFiles, {"--bogus"});
  // Both streams are captured, as the test must also show that nothing goes to standard output.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int code = rt::RefuseCommandLine(kWithFiles, choice);
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 2);
  // The refusal itself holds neither the program's name nor a line end; RefuseCommandLine adds
  // both.
  EXPECT_EQ(err, "PROG: unknown option \"--bogus\"; a file of that name is given as ./--bogus\n");
  EXPECT_EQ(out, "");
}

TEST(ProgramOptions, VersionIsOneLineOnStandardOutput) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Name and version are joined by a space, and the exit code is 0 because asking for the version
  // is no error.
  int code = rt::ShowVersion("PROG", "1.2 beta");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PROG 1.2 beta\n");
  EXPECT_EQ(err, "");
  EXPECT_EQ(code, 0);
}

TEST(ProgramOptions, FindsOnlyTheExactName) {
  // Stops the test on a null result, as the next line reads through the pointer.
  ASSERT_NE(rt::FindOption(kWithFiles, "-h"), nullptr);
  EXPECT_EQ(rt::FindOption(kWithFiles, "-h")->action, Help);
  // A shortened name is not completed to --help, and a name without its dashes is not found
  // either.
  EXPECT_EQ(rt::FindOption(kWithFiles, "--hel"), nullptr);
  EXPECT_EQ(rt::FindOption(kWithFiles, "help"), nullptr);
}

}  // namespace
