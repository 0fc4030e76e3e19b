// The line in plain words that follows the report on standard error: the
// file by its host name (as typed on the command line, else as found), why
// DOS refused it, and the number with its address.
#include "errreport/plain_words.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "errreport/reporter.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_names.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

class PlainWords : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    errreport::InstallReporter();
    errreport::ReporterConfig.ProgramName = "PIVARA";
    errreport::PlainFileKind = "an event file";
    errreport::PlainRecordSize = 1085;
  }
  void TearDown() override { rt::ResetProgramEnd(); }
  // The program was started with these words, and ends with the error.
  void Given(std::vector<std::string> words) {
    argv = {"PIVARA"};
    for (std::string& w : words) argv.push_back(w);
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    platform::InitDosEnvironment(int(pointers.size()), pointers.data());
  }
  void EndsWith(int number, uint32_t address, const std::string& dosFile) {
    rt::ErrorNumber = int16_t(number);
    rt::ErrorAddress = address;
    rt::ErrorFile = dosFile;
  }
  testsupport::TempDir dir;
  std::vector<std::string> argv;
};

TEST_F(PlainWords, TheLineNamesTheFileAsTypedOrAsFoundAndTheNumber) {
  testsupport::WriteHostFile(dir.hostFile("Events.dat"), "");
  testsupport::WriteHostFile(dir.hostFile("Two.dat"), std::string(2 * 1085, '\0'));
  mkdir(dir.hostFile("QUARX").c_str(), 0755);
  struct Case {
    std::vector<std::string> words;
    int number;
    std::string dosFile;
    std::string line;
  } cases[] = {
      // Typed: the word itself, though the program took it in capitals.
      // clang-format off
      {{dir.hostFile("Events.dat")}, 100, dir.dosFile("EVENTS.DAT"),
       "PIVARA: " + dir.hostFile("Events.dat") + ": no whole record in the file (run-time error 100 at 0001:315D)"},
      {{dir.hostFile("QUARX")}, 5, dir.dosFile("QUARX"),
       "PIVARA: " + dir.hostFile("QUARX") + ": is a directory, not an event file (DOS error 5)"},
      // Whole records, yet read past the end: shorter than when counted.
      {{dir.hostFile("Two.dat")}, 100, dir.dosFile("TWO.DAT"),
       "PIVARA: " + dir.hostFile("Two.dat") +
           ": read past the end of the file; another program may have shortened it (run-time error 100 at 0001:315D)"},
      // Not typed: the host's own spelling, found case-blind.
      {{}, 100, dir.dosFile("EVENTS.DAT"),
       "PIVARA: " + dir.hostFile("Events.dat") + ": no whole record in the file (run-time error 100 at 0001:315D)"},
      {{}, 2, dir.dosFile("GONE.DAT"), "PIVARA: " + dir.hostFile("GONE.DAT") + ": no such file (DOS error 2)"},
      {{"nodir/x.dat"}, 3, "NODIR/X.DAT", "PIVARA: nodir/x.dat: a directory on its path does not exist (DOS error 3)"},
      {{"a*b.dat"}, 3, "A*B.DAT", "PIVARA: a*b.dat: no DOS name may hold * ? < > | \" or control codes (DOS error 3)"},
      // A second program holds it (DOS's sharing violation).
      {{"Events.dat"}, 32, "EVENTS.DAT",
       "PIVARA: Events.dat: in use or changed by another program (DOS error 32)"},
      // Typed into a dialog (the import's name), or a device: as typed.
      {{}, 100, "nul", "PIVARA: nul: no whole record in the file (run-time error 100 at 0001:315D)"},
      {{}, 2, "fehlt.dat", "PIVARA: fehlt.dat: no such file (DOS error 2)"},
      // No file involved; a number without a text of its own.
      {{}, 203, "", "PIVARA: out of memory (run-time error 203 at 0001:315D)"},
      {{}, 250, "", "PIVARA: unknown error (run-time error 250 at 0001:315D)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Given(c.words);
    EndsWith(c.number, 0x0001315D, c.dosFile);
    EXPECT_EQ(errreport::PlainReportLine(), c.line);
  }
}

// What stands under the name says why DOS refused it with error 5.
TEST_F(PlainWords, AccessDeniedSaysWhatStandsUnderTheName) {
  mkdir(dir.hostFile("dir").c_str(), 0755);
  mkfifo(dir.hostFile("pipe").c_str(), 0644);
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string socketPath = dir.hostFile("sock");
  ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
  socketPath.copy(addr.sun_path, socketPath.size());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  testsupport::WriteHostFile(dir.hostFile("plain"), "x");
  struct Case {
    std::string host;
    std::string words;
  } cases[] = {
      {dir.hostFile("dir"), "is a directory, not an event file"},
      {dir.hostFile("pipe"), "is a pipe, not an event file"},
      {socketPath, "is a socket, not an event file"},
      {"/dev/null", "is a device, not an event file"},
      {dir.hostFile("plain"), "access denied"},  // a file that may be written: refused for another reason
      {"", "access denied"},
      // DOS's devices, in any directory and with any extension.
      {"NUL", "is a device, not an event file"},
      {"con", "is a device, not an event file"},
      {"AUX", "is a device, not an event file"},
      {"PRN", "is a device, not an event file"},
      {"COM1", "is a device, not an event file"},
      {"nul.dat", "is a device, not an event file"},
      {dir.dosFile("NUL"), "is a device, not an event file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(errreport::PlainWords(5, c.host), c.words);
  }
  // Without a write bit DOS calls the file read-only, root or not.
  chmod(dir.hostFile("plain").c_str(), 0444);
  EXPECT_EQ(errreport::PlainWords(5, dir.hostFile("plain")),
            "may not be written (no permission, or a read-only file system)");
  close(s);
}

}  // namespace
