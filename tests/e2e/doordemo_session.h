// What the end-to-end tests of doordemo share: a scratch directory of the
// test's own with the sample BBS's files, the door started there in a
// terminal, and a real telnet client that calls it.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/terminal_session.h"
#include "tests/support/support.h"

namespace e2e {

constexpr const char* TelnetClient = "/usr/bin/telnet";

class DoorDemoSession : public ::testing::Test {
 protected:
  // Files of examples/door, copied into the scratch directory.
  void CopySamples(std::initializer_list<const char*> names) {
    for (const char* name : names)
      std::filesystem::copy_file(std::filesystem::path(DOOR_EXAMPLES_DIR) / name, dir / name);
  }
  // EXITINFO.BBS from the generator of examples/door, for a caller with
  // this terminal.
  void MakeDropFile(const char* terminal = "ansi") {
    std::string command =
        std::string(DOOR_EXAMPLES_DIR) + "/make_exitinfo.sh '" + scratch.hostFile("EXITINFO.BBS") + "' " + terminal;
    ASSERT_EQ(system(command.c_str()), 0);
  }
  // The display files and the drop file of the sample BBS.
  void SampleBbs(const char* terminal = "ansi") {
    CopySamples({"WELCOME.ANS", "WELCOME.ASC", "NEWS.ASC"});
    MakeDropFile(terminal);
  }
  // The door with these arguments in its terminal, in the scratch
  // directory unless the options name another.
  bool StartDoor(std::vector<std::string> args, Options o = {}) {
    o.args = std::move(args);
    if (o.workDir.empty()) o.workDir = scratch.host();
    bool ok = door.Start(DOORDEMO_BINARY, o);
    EXPECT_TRUE(ok) << door.Error();
    return ok;
  }
  // The port a listening door names once it waits for its caller; "" when
  // it does not.
  std::string ListeningPort(const std::string& address) {
    std::string shown = "waiting for a telnet caller on " + address + ":";
    if (!door.WaitForText(shown)) {
      ADD_FAILURE() << door.Snapshot().Dump();
      return "";
    }
    std::smatch port;
    std::string waiting = door.Snapshot().Row(1);
    EXPECT_TRUE(std::regex_search(waiting, port, std::regex(":([0-9]+) "))) << waiting;
    return port[1].str();
  }
  // The door with its caller on a pseudo-terminal (-I), as a BBS bridges
  // him: run by a shell that shows the door's exit code ("exit N") and the
  // terminal's modes after it (stty -a).
  bool StartBridged(TerminalSession& bridge) {
    Options o;
    o.args = {"-c", std::string(DOORDEMO_BINARY) + " -I -S '" + dir.string() + "'; echo \"exit $?\"; stty -a"};
    o.workDir = dir.string();
    bool ok = bridge.Start("/bin/sh", o);
    EXPECT_TRUE(ok) << bridge.Error();
    return ok;
  }
  // What stty shows once the door has ended: the terminal given back.
  static void ExpectModesGivenBack(TerminalSession& bridge) {
    const Screen& after = bridge.Snapshot();
    EXPECT_TRUE(after.Contains(" icanon")) << after.Dump();
    EXPECT_TRUE(after.Contains(" echo ")) << "the terminal given back\n" << after.Dump();
  }

  // The telnet client calling address:port, in a terminal of its own.
  bool Call(TerminalSession& caller, const std::string& address, const std::string& port, Options o = {}) {
    o.args = {address, port};
    bool ok = caller.Start(TelnetClient, o);
    EXPECT_TRUE(ok) << caller.Error();
    return ok;
  }

  testsupport::TempDir scratch{"doordemo-e2e"};
  std::filesystem::path dir = scratch.host();
  TerminalSession door;  // ends before the directory goes
};

}  // namespace e2e
