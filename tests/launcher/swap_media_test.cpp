// The swap media: the program's memory, and every further block it owns,
// goes out to EMS, XMS or a hidden file and comes back byte for byte at
// the same segments after a child has overwritten the free memory.
#include "launcher/swap_media.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bios/video_services.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "platform/hardware/video.h"
#include "platform/machine.h"
#include "runtime/heap.h"
#include "screen/screen.h"
#include "tests/support/fault_counting.h"
#include "tests/support/support.h"

namespace launcher {
namespace {

using namespace platform;

// Gives the host path behind a DOS name, for the checks made through std::filesystem.
std::string DosPathFor(const std::string& dos) { return ResolveDosName(dos).host; }

// Permits the three media together, so PrepareSwap's own order decides: EMS first, XMS first once
// XmsFirst is added, the file when the machine has neither.
constexpr uint16_t AllMedia = SwapToEms | SwapToXms | SwapToFile | HiddenSwapFile | KeepEnvironment;

class SwapMedia : public ::testing::Test {
 protected:
  void SetUp() override { Start(MachineProfile{}); }
  void TearDown() override {
    std::filesystem::current_path(home_);
    PowerOn();
  }
  void Start(const MachineProfile& p) {
    testsupport::FreshMachine();
    PowerOn(p);
    rt::InitHeap();
    std::filesystem::current_path(dir.host());
    SetEnv("TMP", "");
    SetEnv("TEMP", dir.dos());
  }
  // The program shrinks its block to the top of its heap, as the launcher
  // does before a child, and owns two further blocks.
  void OwnFurtherBlocks() {
    psp = CurrentPsp();
    FarPtr top = rt::HeapPtr();
    ASSERT_TRUE(Int21_4A_Resize(psp, uint16_t(top.segment + 1 - psp)).ok());
    DosResult a = Int21_48_Allocate(0x123), gap = Int21_48_Allocate(0x10), b = Int21_48_Allocate(0x456);
    ASSERT_TRUE(a.ok() && gap.ok() && b.ok());
    ASSERT_TRUE(Int21_49_Free(uint16_t(gap.value)).ok());
    blocks = {uint16_t(a.value), uint16_t(b.value)};
    for (uint16_t seg : blocks)
      for (uint32_t i = 0; i < uint32_t(ReadMcb(uint16_t(seg - 1)).size) * 16; ++i)
        *MemoryAt(Linear(seg, 0) + i) = uint8_t(i * 7 + seg);
  }
  std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> out;
    auto add = [&](uint16_t mcb, uint32_t paragraphs) {
      for (uint32_t i = 0; i < paragraphs * 16; ++i) out.push_back(*MemoryAt(Linear(mcb, 0) + i));
    };
    add(uint16_t(psp - 1), uint32_t(ReadMcb(uint16_t(psp - 1)).size) + 1);
    for (uint16_t seg : blocks) add(uint16_t(seg - 1), uint32_t(ReadMcb(uint16_t(seg - 1)).size) + 1);
    // The resident part stays in memory, and the child run restores it;
    // the launcher's own variables are the one other part that may differ.
    std::fill(out.begin() + 16, out.begin() + 16 + ResidentParagraphs * 16, 0);
    uint16_t at, size;
    LauncherVariables(at, size);
    uint32_t from = Linear(Program().dataSegment, at) - Linear(uint16_t(psp - 1), 0);
    std::fill(out.begin() + from, out.begin() + from + size, 0);
    return out;
  }
  // What the child run does between swap-out and swap-in: the resident
  // part alone stays, a child takes and overwrites all free memory, and
  // the own block grows back.
  void ChildOverwritesMemory() {
    CopyToResidentArea();
    uint16_t size = ReadMcb(uint16_t(psp - 1)).size;
    for (uint16_t seg : blocks) ASSERT_TRUE(Int21_49_Free(seg).ok());
    ASSERT_TRUE(Int21_4A_Resize(psp, ResidentParagraphs).ok());
    uint16_t largest = LargestFreeBlock();
    DosResult child = Int21_48_Allocate(largest);
    ASSERT_TRUE(child.ok());
    FillMemory(Linear(uint16_t(child.value), 0), 0xCC, uint32_t(largest) * 16);
    ASSERT_TRUE(Int21_49_Free(uint16_t(child.value)).ok());
    ASSERT_TRUE(Int21_4A_Resize(psp, size).ok());
  }
  // On a machine without EMS and XMS, the program with its further blocks
  // swapped out to the swap file; the file's host path (empty on failure).
  std::string SwapOutToTheFile() {
    MachineProfile p;
    p.emsKb = 0;
    p.xmsKb = 0;
    Start(p);
    OwnFurtherBlocks();
    uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
    std::string name;
    ChooseSwapFile(flags, name);
    if (PrepareSwap(flags, name) != SwapFile || SwapOut() != 0) return {};
    return DosPathFor(reinterpret_cast<const char*>(SwapControlBlock() + ScbSwapFileName));
  }
  void RoundTrip(uint16_t flags, int8_t method) {
    OwnFurtherBlocks();
    std::string name;
    ChooseSwapFile(flags, name);
    ASSERT_EQ(PrepareSwap(flags, name), method);
    std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(ReadLE16(SwapControlBlock() + ScbFurtherBlocks), 2);
    ASSERT_EQ(SwapOut(), 0);
    EXPECT_TRUE(Snapshot() == before) << "swapping out changes nothing";
    ChildOverwritesMemory();
    ASSERT_TRUE(SwapIn());
    EXPECT_TRUE(Snapshot() == before) << "every byte back at the same segments";
    EXPECT_EQ(EmsHandlesInUse(), 0);
    EXPECT_EQ(XmsHandlesInUse(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}), 0) << "the swap file is gone";
  }

  testsupport::TempDir dir;
  uint16_t psp = 0;
  std::vector<uint16_t> blocks;
  std::filesystem::path home_ = std::filesystem::current_path();
};

TEST_F(SwapMedia, EmsFirstWithoutXmsFirst) { RoundTrip(AllMedia, SwapEms); }
TEST_F(SwapMedia, XmsFirstWhenAskedFor) { RoundTrip(AllMedia | XmsFirst, SwapXms); }
TEST_F(SwapMedia, TheFileWhenThereIsNoExtraMemory) {
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  Start(p);
  RoundTrip(AllMedia, SwapFile);
}

TEST_F(SwapMedia, Ems2IsRefusedAndNoMediumIsFF) {
  MachineProfile p;
  p.emsVersion = 0x20;
  p.xmsKb = 0;
  Start(p);
  std::string name;
  // A refused EMS must not keep a handle. The second call below also permits XMS, but the machine
  // has 0 KB of it, so falling through ends without a medium as well.
  EXPECT_EQ(PrepareSwap(SwapToEms | KeepEnvironment, name), NoMedium);
  EXPECT_EQ(SwapControlBlock()[ScbSwapMethod], 0xFF);
  EXPECT_EQ(EmsHandlesInUse(), 0);
  EXPECT_EQ(PrepareSwap(SwapToEms | SwapToXms | KeepEnvironment, name), NoMedium);
}

TEST_F(SwapMedia, TheSwapFileIsHiddenUniqueAndPreallocated) {
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  Start(p);
  uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
  std::string name;
  ChooseSwapFile(flags, name);
  EXPECT_TRUE(flags & CreateUnique);
  // With CreateUnique the name stops at the backslash. The full one exists once PrepareSwap has
  // created the file, and is read from the control block.
  EXPECT_EQ(name, dir.dos() + "\\");
  ASSERT_EQ(PrepareSwap(flags, name), SwapFile);
  std::string made(reinterpret_cast<const char*>(SwapControlBlock() + ScbSwapFileName));
  EXPECT_EQ(made.rfind(dir.dos() + "\\", 0), 0u);
  DosResult attr = Int21_4300_GetAttributes(made);
  ASSERT_TRUE(attr.ok());
  EXPECT_TRUE(attr.value & AttrHidden);
  // No further blocks are owned here, so the file has to hold the own block less the resident
  // part, which stays in memory, at 16 bytes a paragraph.
  uint32_t d = ReadMcb(uint16_t(CurrentPsp() - 1)).size - ResidentParagraphs;
  EXPECT_EQ(std::filesystem::file_size(DosPathFor(made)), d * 16);
  ReleaseMedium();
  EXPECT_FALSE(std::filesystem::exists(DosPathFor(made)));
}

TEST_F(SwapMedia, AFullDiskFallsThroughAndLeavesNoFile) {
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  Start(p);
  uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
  std::string name;
  ChooseSwapFile(flags, name);
  InjectDiskFull(1, 0);
  // The file gets its full size during preparation, so a full disk is met here, before anything
  // was swapped, and the file already begun has to be deleted.
  EXPECT_EQ(PrepareSwap(flags, name), NoMedium);
  ClearFaults();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}), 0);
  // A file that cannot be created at all.
  InjectFault(FaultOp::Create, 1, DosError::TooManyOpenFiles);
  EXPECT_EQ(PrepareSwap(flags, name), NoMedium);
}

TEST_F(SwapMedia, Dos2NamesTheFileItselfInTheStepOrder) {
  MachineProfile p;
  // The DOS call that creates a file under a unique name came with version 3.0, so here
  // ChooseSwapFile must try names until one is free.
  p.dos = {2, 11};
  Start(p);
  uint16_t flags = SwapToFile;
  std::string name;
  ChooseSwapFile(flags, name);
  EXPECT_FALSE(flags & CreateUnique);
  EXPECT_EQ(name, dir.dos() + "\\$$AAAAAA.AAA");
  for (const char* taken : {"$$AAAAAA.AAA", "$$AAAAAA.AAB"}) testsupport::WriteHostFile(dir.hostFile(taken), "");
  ChooseSwapFile(flags, name);
  EXPECT_EQ(name, dir.dos() + "\\$$AAAAAA.AAC");
  testsupport::WriteHostFile(dir.hostFile("$$AAAAAA.AAZ"), "");
  for (char c = 'C'; c < 'Z'; ++c) testsupport::WriteHostFile(dir.hostFile(std::string("$$AAAAAA.AA") + c), "");
  // AAA to AAZ are now taken. The last letter does not wrap round: it stays at Z while the one
  // before it steps from A to B, which gives ABZ and not ABA.
  ChooseSwapFile(flags, name);
  EXPECT_EQ(name, dir.dos() + "\\$$AAAAAA.ABZ");
}

TEST_F(SwapMedia, TheTemporaryDirectoryCandidates) {
  std::filesystem::create_directory(dir.hostFile("ro"));
  SetEnv("TMP", dir.dos() + "\\missing");
  SetEnv("TEMP", dir.dos() + "\\ro");
  Int21_4301_SetAttributes(dir.dos() + "\\ro", AttrReadOnly);
  std::string found;
  ASSERT_TRUE(FindTempDir(found));
  if (geteuid() != 0) { EXPECT_EQ(found, dir.dos() + "\\") << "the current directory, after the read-only one"; }
  Int21_4301_SetAttributes(dir.dos() + "\\ro", 0);
  SetEnv("TEMP", "");
  SetEnv("TMP", "");
  ASSERT_TRUE(FindTempDir(found));
  EXPECT_EQ(found, dir.dos() + "\\");
}

TEST_F(SwapMedia, TheRunningEditorsScreenAndHeapComeBack) {
  for (int method : {SwapEms, SwapXms, SwapFile}) {
    SCOPED_TRACE(method);
    Start(MachineProfile{});
    // Column 25 gets 'A' + 25 = 'Z', the cell looked at after the restore.
    for (int col = 0; col < ScreenCols; ++col) PutCell(3, col, uint8_t('A' + col % 26), 0x1E);
    screen::SaveScreen();
    // Allocated before OwnFurtherBlocks, which cuts the block at the heap top: text taken later
    // would lie outside the memory that is swapped.
    FarPtr text = rt::GetMem(300);
    for (int i = 0; i < 300; ++i) rt::HeapBytes(text)[i] = uint8_t(i);
    uint32_t maxAvail = rt::MaxAvail();
    OwnFurtherBlocks();
    // clang-format off
    uint16_t flags = method == SwapEms ? AllMedia : method == SwapXms ? AllMedia | XmsFirst : SwapToFile | KeepEnvironment;
    // clang-format on
    std::string name;
    ChooseSwapFile(flags, name);
    ASSERT_EQ(PrepareSwap(flags, name), method);
    ASSERT_EQ(SwapOut(), 0);
    ChildOverwritesMemory();
    Int10_00_SetMode(3);  // the child cleared the screen
    ASSERT_TRUE(SwapIn());
    screen::RestoreScreen();
    EXPECT_EQ(CellChar(3, 25), 'Z');
    EXPECT_EQ(CellAttr(3, 25), 0x1E);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(rt::HeapBytes(text)[i], uint8_t(i));
    EXPECT_EQ(rt::MaxAvail(), maxAvail);
    EXPECT_EQ(CodeImageByte(0x1234), PeekByte(Program().codeSegment, 0x1234));
  }
}

// A fault at every write of the swap-out to the swap file, and at every
// read of its swap-in (counted first): the swap-out ends with 0502h and
// leaves the program as it was and no file; the swap-in says the program
// cannot go on, which ends it with exit code 255, and leaves no file.
class SwapFileFaults : public SwapMedia {
 protected:
  void SetUp() override {
    p.emsKb = 0;
    p.xmsKb = 0;
    Start(p);
  }
  // Up to the swap-out; its result.
  uint16_t SwapOutWith(void (*inject)(int), int n, std::vector<uint8_t>& before) {
    Start(p);
    OwnFurtherBlocks();
    uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
    std::string name;
    ChooseSwapFile(flags, name);
    EXPECT_EQ(PrepareSwap(flags, name), SwapFile);
    before = Snapshot();
    // Armed only now, so the writes with which PrepareSwap makes the file are neither counted nor
    // failed, and number 1 is the first write of SwapOut itself.
    inject(n);
    uint16_t r = SwapOut();
    return r;
  }
  std::size_t FilesLeft() { return std::size_t(std::distance(std::filesystem::directory_iterator(dir.host()), {})); }
  MachineProfile p;
};

TEST_F(SwapFileFaults, AFailedWriteOfTheSwapFileAtEveryPiece) {
  std::vector<uint8_t> before;
  ASSERT_EQ(SwapOutWith([](int) { testsupport::CountCalls(FaultOp::Write); }, 0, before), 0);
  const int writes = testsupport::CallsCounted(FaultOp::Write);
  ClearFaults();
  // The counting run never swaps in, so its file is given back here; left behind, it would spoil
  // the FilesLeft checks below.
  ReleaseMedium();
  ASSERT_GT(writes, 2) << "the own block and each further block with its descriptor";
  std::printf("[ sweep    ] swap-out to the file: %d writes, each made to fail\n", writes);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE(testing::Message() << "write " << n << " of " << writes);
    // inject is a plain function pointer, so the lambda cannot capture n and receives it as k.
    EXPECT_EQ(SwapOutWith([](int k) { InjectFault(FaultOp::Write, k, DosError::AccessDenied); }, n, before), 0x0502);
    ClearFaults();
    EXPECT_TRUE(Snapshot() == before) << "the program changed";
    EXPECT_EQ(FilesLeft(), 0u) << "the swap file is gone";
  }
}

TEST_F(SwapFileFaults, AFailedReadOfTheSwapFileAtEveryPiece) {
  std::vector<uint8_t> before;
  ASSERT_EQ(SwapOutWith([](int) {}, 0, before), 0);
  ChildOverwritesMemory();
  testsupport::CountCalls(FaultOp::Read);
  ASSERT_TRUE(SwapIn());
  const int reads = testsupport::CallsCounted(FaultOp::Read);
  ClearFaults();
  EXPECT_TRUE(Snapshot() == before);
  ASSERT_GT(reads, 2);
  std::printf("[ sweep    ] swap-in from the file: %d reads, each made to fail\n", reads);
  for (int n = 1; n <= reads; ++n) {
    SCOPED_TRACE(testing::Message() << "read " << n << " of " << reads);
    ASSERT_EQ(SwapOutWith([](int) {}, 0, before), 0);
    ChildOverwritesMemory();
    InjectFault(FaultOp::Read, n, DosError::AccessDenied);
    // Memory is not compared after this, as it may be restored in part; the next round begins with
    // a new machine in SwapOutWith.
    EXPECT_FALSE(SwapIn()) << "a program brought back in part would go on";
    ClearFaults();
    EXPECT_EQ(FilesLeft(), 0u) << "the swap file is gone";
  }
}

// A neighbour in the temporary directory puts a symbolic link to a file of
// theirs at the swap file's name: under DOS 2 right after the launcher
// looked at the name, and under every version inside the create, between
// its look at the name and the making of the host file. The link is
// passed over and nothing is written through it; the swap file is made
// under another name, for its owner alone.
TEST_F(SwapMedia, ALinkPlantedAtTheSwapFilesNameIsNeverFollowed) {
  enum Moment { AfterTheLook, InsideTheCreate };
  struct Case {
    DosVersion dos;
    Moment moment;
  } cases[] = {
      {{2, 11}, AfterTheLook}, {{2, 11}, InsideTheCreate}, {{3, 30}, InsideTheCreate}, {{6, 22}, InsideTheCreate}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dos.major) << "." << int(c.dos.minor)
                                    << (c.moment == AfterTheLook ? " after the look" : " inside the create"));
    MachineProfile p;
    p.emsKb = 0;
    p.xmsKb = 0;
    p.dos = c.dos;
    Start(p);
    const std::string victim = dir.hostFile("victim");
    testsupport::WriteHostFile(victim, "the neighbour's file");
    uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
    std::string name;
    ChooseSwapFile(flags, name);
    std::string planted;
    auto plant = [&](const std::string& host) {
      planted = host;
      ASSERT_EQ(symlink(victim.c_str(), host.c_str()), 0);
    };
    if (c.moment == AfterTheLook) plant(DosPathFor(name));
    else InjectBeforeCreate(1, plant);
    ASSERT_EQ(PrepareSwap(flags, name), SwapFile);
    ASSERT_FALSE(planted.empty()) << "the create made no file";
    std::string made(reinterpret_cast<const char*>(SwapControlBlock() + ScbSwapFileName));
    std::string host = DosPathFor(made);
    EXPECT_NE(host, planted);
    if (c.dos.major < 3) {
      EXPECT_EQ(planted, dir.hostFile("$$AAAAAA.AAA"));
      EXPECT_EQ(made, dir.dos() + "\\$$AAAAAA.AAB") << "the next name of the stepping order";
    }
    struct stat st;
    ASSERT_EQ(lstat(host.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "no one else may read the program's memory";
    ASSERT_EQ(SwapOut(), 0);
    EXPECT_EQ(testsupport::ReadHostFile(victim), "the neighbour's file");
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the neighbour's link is theirs to remove";
    ReleaseMedium();
    EXPECT_FALSE(std::filesystem::exists(host));
    std::filesystem::remove(planted);
    std::filesystem::remove(victim);
  }
}

// Between the swap-out and the swap-in, a neighbour moves the swap file
// away and puts a file of their own at its name -- here even a copy of the
// very image. It is not swapped in (the program cannot go on, which ends
// it with exit code 255) and it is not deleted.
TEST_F(SwapMedia, AFilePutInTheSwapFilesPlaceIsNeitherReadNorDeleted) {
  const std::string host = SwapOutToTheFile();
  ASSERT_FALSE(host.empty());
  const std::string image = testsupport::ReadHostFile(host);
  ASSERT_FALSE(image.empty());
  std::filesystem::rename(host, dir.hostFile("moved"));
  testsupport::WriteHostFile(host, image);
  ChildOverwritesMemory();
  EXPECT_FALSE(SwapIn());
  EXPECT_EQ(testsupport::ReadHostFile(host), image) << "the neighbour's file is left as it is";
}

// The swap file's owner takes its rights away, or makes it read-only,
// while the child runs (chmod 000 or 444 on the file in TEMP): the swap-in
// still reads it through the handle it holds, and the file is removed all
// the same, as it is the program's own.
TEST_F(SwapMedia, TheSwapFileIsRemovedWhateverModeItWasGiven) {
  for (mode_t mode : {mode_t(0), mode_t(0444)}) {
    SCOPED_TRACE(mode);
    const std::string host = SwapOutToTheFile();
    ASSERT_FALSE(host.empty());
    ASSERT_EQ(chmod(host.c_str(), mode), 0);
    ChildOverwritesMemory();
    EXPECT_TRUE(SwapIn());
    EXPECT_FALSE(std::filesystem::exists(host)) << "left in TEMP";
  }
}

// Bytes written over the swap file while the child runs: wherever they
// land (the own block, a further block's descriptor or its data), the
// swap-in says the program cannot go on, and the file is gone.
TEST_F(SwapMedia, ADamagedImageIsNeverRun) {
  enum Where { OwnBlock, Descriptor, LastByte };
  for (Where where : {OwnBlock, Descriptor, LastByte}) {
    SCOPED_TRACE(where == OwnBlock ? "the own block" : where == Descriptor ? "a descriptor" : "the last byte");
    const std::string host = SwapOutToTheFile();
    ASSERT_FALSE(host.empty());
    // The own block from behind the resident part, then the first further
    // block's descriptor (its size field), ..., the last block's last byte.
    const uint32_t ownBytes = (uint32_t(ReadMcb(uint16_t(psp - 1)).size) - ResidentParagraphs) * 16;
    const uint32_t at = where == OwnBlock     ? 0x1000
                        : where == Descriptor ? ownBytes + BdSize_
                                              : uint32_t(std::filesystem::file_size(host)) - 1;
    {
      std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
      char byte = 0;
      f.seekg(at);
      f.read(&byte, 1);
      byte = char(~byte);
      f.seekp(at);
      f.write(&byte, 1);
    }
    ChildOverwritesMemory();
    EXPECT_FALSE(SwapIn()) << "damaged data would run";
    EXPECT_FALSE(std::filesystem::exists(host));
  }
}

// A descriptor that would put a piece past the end of memory (damage to
// the resident area's copy, which no checksum covers): refused before any
// byte moves, on every medium, and the medium is given back.
TEST_F(SwapMedia, ASwapInPieceThatWouldRunPastTheEndOfMemoryIsRefused) {
  for (uint16_t medium : {SwapToEms, SwapToXms, SwapToFile}) {
    SCOPED_TRACE(medium);
    Start(MachineProfile{});
    OwnFurtherBlocks();
    uint16_t flags = medium | HiddenSwapFile | KeepEnvironment;
    std::string name;
    ChooseSwapFile(flags, name);
    ASSERT_GT(PrepareSwap(flags, name), 0);
    ASSERT_EQ(SwapOut(), 0);
    ChildOverwritesMemory();
    PokeWord(psp, uint16_t(ResidentDescriptor + BdMcb), 0xFFF0);
    // DOS's memory below the program, where a piece wrapped round at 1 MB
    // would land.
    const uint32_t from = 0x500, to = Linear(uint16_t(psp - 1), 0);
    std::vector<uint8_t> low(MemoryAt(from), MemoryAt(to));
    EXPECT_FALSE(SwapIn());
    EXPECT_TRUE(std::equal(low.begin(), low.end(), MemoryAt(from))) << "nothing wrapped round into low memory";
    EXPECT_EQ(EmsHandlesInUse(), 0);
    EXPECT_EQ(XmsHandlesInUse(), 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.host()), {}), 0);
  }
}

// The swap file on a file system with 64 KB free, too little for the
// image: the room test sees it (the space is taken, not left as a hole),
// the file is deleted and, the file being the last medium, none is left
// (0101h). Needs the right to mount a tmpfs.
TEST_F(SwapMedia, AFileSystemTooFullForTheImageIsSeen) {
  const std::string mount = dir.hostFile("small");
  std::filesystem::create_directory(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string at;
    ~Unmount() { umount(at.c_str()); }
  } unmount{mount};
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  uint32_t d = ReadMcb(uint16_t(CurrentPsp() - 1)).size - ResidentParagraphs;
  ASSERT_GT(d * 16, 64u * 1024) << "an image larger than the room";
  for (DosVersion dos : {DosVersion{2, 11}, DosVersion{6, 22}}) {
    SCOPED_TRACE(int(dos.major));
    p.dos = dos;
    Start(p);
    SetEnv("TEMP", dir.dos() + "\\small");
    uint16_t flags = SwapToFile | HiddenSwapFile | KeepEnvironment;
    std::string name;
    ChooseSwapFile(flags, name);
    ASSERT_TRUE(flags & SwapToFile);
    EXPECT_EQ(PrepareSwap(flags, name), NoMedium);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mount), {}), 0) << "the file is deleted";
  }
}

}  // namespace
}  // namespace launcher
