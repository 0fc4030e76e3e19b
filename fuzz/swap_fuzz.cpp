// The swap-out over a damaged memory chain and the swap-in over damaged
// swap data: the program owns two further blocks, then either bytes of the
// chain's memory control blocks are overwritten before PrepareSwap and
// SwapOut, or the swap goes out whole and bytes of what comes back (the
// resident area's control block and descriptor, the swap file, the EMS or
// XMS copy) are overwritten before SwapIn. Every way ends in a defined
// result -- a swap-out of 0, 0501h or 0502h, a swap-in that works or says
// the program cannot go on -- with the sanitizers watching every write.
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/psp.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "platform/machine.h"
#include "runtime/heap.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr uint16_t kMedia[] = {launcher::SwapToEms, launcher::SwapToXms, launcher::SwapToFile};

// The program shrunk to the top of its heap, as before a child, owning two
// further blocks with a free gap between them. False when DOS says no.
bool OwnFurtherBlocks(uint16_t& psp, uint16_t blocks[2]) {
  psp = CurrentPsp();
  FarPtr top = rt::HeapPtr();
  if (!Int21_4A_Resize(psp, uint16_t(top.segment + 1 - psp)).ok()) return false;
  DosResult a = Int21_48_Allocate(0x123), gap = Int21_48_Allocate(0x10), b = Int21_48_Allocate(0x456);
  if (!a.ok() || !gap.ok() || !b.ok() || !Int21_49_Free(uint16_t(gap.value)).ok()) return false;
  blocks[0] = uint16_t(a.value);
  blocks[1] = uint16_t(b.value);
  return true;
}

// Between swap-out and swap-in: the resident part alone stays, a child
// overwrites all free memory, the own block grows back.
bool ChildRuns(uint16_t psp, const uint16_t blocks[2]) {
  launcher::CopyToResidentArea();
  const uint16_t size = ReadMcb(uint16_t(psp - 1)).size;
  for (int i = 0; i < 2; ++i)
    if (!Int21_49_Free(blocks[i]).ok()) return false;
  if (!Int21_4A_Resize(psp, launcher::ResidentParagraphs).ok()) return false;
  const uint16_t largest = LargestFreeBlock();
  DosResult child = Int21_48_Allocate(largest);
  if (!child.ok()) return false;
  FillMemory(Linear(uint16_t(child.value), 0), 0xCC, uint32_t(largest) * 16);
  return Int21_49_Free(uint16_t(child.value)).ok() && Int21_4A_Resize(psp, size).ok();
}

// Overwrites bytes of a region: pairs of (place, value) from the input.
void Damage(fuzzsupport::ByteReader& in, uint8_t* at, std::size_t size) {
  const unsigned count = 1 + in.Below(8);
  for (unsigned i = 0; i < count && !in.Empty(); ++i) {
    const std::size_t place = (std::size_t(in.Byte()) | std::size_t(in.Byte()) << 8) % size;
    at[place] = in.Byte();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzsupport::ByteReader in(data, size);
  // The whole machine anew: the damage may have gone anywhere in it.
  testsupport::FreshMachine();
  static const std::string tempDir = [] {
    // The scratch directory is also the current one: a TEMP that the path
    // analysis does not take (a name longer than DOS's eight characters)
    // leaves the swap file in the current directory, where the cleanup
    // below finds it too.
    fs::current_path(fuzzsupport::Scratch().host());
    return fuzzsupport::Scratch().dos();
  }();
  SetEnv("TMP", "");
  SetEnv("TEMP", tempDir);

  const uint8_t mode = in.Byte();
  uint16_t flags = kMedia[(mode & 0x7F) % 3] | launcher::HiddenSwapFile | launcher::KeepEnvironment;
  const bool damageTheChain = mode & 0x80;
  uint16_t psp, blocks[2];
  if (!OwnFurtherBlocks(psp, blocks)) fuzzsupport::Fail(__FILE__, __LINE__, "the blocks could not be set up");

  try {
    if (damageTheChain) {
      // Bytes of the MCBs of the own block, the two further ones and the gap.
      const uint16_t mcbs[] = {uint16_t(psp - 1), uint16_t(blocks[0] - 1), uint16_t(blocks[0] + 0x123),
                               uint16_t(blocks[1] - 1), uint16_t(blocks[1] + 0x456)};
      const uint16_t which = mcbs[in.Below(5)];
      Damage(in, MemoryAt(Linear(which, 0)), 16);
      std::string name;
      launcher::ChooseSwapFile(flags, name);
      const int8_t method = launcher::PrepareSwap(flags, name);
      if (method > 0) {
        const uint16_t r = launcher::SwapOut();
        FUZZ_CHECK(r == 0 || r == 0x0501 || r == 0x0502,
                   "a swap-out result beyond the defined ones: " + std::to_string(r));
        if (r == 0) launcher::ReleaseMedium();
      }
    } else {
      std::string name;
      launcher::ChooseSwapFile(flags, name);
      const int8_t method = launcher::PrepareSwap(flags, name);
      FUZZ_CHECK(method > 0, "no medium for a whole chain");
      FUZZ_CHECK(launcher::SwapOut() == 0, "the swap-out of a whole chain failed");
      if (!ChildRuns(psp, blocks)) fuzzsupport::Fail(__FILE__, __LINE__, "the child's run could not be set up");
      switch (in.Below(3)) {
        case 0: {
          // The resident area: control block, descriptor and move structure.
          Damage(in, MemoryAt(Linear(psp, launcher::ResidentScb)),
                 launcher::ResidentXmsMove + 16 - launcher::ResidentScb);
          break;
        }
        case 1: {
          // The swap file's bytes (for EMS and XMS the control block's
          // handle and frame stand in).
          if (method == launcher::SwapFile) {
            for (const auto& entry : fs::directory_iterator(fuzzsupport::Scratch().host())) {
              fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write);
              std::string bytes = testsupport::ReadHostFile(entry.path().string());
              if (bytes.empty()) continue;
              Damage(in, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
              testsupport::WriteHostFile(entry.path().string(), bytes);
            }
          } else {
            Damage(in, MemoryAt(Linear(psp, launcher::ResidentScb + launcher::ScbFrameSegment)), 4);
          }
          break;
        }
        default: {
          // The block descriptor alone, where sizes and segments lie.
          Damage(in, MemoryAt(Linear(psp, launcher::ResidentDescriptor)), launcher::BdSize);
          break;
        }
      }
      if (!launcher::SwapIn()) launcher::ReleaseResidentMedium();
    }
  } catch (const rt::ProgramEnd& end) {
    fuzzsupport::Fail(__FILE__, __LINE__, "run-time error " + std::to_string(end.code));
  }
  // Whatever went wrong, the medium is given back in the end.
  for (const auto& entry : fs::directory_iterator(fuzzsupport::Scratch().host())) {
    fs::permissions(entry.path(), fs::perms::owner_all);
    fs::remove(entry.path());
  }
  return 0;
}
