// How a remote session ends: carrier loss, the time limit, inactivity,
// the sysop's keys, a run-time error, no FOSSIL driver; and what the door
// leaves behind (drop file, log, activity file).
#include <gtest/gtest.h>

#include <filesystem>

#include "door/door_core.h"
#include "door/drop_files.h"
#include "door/file_fields.h"
#include "door/language.h"
#include "door/remote_io.h"
#include "door/status_line.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_date_time.h"
#include "platform/drivers/fossil.h"
#include "platform/hardware/clock.h"
#include "platform/host/headless.h"
#include "runtime/console.h"
#include "runtime/program_end.h"
#include "tests/door/remote_fixture.h"

namespace {

using doortest::DropFileBuilder;
using doortest::RemoteDoor;

// One step crosses one whole minute and no second one. Two steps make 122 seconds and three make
// 183, so the tests can count minutes by steps without landing exactly on a boundary.
constexpr uint64_t AMinuteAndABit = 61000;

class RemoteEnd : public RemoteDoor {
 protected:
  // Meant for after RunDoor has returned, when the door has written the drop file back. It takes
  // the whole file, so its size can be checked as well as its fields.
  std::vector<uint8_t> DropFileAfter() {
    std::string bytes = testsupport::ReadHostFile(dir.hostFile("EXITINFO.BBS"));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  // Reads keys until the program ends.
  static void ReadForEver() {
    // The loop has no exit of its own. The end has to come from inside DoorReadKey, and a door
    // that just sits there quietly runs into the presenter's limit on quiet waits.
    for (;;) door::DoorReadKey();
  }
};

TEST_F(RemoteEnd, CarrierLossIsLoggedAndEndsWithExitCodeZero) {
  // A fixed time of 3:12 makes the WriteTime field comparable with an exact text. TearDown puts
  // the host clock back.
  platform::SetClock({1994, 12, 21, 3}, {3, 12, 0, 0});
  WriteDropFile();
  int code = RunDoor([this] {
    caller.Close();
    ReadForEver();
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(LogText().find(" RA03 Carrier lost.\r\n"), std::string::npos) << LogText();
  // The drop file went back with the time of writing.
  std::vector<uint8_t> drop = DropFileAfter();
  ASSERT_EQ(drop.size(), door::DropFileSize);
  EXPECT_EQ(door::GetString(drop, door::drop::WriteTime, 5), "03:12");
  EXPECT_EQ(door::GetString(drop, door::drop::UserName, 35), "Anna Stand");
}

TEST_F(RemoteEnd, AResetConnectionEndsTheSameWay) {
  WriteDropFile();
  // A reset breaks the connection off where Close ends it in order. Both have to arrive at the
  // door as carrier loss, with exit code 0.
  EXPECT_EQ(RunDoor([this] {
              caller.Reset();
              ReadForEver();
            }),
            0);
  EXPECT_NE(LogText().find("Carrier lost."), std::string::npos);
}

// At namespace scope because the hook is a plain function and cannot capture the test. The test
// empties it before its run.
std::vector<uint16_t> minutesTold;
void NoteMinute(uint16_t left) { minutesTold.push_back(left); }

TEST_F(RemoteEnd, TheTimeLimitCountsDownOnTheClockAndEndsTheDoor) {
  // Starting from 2 minutes left and 5 used, the first step gives 1 and 6 and the second 0 and 7.
  // The hook hears 1 and then 0, and reaching 0 ends the door inside ReadForEver.
  WriteDropFile(DropFileBuilder().Word(door::drop::TimeLeft, 2).Word(door::drop::TimeUsed, 5));
  minutesTold.clear();
  config.minuteHook = NoteMinute;
  std::string barAfterOneMinute;
  int code = RunDoor([&] {
    door::DoorKeyPressed();
    platform::AdvanceClockForTests(AMinuteAndABit);
    door::DoorKeyPressed();
    // Taken while the door still runs, since the expectations come after its end. The 16 columns
    // include four blanks after the text, so leftovers of a longer text would show.
    barAfterOneMinute = platform::host::TextAt(17, 25, 16);
    platform::AdvanceClockForTests(AMinuteAndABit);
    ReadForEver();
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(minutesTold, (std::vector<uint16_t>{1, 0}));
  EXPECT_EQ(barAfterOneMinute, "Time: 1 mins    ");
  std::vector<uint8_t> drop = DropFileAfter();
  EXPECT_EQ(door::GetLe16(drop, door::drop::TimeLeft), 0);
  EXPECT_EQ(door::GetLe16(drop, door::drop::TimeUsed), 7);
}

TEST_F(RemoteEnd, FrozenTimeDoesNotCount) {
  WriteDropFile(DropFileBuilder().Word(door::drop::TimeLeft, 2));
  StartDoor();
  door::DoorKeyPressed();
  door::TimeFrozen = true;
  // These 183 seconds exceed the two minutes left, so a count that went on would have used them
  // up. StartDoor serves here because the door is meant to survive.
  platform::AdvanceClockForTests(3 * AMinuteAndABit);
  door::DoorKeyPressed();
  EXPECT_EQ(door::TimeLeft(), 2);
}

std::vector<uint16_t> idleMinutesAsked;
// The return value is the verdict: false for one idle minute keeps the caller, true from two on
// disconnects. Each question is recorded, so the test sees when it was asked as well as the
// outcome.
bool DisconnectAfterTwo(uint16_t minutes) {
  idleMinutesAsked.push_back(minutes);
  return minutes >= 2;
}

TEST_F(RemoteEnd, TheInactivityHookIsAskedOncePerIdleMinute) {
  WriteDropFile();
  idleMinutesAsked.clear();
  config.inactivityHook = DisconnectAfterTwo;
  int code = RunDoor([this] {
    door::DoorKeyPressed();
    platform::AdvanceClockForTests(AMinuteAndABit);
    door::DoorKeyPressed();
    door::DoorKeyPressed();  // the same minute is not asked again
    // A key starts the count afresh.
    caller.SendText("k");
    // The key crosses a real connection and may not be there at the first poll, hence the loop.
    while (!door::DoorKeyPressed()) {}
    door::DoorReadKey();
    platform::AdvanceClockForTests(AMinuteAndABit);
    door::DoorKeyPressed();
    platform::AdvanceClockForTests(AMinuteAndABit);
    ReadForEver();
  });
  EXPECT_EQ(code, 0);
  // The first 1 is from before the key. The key restarts the count, so the next minute is 1 again,
  // and the 2 after it makes the hook disconnect.
  EXPECT_EQ(idleMinutesAsked, (std::vector<uint16_t>{1, 1, 2}));
  EXPECT_NE(LogText().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
  EXPECT_TRUE(caller.WaitForClose());  // DTR was dropped
}

// Agrees to the disconnect the first time it is asked, right after writing its line. That leaves
// the text no later poll by the program to carry it out.
bool SayGoodbyeAndDisconnect(uint16_t) {
  rt::WriteLn(door::GetLangString(66));
  return true;
}

TEST_F(RemoteEnd, TheInactivityFarewellReachesTheCallerBeforeTheLineDrops) {
  WriteDropFile();
  config.inactivityHook = SayGoodbyeAndDisconnect;
  int code = RunDoor([] {
    door::DoorKeyPressed();
    platform::AdvanceClockForTests(AMinuteAndABit);
    ReadForEver();
  });
  EXPECT_EQ(code, 0);
  // Waiting for the close first means that the data searched below is all the caller will get.
  EXPECT_TRUE(caller.WaitForClose());
  EXPECT_NE(caller.Data().find("* User Inactivity Timeout, Disconnecting *\r\n"), std::string::npos) << caller.Data();
  EXPECT_NE(LogText().find("Keyboard inactivity timeout. User disconnected."), std::string::npos);
}

TEST_F(RemoteEnd, ARunTimeErrorIsLoggedWithItsAddressBeforeTheDropFileGoesBack) {
  WriteDropFile();
  // The address is logged as two words: 0x0012 from the high half, 0xABCD from the low half. The
  // exit code is the error number, unlike the 0 of the other endings here.
  int code = RunDoor([] { rt::RunErrorAt(100, 0x0012ABCD); });
  EXPECT_EQ(code, 100);
  EXPECT_NE(LogText().find("Runtime error 100 at 0012:ABCD within door, back to the BBS."), std::string::npos)
      << LogText();
  EXPECT_EQ(DropFileAfter().size(), door::DropFileSize);
}

TEST_F(RemoteEnd, NoDriverOnThePortEndsWithItsMessage) {
  WriteDropFile();
  // SetUp has already attached the line, so it has to be taken away again before the door starts.
  platform::FossilDetach();
  EXPECT_EQ(RunDoor([] { FAIL() << "the door went on without a driver"; }), 0);
  EXPECT_NE(platform::host::RowText(1).find("Unable to initialize fossil driver!!"), std::string::npos)
      << platform::host::RowText(1);
}

TEST_F(RemoteEnd, AMissingDropFileEndsWithItsMessage) {
  EXPECT_EQ(RunDoor([] { FAIL() << "the door went on without a drop file"; }), 0);
  EXPECT_NE(platform::host::RowText(1).find("Error opening EXITINFO.BBS! (READ)"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("EXITINFO.BBS")));  // nothing written back
}

TEST_F(RemoteEnd, AShortDropFileIsRefusedAndLeftAsItWas) {
  // The first 1000 bytes of a valid image, so the length alone is wrong. The comparison at the end
  // fails if the door writes anything back on its way out.
  std::string shortFile = DropFileBuilder().str().substr(0, 1000);
  testsupport::WriteHostFile(dir.hostFile("EXITINFO.BBS"), shortFile);
  EXPECT_EQ(RunDoor([] { FAIL() << "the door went on with half a drop file"; }), 0);
  EXPECT_EQ(testsupport::ReadHostFile(dir.hostFile("EXITINFO.BBS")), shortFile);
}

TEST_F(RemoteEnd, TheActivityFileGoesAndUserOnGetsThisNode) {
  WriteDropFile();
  testsupport::WriteHostFile(dir.hostFile("UserDoes.3"), "in a door");
  // Three records of 214 bytes filled with z, so a write outside the node's own record shows. Node
  // 3 is the third record and starts at 2 * 214 = 428.
  testsupport::WriteHostFile(dir.hostFile("UserOn.BBS"), std::string(3 * 214, 'z'));
  EXPECT_EQ(RunDoor([] {}), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.hostFile("UserDoes.3")));
  std::string userOn = testsupport::ReadHostFile(dir.hostFile("UserOn.BBS"));
  ASSERT_EQ(userOn.size(), 3u * 214);
  EXPECT_EQ(userOn.substr(0, 428), std::string(428, 'z'));  // the other nodes' records
  std::vector<uint8_t> node3(userOn.begin() + 428, userOn.end());
  EXPECT_EQ(door::GetString(node3, 0, 35), "Anna Stand");
  EXPECT_EQ(door::GetString(node3, 36, 35), "Anna");
  EXPECT_EQ(door::GetString(node3, 75, 25), "Bochum");
}

TEST_F(RemoteEnd, AltQGoesBackToTheBbs) {
  WriteDropFile();
  // Queued before the door runs, and delivered when it first waits for input. It must come after
  // SetUp, which empties the script. Scan code 16 is the Q key.
  doortest::LocalExtended(16);
  EXPECT_EQ(RunDoor(ReadForEver), 0);
  EXPECT_EQ(DropFileAfter().size(), door::DropFileSize);
}

TEST_F(RemoteEnd, AltHHangsUpAndTheNextCheckEnds) {
  WriteDropFile();
  doortest::LocalExtended(35);
  // The key itself does not end the program. It drops the line, and the door then finds the
  // carrier gone, which is why the log has the same entry as for a caller who left.
  EXPECT_EQ(RunDoor(ReadForEver), 0);
  EXPECT_TRUE(caller.WaitForClose());
  EXPECT_NE(LogText().find("Carrier lost."), std::string::npos);
}

TEST_F(RemoteEnd, AltLLocksTheCallerOut) {
  WriteDropFile(DropFileBuilder().Word(door::drop::TimeUsed, 5));
  doortest::LocalExtended(38);
  EXPECT_EQ(RunDoor(ReadForEver), 0);
  EXPECT_TRUE(caller.WaitFor("Sorry, but your access to this system has been suspended by the sysop."));
  EXPECT_TRUE(caller.WaitForClose());
  EXPECT_NE(LogText().find("User disconnected after lockout message."), std::string::npos);
  // The door hung up by its own decision here, so the ending must not be logged a second time as
  // carrier loss.
  EXPECT_EQ(LogText().find("Carrier lost."), std::string::npos);
  std::vector<uint8_t> drop = DropFileAfter();
  EXPECT_EQ(door::GetLe16(drop, door::drop::Security), 0);
  EXPECT_EQ(door::GetLe16(drop, door::drop::TimeLeft), 0);
  // The 60 minutes the builder leaves the caller are booked as used: 5 + 60 = 65. With security
  // and time left at 0, the drop file carries the lockout back to the BBS.
  EXPECT_EQ(door::GetLe16(drop, door::drop::TimeUsed), 65);
}

TEST_F(RemoteEnd, AdjustingTheTimeToZeroEnds) {
  WriteDropFile(DropFileBuilder().Word(door::drop::TimeLeft, 3));
  EXPECT_EQ(RunDoor([] {
              door::AdjustTime(-2);
              EXPECT_EQ(door::TimeLeft(), 1);
              // From 1 minute, taking off 5 would give -4. The door has to end inside this call,
              // and the file must say 0, not a negative number wrapped into 16 bits.
              door::AdjustTime(-5);
              ADD_FAILURE() << "still running at " << door::TimeLeft();
            }),
            0);
  EXPECT_EQ(door::GetLe16(DropFileAfter(), door::drop::TimeLeft), 0);
}

TEST_F(RemoteEnd, ACallerWhoStopsReadingCannotHangTheDoor) {
  WriteDropFile();
  // The short deadline and the small receive buffer make the sends stall early, so the test need
  // not wait out the default deadline. TearDown restores that default.
  platform::SetFossilSendDeadline(200);
  caller.ShrinkReceiveBuffer();
  int code = RunDoor([] {
    std::string block(4096, 'n');
    for (;;) {
      // Writes without end to a caller who takes nothing. A send stuck beyond the deadline has to
      // count as a lost carrier, or this loop would never finish.
      rt::Write(block);
      door::DoorKeyPressed();
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_NE(LogText().find("Carrier lost."), std::string::npos);
}

}  // namespace
