/*
 * Checks that the DOS file services treat names such as NUL, CON, AUX and PRN as devices, whatever
 * their case, extension or directory. The tests open a name through the Int21 functions, look at
 * the handle's device word and its transfers, and then inspect the host directory to see that no
 * file appeared. Names that merely resemble a device must do the opposite and create a file. For
 * CON, the process's own standard descriptors are swapped for pipes while the test runs.
 */
#include "platform/dos/dos_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "tests/platform/dos/dos_fixture.h"

using namespace platform;

namespace {

class DosDevices : public DosTest {
 protected:
  // Sorted because a directory iterator gives its entries in no fixed order, and the tests compare
  // the whole list.
  std::vector<std::string> HostEntries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.host())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  DosResult Write(uint16_t h, const std::string& bytes) {
    // The count is a 16-bit word, so bytes must stay below 65536 in length or the cast would
    // shorten the write.
    return Int21_40_Write(h, bytes.data(), uint16_t(bytes.size()));
  }
};

// Host fd swapped for another while a test looks at what the device did.
class HostFdReplaced {
 public:
  // The original is duplicated before dup2 closes it under its own number. The descriptor passed
  // as with stays the caller's to close.
  HostFdReplaced(int fd, int with) : fd_(fd), saved_(dup(fd)) { dup2(with, fd); }
  // Puts the original back and drops the spare copy, so the swap ends with the scope even when an
  // ASSERT leaves the test early.
  ~HostFdReplaced() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_, saved_;
};

TEST_F(DosDevices, EveryOpenAndCreateOfADeviceNameOpensTheDeviceAndMakesNoFile) {
  MakeDir("sub");
  struct Case {
    std::string name;
    // The word that function 4400h returns. Its bit 7 marks a device and is set in every row; bit
    // 2 marks NUL, as in 84h = 80h + 04h.
    uint16_t info;
  } cases[] = {
      // clang-format off
      {"NUL", 0x8084},
      {"nul", 0x8084},
      {"Nul.txt", 0x8084},
      {"NUL:", 0x8084},
      {"sub\\NUL", 0x8084},
      {dir.dosFile("sub\\nul.dat"), 0x8084},
      {"CON", 0x80D3},
      {"con:", 0x80D3},
      {"AUX", 0x80C0},
      {"COM1", 0x80C0},
      {"com4.log", 0x80C0},
      {"PRN", 0xA8C0},
      {"LPT1:", 0xA8C0},
      {"lpt3.lst", 0xA8C0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int how = 0; how < 3; ++how) {
      // Three ways in: 0 creates, 1 opens for writing, 2 opens for both. Even create must end at
      // the device.
      DosResult r = how == 0 ? Int21_3C_Create(c.name) : Int21_3D_Open(c.name, how == 1 ? OpenWrite : OpenReadWrite);
      ASSERT_TRUE(r.ok()) << "error " << r.error;
      uint16_t h = uint16_t(r.value);
      EXPECT_EQ(Int21_4400_DeviceInfo(h).value, c.info);
      EXPECT_EQ(Int21_42_Seek(h, SeekEnd, 0).value, 0u);
      // CON is left out because its bytes would go to the test's own standard output.
      if (c.info != 0x80D3) { EXPECT_EQ(Write(h, "swallowed").value, 9u); }
      EXPECT_EQ(Int21_3E_Close(h).error, 0);
    }
    // 5Bh wants a new file, and the name is taken by the device.
    EXPECT_EQ(Int21_5B_CreateNew(c.name).error, DosError::FileExists);
  }
  EXPECT_EQ(HostEntries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(dir.hostFile("sub")));
}

TEST_F(DosDevices, NamesThatOnlyLookLikeDevicesAreFiles) {
  for (const char* name : {"NULL", "NUL1", "CON2", "COM5", "COM0", "LPT4", "XNUL", "PRNX.TXT", "AUX~1"}) {
    SCOPED_TRACE(name);
    DosResult r = Int21_3C_Create(name);
    ASSERT_TRUE(r.ok());
    // For a file the word holds the drive number and bit 7 is clear, so equality with DriveC rules
    // out a device.
    EXPECT_EQ(Int21_4400_DeviceInfo(uint16_t(r.value)).value, DriveC);
    Int21_3E_Close(uint16_t(r.value));
    EXPECT_TRUE(HostExists(name));
  }
}

TEST_F(DosDevices, NulIsEmptyAndBottomlessAndLeavesAHostFileOfItsNameAlone) {
  MakeFile("nul", "the host's own file");
  DosResult out = Int21_3C_Create("NUL");
  ASSERT_TRUE(out.ok());
  std::string big(60000, 'x');
  // 60000 fits the 16-bit count; three rounds take 180000 bytes, each accepted in full.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Write(uint16_t(out.value), big).value, 60000u);
  char buf[16];
  DosResult in = Int21_3D_Open("nul", OpenRead);
  ASSERT_TRUE(in.ok());
  // Reading NUL succeeds with 0 bytes, which is the end of the file and not an error.
  EXPECT_EQ(Int21_3F_Read(uint16_t(in.value), buf, sizeof buf).value, 0u);
  EXPECT_EQ(HostDescriptor(uint16_t(in.value)), -1) << "a child gets the host's null device";
  EXPECT_EQ(Int21_41_Delete("NUL").error, DosError::AccessDenied);
  // Neither the writes nor the refused delete reached the host file that bears the device's name.
  EXPECT_EQ(Content("nul"), "the host's own file");
  // DOS is shown the host file under an alias, by which it is still reached.
  std::string dosName = DosComponentOfHost("nul");
  EXPECT_NE(dosName, "nul");
  DosResult own = Int21_3D_Open(dosName, OpenRead);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(Int21_3F_Read(uint16_t(own.value), buf, 8).value, 8u);
  EXPECT_EQ(std::string(buf, 8), "the host");
}

TEST_F(DosDevices, ConIsTheProgramsStandardInputAndOutput) {
  int toCon[2], fromCon[2];
  ASSERT_EQ(pipe(toCon), 0);
  ASSERT_EQ(pipe(fromCon), 0);
  ASSERT_EQ(write(toCon[1], "typed\r\n", 7), 7);
  // With the only writing end closed, the pipe reports its end once the 7 bytes are read;
  // otherwise the last read inside the block would wait forever.
  close(toCon[1]);
  std::string read;
  {
    // Both swaps last for the inner block only, so standard input and output are back before the
    // pipes are closed and the results compared.
    HostFdReplaced in(STDIN_FILENO, toCon[0]), out(STDOUT_FILENO, fromCon[1]);
    DosResult keys = Int21_3D_Open("CON", OpenRead);
    DosResult screen = Int21_3C_Create("con");
    ASSERT_TRUE(keys.ok() && screen.ok());
    EXPECT_EQ(HostDescriptor(uint16_t(keys.value)), STDIN_FILENO);
    EXPECT_EQ(HostDescriptor(uint16_t(screen.value)), STDOUT_FILENO);
    char buf[16];
    DosResult got = Int21_3F_Read(uint16_t(keys.value), buf, sizeof buf);
    read.assign(buf, got.value);
    EXPECT_EQ(Write(uint16_t(screen.value), "shown").value, 5u);
    // Opened for both, it reads the keyboard and writes the screen.
    DosResult both = Int21_3D_Open("CON", OpenReadWrite);
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(Write(uint16_t(both.value), "!").value, 1u);
    EXPECT_EQ(Int21_3F_Read(uint16_t(both.value), buf, sizeof buf).value, 0u) << "the end of the input";
  }
  close(toCon[0]);
  close(fromCon[1]);
  char shown[16];
  // Both writes, "shown" and "!", are waiting in the pipe by now, so one read returns all 6 bytes.
  ssize_t n = ::read(fromCon[0], shown, sizeof shown);
  close(fromCon[0]);
  EXPECT_EQ(read, "typed\r\n");
  // A failed read gives -1, which would become a huge size if it were not raised to 0.
  EXPECT_EQ(std::string(shown, size_t(std::max<ssize_t>(n, 0))), "shown!");
}

TEST_F(DosDevices, ADeviceIsFoundOnlyInADirectoryThatExists) {
  EXPECT_EQ(Int21_3C_Create("nodir\\NUL").error, DosError::PathNotFound);
  EXPECT_EQ(Int21_3D_Open("nodir\\CON", OpenRead).error, DosError::PathNotFound);
  // The old test for a directory: DIR\NUL exists only where DIR does.
  MakeDir("there");
  EXPECT_TRUE(Int21_4300_GetAttributes("there\\NUL").ok());
  EXPECT_EQ(Int21_4300_GetAttributes("nodir\\NUL").error, DosError::PathNotFound);
  // The failed create did not make the missing directory either.
  EXPECT_EQ(HostEntries(), std::vector<std::string>{"there"});
}

// Both handles are open without any call to open them. The -1 shows that they have no host
// descriptor behind them, so DOS handle 3 must not be taken for host descriptor 3.
TEST_F(DosDevices, HandlesThreeAndFourAreAuxAndPrn) {
  EXPECT_EQ(Int21_4400_DeviceInfo(3).value, DeviceInfoWord(DosDevice::Aux));
  EXPECT_EQ(Int21_4400_DeviceInfo(4).value, DeviceInfoWord(DosDevice::Prn));
  EXPECT_EQ(HostDescriptor(3), -1);
  EXPECT_EQ(HostDescriptor(4), -1);
}

}  // namespace
