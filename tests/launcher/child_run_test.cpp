// The child run with the program swapped out: what the resident area holds
// while the child runs, that the program comes back whole after a child
// that overwrote every byte it could reach, the redirections, the ways a
// child ends and fails, the media chosen, and the ends with exit code 255.
#include "launcher/child_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/redirections.h"
#include "launcher/resident_area.h"
#include "launcher/run_command.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_terminate.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dta.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"
#include "platform/machine.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"
#include "tests/support/support.h"

namespace launcher {
namespace {

using namespace platform;

constexpr uint16_t AllMedia = SwapToEms | SwapToXms | SwapToFile | NoPreallocOnNetwork | HiddenSwapFile;

// What DOS does instead of ending the test program.
struct Terminated {
  uint8_t code;
};
void ThrowTerminated(uint8_t code) { throw Terminated{code}; }

// The presenter is told when the child starts and when it has ended:
// the moments at which a test looks at the machine or plays the child.
std::function<void()> whileChildRuns, whenChildEnded;
Presenter hooked;
void ChildStarts() {
  if (whileChildRuns) whileChildRuns();
}
void ChildEnded() {
  if (whenChildEnded) whenChildEnded();
}

struct McbEntry {
  uint16_t mcb;
  Mcb m;
  bool operator==(const McbEntry& o) const {
    return mcb == o.mcb && m.type == o.m.type && m.owner == o.m.owner && m.size == o.m.size;
  }
};

// Everything a run must leave as it found it.
struct MachineState {
  std::vector<McbEntry> chain;
  std::vector<uint8_t> memory;  // the program's blocks, launcher variables blanked
  std::vector<uint8_t> vectors;
  std::vector<uint8_t> handles;  // PSP:18h-37h
  std::vector<uint16_t> references;
  std::string cwd, dosDir;
  FarPtr dta;
  uint32_t maxAvail;
  bool operator==(const MachineState&) const = default;
};

// Which parts differ, for the failure message.
std::string Differences(const MachineState& a, const MachineState& b) {
  std::string out;
  if (a.chain != b.chain) out += " chain";
  if (a.memory != b.memory) {
    std::size_t i = 0;
    while (i < std::min(a.memory.size(), b.memory.size()) && a.memory[i] == b.memory[i]) ++i;
    out += " memory(from byte " + std::to_string(i) + " of the blocks)";
  }
  if (a.vectors != b.vectors) out += " vectors";
  if (a.handles != b.handles) out += " handles";
  if (a.references != b.references) out += " references";
  if (a.cwd != b.cwd || a.dosDir != b.dosDir) out += " directories";
  if (!(a.dta == b.dta)) out += " dta";
  if (a.maxAvail != b.maxAvail) out += " heap";
  return out;
}

class ChildRun : public ::testing::Test {
 protected:
  void SetUp() override {
    whileChildRuns = nullptr;
    whenChildEnded = nullptr;
    SetTerminateHandler(ThrowTerminated);
    Start(MachineProfile{});
  }
  void TearDown() override {
    whileChildRuns = nullptr;
    whenChildEnded = nullptr;
    SetTerminateHandler(nullptr);
    ClearFaults();
    std::filesystem::current_path(home_);
    testsupport::FreshMachine();
  }
  void Start(const MachineProfile& p) {
    testsupport::FreshMachine();
    PowerOn(p);
    rt::InitHeap();
    rt::TakeOverVectors();
    hooked = CurrentPresenter();
    hooked.Suspend = ChildStarts;
    hooked.Resume = ChildEnded;
    SetPresenter(&hooked);
    std::filesystem::current_path(dir.host());
    SetEnv("TMP", "");
    SetEnv("TEMP", dir.dos() + "\\");
    psp = CurrentPsp();
  }
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.host())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // The program as the editor has it: an open file (handle 5), a block of
  // its own besides its main block, bytes on the heap.
  void LikeTheEditor() {
    DosResult f = Int21_3C_Create("open.dat");
    ASSERT_TRUE(f.ok());
    ASSERT_EQ(f.value, 5u);
    ASSERT_TRUE(Int21_40_Write(5, "abc", 3).ok());
    FarPtr text = rt::GetMem(1000);
    for (int i = 0; i < 1000; ++i) rt::HeapBytes(text)[i] = uint8_t(i * 13);
    // The block ends a little above the heap's top, as RunCommand leaves it.
    ASSERT_TRUE(Int21_4A_Resize(psp, uint16_t(rt::HeapPtr().segment + 0x100 - psp)).ok());
    DosResult extra = Int21_48_Allocate(0x300);
    ASSERT_TRUE(extra.ok());
    further = uint16_t(extra.value);
    for (uint32_t i = 0; i < 0x300 * 16; ++i) *MemoryAt(Linear(further, 0) + i) = uint8_t(i * 7 + 1);
  }

  MachineState State() {
    MachineState s;
    uint16_t mcb = FirstMcb();
    for (int guard = 0; guard < 1000; ++guard) {
      Mcb m = ReadMcb(mcb);
      // Free blocks side by side count as one, as DOS joins them when it
      // next allocates.
      if (!s.chain.empty() && m.owner == OwnerFree && s.chain.back().m.owner == OwnerFree) {
        s.chain.back().m.size = uint16_t(s.chain.back().m.size + m.size + 1);
        s.chain.back().m.type = m.type;
      } else {
        s.chain.push_back({mcb, m});
      }
      if (m.type != McbMiddle) break;
      mcb = NextMcb(mcb, m);
    }
    for (const McbEntry& e : s.chain) {
      if (e.m.owner != psp || e.mcb == uint16_t(PeekWord(psp, PspEnvironment) - 1)) continue;
      for (uint32_t i = 0; i < (uint32_t(e.m.size) + 1) * 16; ++i) s.memory.push_back(*MemoryAt(Linear(e.mcb, 0) + i));
    }
    // The launcher's own variables are the one part a run may change.
    uint32_t base = Linear(uint16_t(psp - 1), 0);
    uint16_t at, size;
    for (auto vars : {LauncherVariables, ChildRunVariables}) {
      vars(at, size);
      uint32_t from = Linear(Program().dataSegment, at) - base;
      std::fill(s.memory.begin() + from, s.memory.begin() + from + size, 0);
    }
    s.vectors.assign(MemoryAt(0, 0), MemoryAt(0, 0) + 1024);
    s.handles.assign(MemoryAt(psp, 0x18), MemoryAt(psp, 0x38));
    for (uint8_t i = 0; i < 8; ++i) s.references.push_back(SftReferenceCount(i));
    s.cwd = std::filesystem::current_path();
    Int21_47_GetCurrentDir(0, s.dosDir);
    s.dta = Int21_2F_GetDta();
    s.maxAvail = rt::MaxAvail();
    return s;
  }

  // The child's part: every byte of memory that is not DOS's, the
  // resident area or the environment gets overwritten. MCBs stay, or DOS
  // itself could not go on.
  void ScribbleEverythingElse() {
    uint16_t mcb = FirstMcb();
    uint16_t environment = uint16_t(PeekWord(psp, PspEnvironment) - 1);
    for (int guard = 0; guard < 1000; ++guard) {
      Mcb m = ReadMcb(mcb);
      bool keep = m.owner == OwnerDos || mcb == environment || mcb == uint16_t(psp - 1);
      if (!keep) FillMemory(Linear(uint16_t(mcb + 1), 0), 0xE5, uint32_t(m.size) * 16);
      if (m.type != McbMiddle) break;
      mcb = NextMcb(mcb, m);
    }
    scribbled = true;
  }

  testsupport::TempDir dir;
  std::filesystem::path home_ = std::filesystem::current_path();
  uint16_t psp = 0;
  uint16_t further = 0;
  bool scribbled = false;
};

// ---- while the child runs ---------------------------------------------------

TEST_F(ChildRun, TheResidentAreaHoldsWhatTheChildNeedsAndNothingElseOfTheProgram) {
  LikeTheEditor();
  std::string child = dir.script("args.sh", "printf '%s|' \"$@\" > args.txt\n");
  const std::string params = " one.txt b:two.dat";
  std::vector<FarPtr> preStart;
  for (int i = 0; i < rt::RuntimeVectorCount; ++i) preStart.push_back(rt::SavedVector(i));
  FarPtr divide = preStart[0];
  uint8_t handles[5];
  std::copy(MemoryAt(psp, 0x18), MemoryAt(psp, 0x18) + 5, handles);

  bool ran = false;
  whileChildRuns = [&] {
    ran = true;
    // The program's block is the resident part alone; its further block is free.
    EXPECT_EQ(ReadMcb(uint16_t(psp - 1)).size, ResidentParagraphs);
    EXPECT_NE(ReadMcb(uint16_t(further - 1)).owner, psp);
    // Only the five standard handles, the table at its place.
    for (int h = 0; h < 20; ++h) EXPECT_EQ(PeekByte(psp, uint16_t(0x18 + h)), h < 5 ? handles[h] : 0xFF) << h;
    EXPECT_EQ(PeekWord(psp, RaHandleCount), 20);
    EXPECT_EQ(PeekFar(psp, 0x34), (FarPtr{0x18, psp}));
    for (int h = 0; h < 3; ++h) EXPECT_EQ(PeekWord(psp, uint16_t(RaCopies + 2 * h)), NotRedirected);
    // The program's own tail emptied; the parameter block and what it points at.
    EXPECT_EQ(PeekWord(psp, RaOwnTail), 0x0D00);
    EXPECT_EQ(PeekWord(psp, RaExecBlock), 0);
    EXPECT_EQ(PeekFar(psp, RaExecBlock + 2), (FarPtr{RaTail, psp}));
    EXPECT_EQ(PeekFar(psp, RaExecBlock + 6), (FarPtr{RaFcb1, psp}));
    EXPECT_EQ(PeekFar(psp, RaExecBlock + 10), (FarPtr{RaFcb2, psp}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MemoryAt(psp, RaFcb1)), 12), std::string("\0ONE     TXT", 12));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MemoryAt(psp, RaFcb2)), 12), std::string("\2TWO     DAT", 12));
    EXPECT_EQ(PeekByte(psp, RaTail), params.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MemoryAt(psp, RaTail + 1)), params.size() + 1), params + "\r");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(MemoryAt(psp, RaPath))), child);
    // The stacks: the launcher's kept, the resident one with the way back on it.
    EXPECT_EQ(PeekWord(psp, RaLauncherStack + 2), Program().stackSegment);
    EXPECT_EQ(PeekWord(psp, RaResidentSp), RaStackTop - 4);
    FarPtr back = PeekFar(psp, uint16_t(RaStackTop - 4));
    EXPECT_TRUE(back.segment >= Program().codeSegment && back.segment < Program().dataSegment)
        << "returns into the program's code";
    // The swap data's control block, the own block's descriptor, the rebuild routine.
    EXPECT_EQ(PeekByte(psp, ResidentScb + ScbSwapMethod), SwapEms);
    EXPECT_EQ(PeekWord(psp, ResidentScb + ScbOwnMcb), psp - 1);
    EXPECT_EQ(PeekWord(psp, ResidentScb + ScbFurtherBlocks), 1);
    EXPECT_EQ(PeekWord(psp, ResidentDescriptor + BdMcb), psp - 1);
    EXPECT_EQ(PeekWord(psp, ResidentDescriptor + BdOffset), 0x0590);
    EXPECT_EQ(PeekWord(psp, RaRebuildAddress), 0x031A);
    EXPECT_EQ(PeekByte(psp, RaInterruptReturn), 0xCF);
    // The run time's vectors as before the program started, the divide
    // error into the resident part; no vector leads into freed memory.
    for (int i = 0; i < rt::RuntimeVectorCount; ++i) {
      if (rt::RuntimeVectors[i] == 0) continue;
      EXPECT_EQ(Int21_35_GetVector(rt::RuntimeVectors[i]), preStart[i]) << int(rt::RuntimeVectors[i]);
    }
    EXPECT_EQ(Int21_35_GetVector(0), (FarPtr{RaInterruptReturn, psp}));
    EXPECT_EQ(PeekFar(psp, RaDivideVector), divide);
    for (int n = 0; n < 256; ++n) {
      uint32_t at = Linear(Int21_35_GetVector(uint8_t(n)));
      bool inResident = at >= Linear(psp, 0) && at < Linear(psp, RaEnd);
      EXPECT_TRUE(inResident || at < Linear(uint16_t(psp - 1), 0)) << "vector " << n;
    }
    ScribbleEverythingElse();
  };
  ASSERT_EQ(SwapAndRun(child, params, AllMedia, Redirections{}), 0);
  EXPECT_TRUE(ran && scribbled);
  EXPECT_EQ(dir.read("args.txt"), "one.txt|b:two.dat|");
}

// ---- after the child ---------------------------------------------------------

struct MediumCase {
  const char* name;
  uint16_t emsKb, xmsKb;
  uint16_t flags;
  int8_t method;  // NoMedium: nothing runs, 0101h
};

void PrintTo(const MediumCase& c, std::ostream* os) { *os << c.name; }

class EveryMedium : public ChildRun, public ::testing::WithParamInterface<MediumCase> {};

TEST_P(EveryMedium, TheProgramComesBackAsItWasAfterAChildOverwroteAllElse) {
  const MediumCase& c = GetParam();
  MachineProfile p;
  p.emsKb = c.emsKb;
  p.xmsKb = c.xmsKb;
  Start(p);
  LikeTheEditor();
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  MachineState before = State();
  int8_t used = 0;
  std::vector<std::string> filesDuring;
  uint16_t swapAttributes = 0;
  whileChildRuns = [&] {
    used = int8_t(PeekByte(psp, ResidentScb + ScbSwapMethod));
    filesDuring = FilesInDir();
    for (const auto& f : filesDuring)
      if (f != "mark.sh" && f != "open.dat" && f != "ran.txt")
        swapAttributes = uint16_t(Int21_4300_GetAttributes(dir.dosFile(f)).value);
    ScribbleEverythingElse();
  };
  uint16_t result = SwapAndRun(child, "", c.flags, Redirections{});
  if (c.method == NoMedium) {
    EXPECT_EQ(result, 0x0101);
    EXPECT_FALSE(dir.has("ran.txt"));
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dir.has("ran.txt"));
    EXPECT_EQ(used, c.method);
    if (c.method == SwapFile) {
      // The swap file lay in TEMP while the child ran, hidden as DOS sees it.
      EXPECT_EQ(filesDuring.size(), 3u);
      EXPECT_EQ(swapAttributes & AttrHidden, AttrHidden);
    }
    EXPECT_TRUE(scribbled);
  }
  EXPECT_EQ(Differences(State(), before), "") << "chain, memory, vectors, handles, directories and heap as before";
  EXPECT_EQ(EmsHandlesInUse(), 0);
  EXPECT_EQ(XmsHandlesInUse(), 0);
  std::vector<std::string> left = FilesInDir();
  left.erase(std::remove(left.begin(), left.end(), "ran.txt"), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"mark.sh", "open.dat"})) << "no swap file left";
  // The editor's file is still open at its place.
  EXPECT_TRUE(Int21_40_Write(5, "d", 1).ok());
  EXPECT_TRUE(Int21_3E_Close(5).ok());
  EXPECT_EQ(dir.read("open.dat"), "abcd");
}

INSTANTIATE_TEST_SUITE_P(
    Media, EveryMedium,
    ::testing::Values(MediumCase{"EmsBeforeXms", 4096, 16384, AllMedia, SwapEms},
                      MediumCase{"XmsFirstWhenAsked", 4096, 16384, AllMedia | XmsFirst, SwapXms},
                      MediumCase{"XmsWithoutEms", 0, 16384, AllMedia, SwapXms},
                      MediumCase{"EmsWithoutXmsEvenIfXmsFirst", 4096, 0, AllMedia | XmsFirst, SwapEms},
                      MediumCase{"TheFileWithoutEither", 0, 0, AllMedia, SwapFile},
                      MediumCase{"NothingAllowedThatIsThere", 0, 0, SwapToEms | SwapToXms, NoMedium}),
    [](const ::testing::TestParamInfo<MediumCase>& i) { return std::string(i.param.name); });

TEST_F(ChildRun, NoSwapFileThatCanBeMadeIs0101AndNothingRuns) {
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  Start(p);
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  MachineState before = State();
  InjectFault(FaultOp::Create, 1, DosError::TooManyOpenFiles);
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, Redirections{}), 0x0101);
  EXPECT_FALSE(dir.has("ran.txt"));
  EXPECT_EQ(Differences(State(), before), "");
}

// ---- how a child ends ----------------------------------------------------

TEST_F(ChildRun, TheResultTellsHowTheChildEnded) {
  struct Case {
    const char* body;
    uint16_t result;
  } cases[] = {
      // clang-format off
      {"exit 0\n", 0x0000},
      {"exit 3\n", 0x0003},
      {"exit 255\n", 0x00FF},
      {"kill -INT $$\n", 0x0100},  // Ctrl-C
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::string child = dir.script("end.sh", c.body);
    MachineState before = State();
    EXPECT_EQ(SwapAndRun(child, "", AllMedia, Redirections{}), c.result);
    EXPECT_EQ(Differences(State(), before), "");
  }
}

TEST_F(ChildRun, AFailedExecIs03nnWithEverythingRestored) {
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  LikeTheEditor();
  MachineState before = State();
  EXPECT_EQ(SwapAndRun(dir.dosFile("missing.com"), "", AllMedia, Redirections{}), 0x0302);
  EXPECT_EQ(Differences(State(), before), "");
  chmod(dir.hostFile("mark.sh").c_str(), 0644);
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, Redirections{}), 0x0305);
  EXPECT_EQ(Differences(State(), before), "");
}

TEST_F(ChildRun, NotEnoughMemoryForTheChildIs0308AndTheProgramComesBack) {
  MachineProfile p;
  p.execMinKb = 640;  // more than any DOS can give with the program resident
  Start(p);
  LikeTheEditor();
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  MachineState before = State();
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, Redirections{}), 0x0308);
  EXPECT_FALSE(dir.has("ran.txt"));
  EXPECT_EQ(Differences(State(), before), "");
  EXPECT_EQ(EmsHandlesInUse(), 0);
}

// ---- no way back: exit code 255 ------------------------------------------------

TEST_F(ChildRun, AChildThatStaysResidentEndsTheProgramWith255AndTheMediumGoesBack) {
  MachineProfile p;
  p.emsKb = 0;
  p.xmsKb = 0;
  Start(p);
  std::string child = dir.script("tsr.sh", "exit 0\n");
  // What the child keeps lies right behind the resident part.
  whenChildEnded = [&] {
    uint16_t behind = uint16_t(psp + ResidentParagraphs);
    Mcb m = ReadMcb(behind);
    m.owner = 0x0BAD;
    WriteMcb(behind, m);
  };
  try {
    SwapAndRun(child, "", AllMedia, Redirections{});
    ADD_FAILURE() << "the program went on";
  } catch (const Terminated& t) { EXPECT_EQ(t.code, 255); }
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"tsr.sh"})) << "the swap file is gone";
}

// The child spoils the medium, or takes the place of the program's further
// block: the swap-in cannot bring the program back.
TEST_F(ChildRun, ASwapInThatFailsEndsTheProgramWith255AndTheMediumGoesBack) {
  struct Case {
    const char* what;
    int8_t method;
    bool spoilMedium;
  } cases[] = {
      // clang-format off
      {"EMS handle released", SwapEms, true},   {"XMS block freed", SwapXms, true},
      {"swap file deleted", SwapFile, true},    {"further block taken, EMS", SwapEms, false},
      {"further block taken, file", SwapFile, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineProfile p;
    if (c.method == SwapFile) p.emsKb = p.xmsKb = 0;
    Start(p);
    LikeTheEditor();
    ASSERT_TRUE(Int21_3E_Close(5).ok());
    std::string child = dir.script("end.sh", "exit 0\n");
    whenChildEnded = [&] {
      uint16_t handle = PeekWord(psp, ResidentScb + ScbSwapHandle);
      if (c.spoilMedium && c.method == SwapEms) {
        Int67_45_Release(handle);
      } else if (c.spoilMedium && c.method == SwapXms) {
        Registers r;
        r.ax = 0x0A00;
        r.dx = handle;
        CallFar(Int2F_4310(), r);
      } else if (c.spoilMedium) {
        Int21_41_Delete(reinterpret_cast<const char*>(MemoryAt(psp, ResidentScb + ScbSwapFileName)));
      } else {
        // The child's block ends where the further block lay, and a block
        // that is not free starts there.
        uint16_t s = uint16_t(further - 1), c0 = uint16_t(CurrentPsp() - 1);
        Mcb childMcb = ReadMcb(c0);
        uint16_t end = NextMcb(c0, childMcb);
        ASSERT_TRUE(c0 < s && s + 0x11 < end);
        WriteMcb(c0, Mcb{McbMiddle, childMcb.owner, uint16_t(s - c0 - 1)});
        WriteMcb(s, Mcb{McbMiddle, 0x0BAD, 0x10});
        WriteMcb(uint16_t(s + 0x11), Mcb{childMcb.type, OwnerFree, uint16_t(end - (s + 0x11) - 1)});
      }
    };
    try {
      SwapAndRun(child, "", c.method == SwapXms ? AllMedia | XmsFirst : AllMedia, Redirections{});
      ADD_FAILURE() << "the program went on";
    } catch (const Terminated& t) { EXPECT_EQ(t.code, 255); }
    EXPECT_EQ(EmsHandlesInUse(), 0);
    EXPECT_EQ(XmsHandlesInUse(), 0);
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"end.sh", "open.dat"}));
    whenChildEnded = nullptr;
  }
}

// ---- redirections ----------------------------------------------------------

class Redirected : public ChildRun {
 protected:
  // The names as the launcher takes them out of a command line.
  Redirections Names(std::string line) {
    Redirections names;
    EXPECT_TRUE(ParseRedirections(line, line.find_first_of("<>"), names)) << line;
    taken.push_back(names);
    return names;
  }
  void TearDown() override {
    for (Redirections& n : taken) FreeRedirections(n);
    ChildRun::TearDown();
  }
  std::vector<Redirections> taken;
};

TEST_F(Redirected, TheChildReadsAndWritesTheFilesAndTheProgramsHandlesStayItsOwn) {
  LikeTheEditor();
  testsupport::WriteHostFile(dir.hostFile("in.txt"), "from the file\n");
  testsupport::WriteHostFile(dir.hostFile("err.txt"), "before\n");
  std::string child = dir.script("filter.sh", "tr a-z A-Z\necho to-error >&2\nexec 1>&- 2>&-\n");
  uint8_t standard[3];
  std::copy(MemoryAt(psp, 0x18), MemoryAt(psp, 0x18) + 3, standard);
  Redirections names = Names("x <in.txt >out.txt >&>err.txt");
  MachineState before = State();
  whileChildRuns = [&] {
    // The copies of the standard handles are set aside, out of the child's table.
    for (int h = 0; h < 3; ++h) EXPECT_NE(PeekWord(psp, uint16_t(RaCopies + 2 * h)), NotRedirected);
    for (int h = 5; h < 20; ++h) EXPECT_EQ(PeekByte(psp, uint16_t(0x18 + h)), 0xFF) << h;
    for (int h = 0; h < 3; ++h) {
      uint16_t copy = PeekWord(psp, uint16_t(RaCopies + 2 * h));
      ASSERT_TRUE(copy >= 5 && copy <= 10) << copy;
      EXPECT_EQ(PeekByte(psp, uint16_t(RaSetAside + copy - 5)), standard[h]) << "the copy leads to the old file";
    }
    ScribbleEverythingElse();
  };
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, names), 0);
  EXPECT_EQ(dir.read("out.txt"), "FROM THE FILE\n");
  EXPECT_EQ(dir.read("err.txt"), "before\nto-error\n") << "appended";
  EXPECT_EQ(Differences(State(), before), "") << "the handle table and the open files' counts as before";
  // Handle 1 is the program's standard output again, not out.txt.
  DosResult out = Int21_3D_Open("out.txt", OpenRead);
  ASSERT_TRUE(out.ok());
  EXPECT_FALSE(SameFile(IdentityOfHandle(1), IdentityOfHandle(uint16_t(out.value))));
  Int21_3E_Close(uint16_t(out.value));
}

TEST_F(Redirected, AppendingToAFileThatIsNotThereCreatesIt) {
  std::string child = dir.script("say.sh", "echo said\n");
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, Names("x >>new.txt")), 0);
  EXPECT_EQ(dir.read("new.txt"), "said\n");
}

TEST_F(Redirected, AFileThatCannotBeOpenedIs06nnAndNothingRuns) {
  struct Case {
    const char* line;
    uint16_t result;
  } cases[] = {
      {"x <missing.txt", 0x0602},
      {"x >nodir\\out.txt", 0x0603},
      {"x <in.txt >nodir\\out.txt", 0x0603},  // the input already redirected is undone
      {"x <in.txt >out.txt >&nodir\\err.txt", 0x0603},
  };
  testsupport::WriteHostFile(dir.hostFile("in.txt"), "x\n");
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  LikeTheEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Redirections names = Names(c.line);
    MachineState before = State();
    EXPECT_EQ(SwapAndRun(child, "", AllMedia, names), c.result);
    EXPECT_FALSE(dir.has("ran.txt"));
    EXPECT_EQ(Differences(State(), before), "");
    EXPECT_EQ(EmsHandlesInUse(), 0);
  }
}

// DOS's devices as redirections: the child's handle leads to the device,
// and no file of that name is made.
TEST_F(Redirected, ADeviceNameRedirectsToTheDevice) {
  auto target = [](int fd) { return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); };
  const std::string nothing = "/dev/null";
  struct Case {
    const char* line;
    std::string input, output;  // where the child's handles 0 and 1 lead
  } cases[] = {
      // clang-format off
      {"x >NUL", target(0), nothing},
      {"x >>nul", target(0), nothing},
      {"x <NUL >nul.txt", nothing, nothing},
      {"x >CON", target(0), target(1)},
      {"x <CON >con:", target(0), target(1)},
      {"x <con >PRN", target(0), nothing},
      {"x >AUX", target(0), nothing},
      {"x >LPT1:", target(0), nothing},
      {"x >com2.dat", target(0), nothing},
      {"x >sub\\NUL", target(0), nothing},
  };
  // clang-format on
  std::filesystem::create_directory(dir.hostFile("sub"));
  std::string child = dir.script("where.sh",
                                 "f0=$(readlink /proc/$$/fd/0) f1=$(readlink /proc/$$/fd/1)\n"
                                 "echo \"$f0\" > fd0.txt; echo \"$f1\" > fd1.txt\n");
  LikeTheEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Redirections names = Names(c.line);
    MachineState before = State();
    EXPECT_EQ(SwapAndRun(child, "", AllMedia, names), 0);
    EXPECT_EQ(dir.read("fd0.txt"), c.input + "\n");
    EXPECT_EQ(dir.read("fd1.txt"), c.output + "\n");
    EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"fd0.txt", "fd1.txt", "open.dat", "sub", "where.sh"}))
        << "no file of a device's name";
    EXPECT_TRUE(std::filesystem::is_empty(dir.hostFile("sub")));
    EXPECT_EQ(Differences(State(), before), "");
  }
  // A device is found only in a directory that exists.
  EXPECT_EQ(SwapAndRun(child, "", AllMedia, Names("x >nodir\\NUL")), 0x0603);
}

// ---- what DOS could not be handed -------------------------------------------

TEST_F(ChildRun, APathOrTailTooLongForDosRunsNothing) {
  std::string child = dir.script("mark.sh", "touch ran.txt\n");
  MachineState before = State();
  EXPECT_EQ(SwapAndRun(child, std::string(127, 'a'), AllMedia, Redirections{}), CommandLineTooLong);
  EXPECT_EQ(SwapAndRun("C:\\" + std::string(80, 'p'), "", AllMedia, Redirections{}), CommandLineTooLong);
  EXPECT_EQ(RunWithoutSwapping(child, std::string(127, 'a')), CommandLineTooLong);
  EXPECT_FALSE(dir.has("ran.txt"));
  EXPECT_EQ(Differences(State(), before), "");
  // 126 characters are what DOS takes: they reach the child whole.
  std::string tail = " " + std::string(125, 'b');
  std::string echo = dir.script("len.sh", "printf '%s' \"$1\" | wc -c > len.txt\n");
  EXPECT_EQ(SwapAndRun(echo, tail, AllMedia, Redirections{}), 0);
  EXPECT_EQ(dir.read("len.txt"), "125\n");
}

TEST_F(ChildRun, AnEnlargedHandleTableStaysAndTheChildSeesOnlyTheStandardHandles) {
  LikeTheEditor();
  // The program's handles in a table of 30 on its heap, as function 67h makes one.
  FarPtr table = rt::GetMem(30);
  std::fill(rt::HeapBytes(table), rt::HeapBytes(table) + 30, 0xFF);
  std::copy(MemoryAt(psp, 0x18), MemoryAt(psp, 0x18) + 20, rt::HeapBytes(table));
  SetJobFileTable(table, 30);
  DosResult more = Int21_3C_Create("more.dat");
  ASSERT_TRUE(more.ok());
  std::vector<uint8_t> tableBefore(rt::HeapBytes(table), rt::HeapBytes(table) + 30);
  MachineState before = State();
  whileChildRuns = [&] {
    EXPECT_EQ(PeekFar(psp, 0x34), (FarPtr{0x18, psp}));
    EXPECT_EQ(PeekWord(psp, 0x32), 20);
    for (int h = 0; h < 5; ++h) EXPECT_EQ(PeekByte(psp, uint16_t(0x18 + h)), tableBefore[h]);
    for (int h = 5; h < 20; ++h) EXPECT_EQ(PeekByte(psp, uint16_t(0x18 + h)), 0xFF);
    ScribbleEverythingElse();
  };
  EXPECT_EQ(SwapAndRun(dir.script("end.sh", "exit 0\n"), "", AllMedia, Redirections{}), 0);
  EXPECT_EQ(PeekFar(psp, 0x34), table);
  EXPECT_EQ(PeekWord(psp, 0x32), 30);
  EXPECT_EQ(std::vector<uint8_t>(rt::HeapBytes(table), rt::HeapBytes(table) + 30), tableBefore);
  EXPECT_EQ(Differences(State(), before), "");
  EXPECT_TRUE(Int21_3E_Close(uint16_t(more.value)).ok());
}

TEST_F(ChildRun, WhatWaitsInFileBuffersIsOnTheDiskBeforeTheChildStarts) {
  LikeTheEditor();
  std::string copy = dir.script("copy.sh", "cat written.dat > seen.dat\n");
  rt::File f;
  rt::Assign(f, "written.dat");
  rt::Rewrite(f, 1);
  // A write that goes on from the one before waits in the buffer.
  rt::BlockWrite(f, "first ", 6);
  rt::BlockWrite(f, "second", 6);
  ASSERT_EQ(dir.read("written.dat"), "first ") << "the second write waits";
  EXPECT_EQ(SwapAndRun(copy, "", AllMedia, Redirections{}), 0);
  EXPECT_EQ(dir.read("seen.dat"), "first second");
  rt::BlockWrite(f, " third", 6);
  rt::BlockWrite(f, " fourth", 7);
  EXPECT_EQ(RunWithoutSwapping(copy, ""), 0);
  EXPECT_EQ(dir.read("seen.dat"), "first second third fourth");
  rt::Close(f);
}

// ---- without swapping ----------------------------------------------------------

TEST_F(ChildRun, ARunWithoutSwappingGivesTheExecResultNotTheExitCode) {
  LikeTheEditor();
  std::string child = dir.script("five.sh", "printf '%s|' \"$@\" > args.txt\nexit 5\n");
  std::vector<FarPtr> preStart;
  for (int i = 0; i < rt::RuntimeVectorCount; ++i) preStart.push_back(rt::SavedVector(i));
  MachineState before = State();
  uint16_t size = ReadMcb(uint16_t(psp - 1)).size;
  whileChildRuns = [&] {
    for (int i = 0; i < rt::RuntimeVectorCount; ++i)
      EXPECT_EQ(Int21_35_GetVector(rt::RuntimeVectors[i]), preStart[i]) << int(rt::RuntimeVectors[i]);
    EXPECT_EQ(ReadMcb(uint16_t(psp - 1)).size, size) << "nothing of the program given up";
  };
  EXPECT_EQ(RunWithoutSwapping(child, " a b"), 0);
  EXPECT_EQ(dir.read("args.txt"), "a|b|");
  EXPECT_EQ(RunWithoutSwapping(dir.dosFile("missing.com"), ""), DosError::FileNotFound);
  EXPECT_EQ(Differences(State(), before), "");
}

}  // namespace
}  // namespace launcher
