// What the tests of the door's remote mode share: a system directory with
// a drop file, a telnet caller on a loopback connection handed to the door
// as BBS software hands it, the sysop's keyboard as a script, and the door
// run as a program (so that its end, its exit code and its files can be
// seen).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/drop_files.h"
#include "door/remote_start.h"
#include "tests/support/support.h"
#include "tests/support/telnet_caller.h"

namespace doortest {

// A drop-file image to write as EXITINFO.BBS.
struct DropFileBuilder {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(door::DropFileSize, 0);

  DropFileBuilder();  // "Anna Stand" of "Bochum", ANSI, 60 minutes, 24 lines
  DropFileBuilder& Word(std::size_t offset, uint16_t v);
  DropFileBuilder& Long(std::size_t offset, uint32_t v);
  DropFileBuilder& Byte(std::size_t offset, uint8_t v);
  DropFileBuilder& Text(std::size_t offset, std::size_t capacity, const std::string& s);
  DropFileBuilder& Terminal(bool ansi, bool avatar);
  std::string str() const { return std::string(bytes.begin(), bytes.end()); }
};

// The sysop's keyboard in the remote tests: scripted keys arrive one per
// wait, as on the headless presenter; between them the waits sleep on the
// caller's connection. A door that waits for ever ends the test instead.
void StartRemotePresenter();
void LocalKey(uint8_t ch, uint8_t scan = 0);
void LocalExtended(uint8_t scan);

class RemoteDoor : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Writes EXITINFO.BBS into the system directory.
  void WriteDropFile(const DropFileBuilder& drop = DropFileBuilder());
  // DoorInit and StartRemoteMode on the caller's connection, then the
  // telnet negotiation settled and what the caller got so far dropped.
  void StartDoor();
  // Runs body as the door program (DoorInit, StartRemoteMode, body) through
  // the run time's end: the exit code.
  int RunDoor(const std::function<void()>& body);
  // The door's keys as they come out of DoorReadKey, count of them.
  std::vector<int> ReadKeys(std::size_t count);
  // Lets the door move its output on and the caller take it.
  bool CallerGets(const std::string& text);
  std::string LogText() const;

  testsupport::TempDir dir;
  testsupport::TelnetCaller caller;
  door::RemoteConfig config;
  std::filesystem::path savedCwd;
};

}  // namespace doortest
