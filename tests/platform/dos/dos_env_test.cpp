/*
 * Checks how the host's environment and command line become what a DOS program sees: paths with
 * drive letters, text in CP437, a default COMSPEC and TEMP, and the program's own path. A test
 * sets host variables, then calls Start, which has InitDosEnvironment build the DOS side from
 * them, and only then reads the result. The host's variables belong to the whole process, so the
 * fixture clears the ones it controls before each test and puts them back after it.
 */
#include "platform/dos/dos_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "tests/support/support.h"

using namespace platform;

namespace {

// A host variable that a test sets or expects a default for has to be in this list, since only
// these names are cleared and restored.
const char* const Controlled[] = {"PATH", "COMSPEC", "TMP", "TEMP", "TEMP4DOS", "TMPARC", "TMPDIR", "PIVARA_NAME"};

class DosEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    PowerOn();
    for (const char* name : Controlled) {
      const char* v = std::getenv(name);
      // An optional keeps unset apart from set but empty, which TearDown must restore differently.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    InitDosEnvironment(0, nullptr);
  }
  static void Start(std::vector<std::string> argv = {"/opt/quarx/PIVARA"}) {
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    InitDosEnvironment(int(argv.size()), ptrs.data());
  }
  // GetEnv shows one value; counting the entries by name also finds a duplicate, or an empty entry
  // where none should be.
  static int Count(std::string_view name) {
    int n = 0;
    for (const auto& e : DosEnvironment())
      if (DosNamesEqual(e.substr(0, e.find('=')), name)) ++n;
    return n;
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DosEnv, VariablesAreTranslatedAndDefaulted) {
  testsupport::TempDir scratch;
  struct Case {
    const char* note;
    std::vector<std::pair<const char*, std::string>> host;
    std::vector<std::pair<const char*, std::string>> dos;  // "" = absent
  };
  // The TMP, TEMP4DOS and TMPARC rows show that setting one of them suppresses the TEMP default.
  // In the PATH row the empty element disappears, colons become semicolons and rel/bin stays
  // relative.
  const Case cases[] = {
      {"nothing set", {}, {{"COMSPEC", "Z:\\COMMAND.COM"}, {"TEMP", "C:\\tmp"}, {"PATH", ""}, {"TMP", ""}}},
      {"TMPDIR gives the default", {{"TMPDIR", scratch.host()}}, {{"TEMP", scratch.dos()}}},
      {"TMP set", {{"TMP", "/scratch/t"}}, {{"TMP", "C:\\scratch\\t"}, {"TEMP", ""}}},
      {"TEMP4DOS set", {{"TEMP4DOS", "C:\\DOS\\TEMP"}}, {{"TEMP4DOS", "C:\\DOS\\TEMP"}, {"TEMP", ""}}},
      {"TMPARC set", {{"TMPARC", "/arc"}}, {{"TMPARC", "C:\\arc"}, {"TEMP", ""}}},
      {"TEMP set", {{"TEMP", "/var/tmp"}}, {{"TEMP", "C:\\var\\tmp"}}},
      {"an empty TEMP is no TEMP", {{"TEMP", ""}}, {{"TEMP", "C:\\tmp"}}},
      {"PATH", {{"PATH", "/usr/bin::/opt/x/:rel/bin"}}, {{"PATH", "C:\\usr\\bin;C:\\opt\\x\\;rel\\bin"}}},
      {"COMSPEC kept", {{"COMSPEC", "C:\\4DOS\\4DOS.COM"}}, {{"COMSPEC", "C:\\4DOS\\4DOS.COM"}}},
      {"CP437 values", {{"PIVARA_NAME", "Müller"}}, {{"PIVARA_NAME", "M\x81ller"}, {"pivara_name", "M\x81ller"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    for (const char* name : Controlled) unsetenv(name);
    for (const auto& [name, value] : c.host) setenv(name, value.c_str(), 1);
    Start();
    for (const auto& [name, value] : c.dos) {
      EXPECT_EQ(GetEnv(name), value) << name;
      EXPECT_EQ(Count(name), value.empty() ? 0 : 1) << name;
    }
  }
}

TEST_F(DosEnv, ADefaultedInterpreterComesFirstAndNamesAreCaseBlind) {
  setenv("PATH", "/bin", 1);
  Start();
  ASSERT_FALSE(DosEnvironment().empty());
  EXPECT_EQ(DosEnvironment()[0], "COMSPEC=Z:\\COMMAND.COM");
  EXPECT_EQ(GetEnv("path"), "C:\\bin");
  EXPECT_EQ(GetEnv("ComSpec"), "Z:\\COMMAND.COM");
  EXPECT_EQ(GetEnv("NO_SUCH_VARIABLE_HERE"), "");
  for (const auto& e : DosEnvironment()) EXPECT_NE(e.find('='), std::string::npos) << e;
}

// A name with a slash is resolved against the current directory, so ./bin/../PIVARA loses its
// bin/.. part; a bare name gives no directory, and the running executable's path is used instead.
TEST_F(DosEnv, TheProgramsPathInDosForm) {
  testsupport::TempDir scratch;
  auto home = std::filesystem::current_path();
  std::filesystem::current_path(scratch.host());
  struct Case {
    std::string argv0, dos;
  };
  char exe[4096];
  // readlink adds no terminating zero, so the length n is what bounds the name.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const Case cases[] = {
      {"/opt/quarx/PIVARA", "C:\\opt\\quarx\\PIVARA"},
      {"./bin/../PIVARA", scratch.dos() + "\\PIVARA"},
      {"quarx/PIVARA", scratch.dos() + "\\quarx\\PIVARA"},
      {"PIVARA", HostPathToDos(std::string(exe, std::size_t(n)))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv0);
    Start({c.argv0});
    EXPECT_EQ(ProgramPathDos(), c.dos);
  }
  std::filesystem::current_path(home);
}

// The program's own name is left out, and a second Start replaces the words of the first.
TEST_F(DosEnv, TheCommandLineWordsStayInHostForm) {
  Start({"/x/PIVARA", "events.dat", "two words", "Größe"});
  EXPECT_EQ(CommandLineArgs(), (std::vector<std::string>{"events.dat", "two words", "Größe"}));
  Start({"/x/PIVARA"});
  EXPECT_TRUE(CommandLineArgs().empty());
}

}  // namespace
