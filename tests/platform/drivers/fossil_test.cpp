#include "platform/drivers/fossil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/drivers/caller_profile.h"
#include "tests/support/telnet_caller.h"

namespace {

using testsupport::TelnetCaller;
using namespace std::string_literals;

constexpr char IAC = char(255), SB = char(250), SE = char(240), WILL = char(251), NOP = char(241);
constexpr uint8_t OptBinary = 0, OptEcho = 1, OptSga = 3;

// A caller connected to port 0 through a socket handed over as by BBS
// software.
class FossilTcp : public ::testing::Test {
 protected:
  void SetUp() override {
    int door = caller.ConnectPair();
    ASSERT_GE(door, 0);
    std::string error;
    ASSERT_TRUE(platform::FossilUseSocket(door, error)) << error;
    platform::SetCallerCharset(platform::CallerCharset::Cp437);
    ASSERT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
    Settle();
    caller.ClearReceived();
  }
  void TearDown() override {
    platform::FossilDetach();
    platform::SetFossilSendDeadline(platform::DefaultFossilSendDeadlineMs);
  }

  // Lets the negotiation go back and forth until neither side has more to say.
  void Settle() {
    for (int i = 0; i < 5; ++i) {
      platform::Int14_03_Status(0);
      caller.Pump(20);
    }
  }

  // Sends raw bytes and waits until they lie in the door's socket, so
  // that each chunk is one read of the driver.
  void Deliver(const std::string& chunk) {
    caller.SendRawAndWait(chunk, platform::FossilDescriptor());
    platform::Int14_03_Status(0);
  }

  std::string Received() {
    std::string out;
    while (platform::Int14_03_Status(0) & platform::FossilDataReady) out += char(platform::Int14_02_Receive(0));
    return out;
  }

  void Send(const std::string& bytes) {
    for (char c : bytes) platform::Int14_01_Transmit(0, uint8_t(c));
  }

  bool Carrier() { return platform::Int14_03_Status(0) & platform::FossilCarrier; }

  // The caller gets text while the door keeps polling the status, as the
  // door's key poll does.
  bool Arrives(const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
      platform::Int14_03_Status(0);
      if (caller.WaitFor(text, 10)) return true;
    }
    return false;
  }

  TelnetCaller caller;
};

TEST(FossilNegotiation, FirstInitOffersEchoGoAheadSuppressionAndBinaryOnce) {
  TelnetCaller caller;
  int door = caller.ConnectPair();
  ASSERT_EQ(fcntl(door, F_GETFD) & FD_CLOEXEC, 0) << "inherited as BBS software hands it over";
  std::string error;
  ASSERT_TRUE(platform::FossilUseSocket(door, error)) << error;
  // No program the door starts gets the caller's connection.
  EXPECT_NE(fcntl(door, F_GETFD) & FD_CLOEXEC, 0);
  platform::SetCallerCharset(platform::CallerCharset::Cp437);
  EXPECT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
  for (int i = 0; i < 5; ++i) {
    platform::Int14_03_Status(0);
    caller.Pump(20);
  }
  std::vector<TelnetCaller::Command> offers(caller.Commands());
  using C = TelnetCaller::Command;
  EXPECT_EQ(offers, (std::vector<C>{{251, OptEcho}, {251, OptSga}, {251, OptBinary}, {253, OptSga}, {253, OptBinary}}));
  // The window's size is asked for too (this caller refuses to tell it).
  EXPECT_NE(caller.Raw().find("\xFF\xFD\x1F"s), std::string::npos);

  // The caller's agreement is not answered again, and a second start after
  // a stop does not offer anew.
  caller.ClearReceived();
  platform::Int14_05_Deinit(0);
  EXPECT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
  platform::Int14_03_Status(0);
  caller.Pump(50);
  EXPECT_EQ(caller.Raw(), "");
  platform::FossilDetach();
}

TEST_F(FossilTcp, OutgoingIacIsDoubledAndEverythingElsePassesAsItIs) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += char(c);
  Send(all);
  ASSERT_TRUE(Arrives(all));
  EXPECT_EQ(caller.Data(), all);
  EXPECT_EQ(caller.Raw().size(), 257u);
  EXPECT_NE(caller.Raw().find("\xFE\xFF\xFF"s), std::string::npos);
}

struct InputCase {
  const char* name;
  std::vector<std::string> chunks;  // one read of the driver each
  std::string keys;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class FossilInput : public FossilTcp, public ::testing::WithParamInterface<InputCase> {};

TEST_P(FossilInput, OnlyTheCallersDataArrives) {
  for (const std::string& chunk : GetParam().chunks) Deliver(chunk);
  // A long stream comes in at the pace the driver takes it.
  std::string keys = Received();
  for (int i = 0; i < 300 && keys.size() < GetParam().keys.size(); ++i) {
    poll(nullptr, 0, 10);
    keys += Received();
  }
  EXPECT_EQ(keys, GetParam().keys);
}

std::string Overlong() { return std::string(20000, 'x'); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, FossilInput,
    ::testing::Values(
        InputCase{"plain", {"abc"}, "abc"},
        InputCase{"doubled_iac", {"a\xFF\xFF" "b"}, "a\xFF" "b"},
        InputCase{"doubled_iac_cut", {"a\xFF", "\xFF" "b"}, "a\xFF" "b"},
        InputCase{"option_command_cut_at_each_byte", {"x"s + IAC, ""s + WILL, "\x1F" "y"}, "xy"},
        InputCase{"nop_and_are_you_there", {""s + IAC + NOP + "1" + IAC + char(246) + "2"}, "12"},
        InputCase{"window_size_cut", {""s + IAC + SB + char(31), "\x00\x50\x00"s, "\x18"s + IAC, ""s + SE + "z"}, "z"},
        InputCase{"iac_inside_subnegotiation", {""s + IAC + SB + char(24) + IAC + IAC + "vt" + IAC + SE + "ok"}, "ok"},
        InputCase{"overlong_subnegotiation", {""s + IAC + SB + char(24), Overlong(), ""s + IAC + SE + "k"}, "k"},
        InputCase{"cr_lf_is_one_enter", {"a\r\nb"}, "a\rb"},
        InputCase{"cr_nul_is_one_enter", {"a\r\0b"s}, "a\rb"},
        InputCase{"cr_and_lf_in_two_reads", {"a\r", "\nb"}, "a\rb"},
        InputCase{"cr_and_nul_around_a_command", {"a\r"s + IAC + NOP, "\0b"s}, "a\rb"},
        InputCase{"two_enters", {"\r\r\n\r\0"s}, "\r\r\r"},
        InputCase{"lone_lf_and_nul_stay", {"\n\0"s}, "\n\0"s}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(FossilTcp, AFloodWaitsInTheSocketAndArrivesWhole) {
  std::string flood;
  for (int i = 0; i < 100000; ++i) flood += char('a' + i % 26);
  caller.SendRaw(flood);
  std::string got;
  while (got.size() < flood.size() && Carrier()) {
    got += Received();
    // clang-format off
    struct pollfd p{platform::FossilDescriptor(), POLLIN, 0};
    // clang-format on
    poll(&p, 1, 20);
  }
  EXPECT_EQ(got, flood);
}

TEST_F(FossilTcp, CarrierIsTheOpenConnection) {
  EXPECT_TRUE(Carrier());
  caller.Close();
  for (int i = 0; i < 100 && Carrier(); ++i) usleep(10000);
  EXPECT_FALSE(Carrier());
  // Without carrier nothing waits: sending and receiving return at once.
  EXPECT_EQ(platform::Int14_01_Transmit(0, 'x') & platform::FossilCarrier, 0);
  EXPECT_EQ(platform::Int14_02_Receive(0), 0);
}

TEST_F(FossilTcp, AResetLosesTheCarrier) {
  caller.Reset();
  for (int i = 0; i < 100 && Carrier(); ++i) usleep(10000);
  EXPECT_FALSE(Carrier());
}

TEST_F(FossilTcp, KeysSentBeforeTheCallerLeftAreStillDelivered) {
  caller.SendRaw("bye");
  caller.Close();
  usleep(20000);
  EXPECT_EQ(Received(), "bye");
  EXPECT_FALSE(Carrier());
}

TEST_F(FossilTcp, LoweringDtrHangsUp) {
  platform::Int14_06_Dtr(0, 1);
  EXPECT_TRUE(Carrier());
  platform::Int14_06_Dtr(0, 0);
  EXPECT_FALSE(Carrier());
  EXPECT_TRUE(caller.WaitForClose());
}

TEST_F(FossilTcp, OutputEmptyOnceTheCallerHasEverything) {
  Send(std::string(100000, 'q'));
  ASSERT_TRUE(Arrives(std::string(100000, 'q')));
  bool empty = false;
  for (int i = 0; i < 200 && !empty; ++i) {
    empty = platform::Int14_03_Status(0) & platform::FossilOutputEmpty;
    if (!empty) usleep(5000);
  }
  EXPECT_TRUE(empty);
}

TEST_F(FossilTcp, ACallerWhoStopsReadingCostsTheCarrierNotTheDoor) {
  caller.ShrinkReceiveBuffer();
  platform::SetFossilSendDeadline(200);
  std::string block(65536, 'z');
  for (int i = 0; i < 200 && Carrier(); ++i) Send(block);
  EXPECT_FALSE(Carrier());
}

TEST_F(FossilTcp, PurgeDropsWhatWasNotSent) {
  // Below the size from which transmits move output on by themselves.
  Send("never");
  platform::Int14_09_PurgeOutput(0);
  Send("sent");
  ASSERT_TRUE(Arrives("sent"));
  EXPECT_EQ(caller.Data(), "sent");
}

TEST_F(FossilTcp, DeinitSendsWhatWaits) {
  Send("last words");
  platform::Int14_05_Deinit(0);
  EXPECT_TRUE(caller.WaitFor("last words"));
  EXPECT_TRUE(Carrier());  // the connection stays for the next start
}

TEST(FossilListener, TakesOneCallerOnLoopback) {
  std::string error;
  uint16_t port = 0;
  ASSERT_TRUE(platform::FossilListen("127.0.0.1", 0, port, error)) << error;
  ASSERT_NE(port, 0);
  EXPECT_FALSE(platform::FossilWaitForCaller(0));
  EXPECT_EQ(platform::Int14_03_Status(0) & platform::FossilCarrier, 0);

  TelnetCaller first;
  ASSERT_TRUE(first.Connect(port));
  ASSERT_TRUE(platform::FossilWaitForCaller(5000));
  platform::SetCallerCharset(platform::CallerCharset::Cp437);
  EXPECT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
  EXPECT_TRUE(platform::Int14_03_Status(0) & platform::FossilCarrier);
  platform::Int14_01_Transmit(0, 'H');
  platform::Int14_03_Status(0);  // still within the run of output
  platform::Int14_03_Status(0);
  EXPECT_TRUE(first.WaitFor("H"));

  TelnetCaller second;
  EXPECT_FALSE(second.Connect(port));
  platform::FossilDetach();
}

TEST(FossilListener, RefusesAddressesBeyondLoopback) {
  for (const char* address : {"0.0.0.0", "192.168.1.10", "::", "10.0.0.1", "127.0.0.1 ", "", "nosuch.invalid"}) {
    std::string error;
    uint16_t port = 0;
    EXPECT_FALSE(platform::FossilListen(address, 0, port, error)) << address;
    EXPECT_FALSE(error.empty()) << address;
  }
  // A name is resolved; what it names must be a loopback address too.
  for (const char* address : {"127.0.0.2", "localhost"}) {
    std::string error;
    uint16_t port = 0;
    EXPECT_TRUE(platform::FossilListen(address, 0, port, error)) << address << ": " << error;
    EXPECT_NE(port, 0) << address;
    platform::FossilDetach();
  }
}

TEST(FossilSocket, RefusesHandlesThatAreNoConnectedTcpSocket) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  for (int fd : {pipeEnds[0], unconnected, -1, 999}) {
    std::string error;
    EXPECT_FALSE(platform::FossilUseSocket(fd, error)) << fd;
    EXPECT_FALSE(error.empty());
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  close(unconnected);
}

TEST(FossilNoLine, EveryCallAnswersNothing) {
  platform::FossilDetach();
  EXPECT_EQ(platform::Int14_04_Init(0), 0);
  EXPECT_EQ(platform::Int14_03_Status(0), 0);
  EXPECT_EQ(platform::Int14_01_Transmit(0, 'a'), 0);
  EXPECT_EQ(platform::Int14_02_Receive(0), 0);
  // Only port 0 has a driver.
  TelnetCaller caller;
  std::string error;
  ASSERT_TRUE(platform::FossilUseSocket(caller.ConnectPair(), error));
  EXPECT_EQ(platform::Int14_04_Init(1), 0);
  EXPECT_EQ(platform::Int14_03_Status(1), 0);
  platform::FossilDetach();
}

TEST(FossilSerial, RawBytesBothWaysAndHangupWhenTheOtherSideGoes) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  std::string error;
  ASSERT_TRUE(platform::FossilUseSerial(name, error)) << error;
  platform::SetCallerCharset(platform::CallerCharset::Cp437);
  ASSERT_EQ(platform::Int14_04_Init(0), platform::FossilSignature);
  EXPECT_TRUE(platform::Int14_03_Status(0) & platform::FossilCarrier);

  for (char c : "\xFF\r\n"s) platform::Int14_01_Transmit(0, uint8_t(c));
  platform::Int14_05_Deinit(0);
  char buf[16];
  ssize_t n = read(master, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, std::size_t(n > 0 ? n : 0)), "\xFF\r\n");  // no telnet, no translation

  ASSERT_EQ(write(master, "\r\0\xFF"s.data(), 3), 3);
  usleep(20000);
  std::string got;
  while (platform::Int14_03_Status(0) & platform::FossilDataReady) got += char(platform::Int14_02_Receive(0));
  EXPECT_EQ(got, "\r\0\xFF"s);

  close(master);
  bool carrier = true;
  for (int i = 0; i < 100 && carrier; ++i) {
    carrier = platform::Int14_03_Status(0) & platform::FossilCarrier;
    if (carrier) usleep(10000);
  }
  EXPECT_FALSE(carrier);
  platform::FossilDetach();
}

TEST(FossilSerial, ANameThatIsNoTerminalIsRefused) {
  std::string error;
  EXPECT_FALSE(platform::FossilUseSerial("/dev/null", error));
  EXPECT_FALSE(platform::FossilUseSerial("/nonexistent/tty", error));
}

}  // namespace
