/*
 * Keeps expanded-memory pages in one block of host memory and shows them to programs through four
 * 16 KB windows in the arena. Mapping copies a page into a window, and the window then holds the
 * current bytes until it is mapped again or unmapped, when they are copied back to the store. The
 * handle table, page flags and frame records are shared by the services, and InstallEms resets
 * them together.
 */
#include "platform/drivers/ems.h"

#include <cstring>
#include <map>
#include <vector>

#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/drivers/zeroed_memory.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/memory.h"

namespace platform {

namespace {
constexpr uint16_t DriverEntry = 0x0012;
constexpr uint16_t NoPage = 0xFFFF;

struct Mapping {
  uint16_t handle = 0;
  uint16_t logical = NoPage;
};

bool present = false;
uint8_t driverVersion = 0;
uint16_t totalPages = 0;
ZeroedMemory store;  // every page of the driver
std::vector<bool> pageUsed;
std::map<uint16_t, std::vector<uint16_t>> handles;  // handle -> its pages in store
uint16_t nextHandle = 1;
Mapping frame[4];

uint8_t* FrameAddress(int physical) { return MemoryAt(EmsFrameSegment, uint16_t(physical * EmsPageBytes)); }

// Pages of a handle need not be adjacent: if it owns store pages 0 and 2, its logical page 1
// starts at byte 2 * 4000h = 8000h. Null means an unknown handle or a logical page past its end.
uint8_t* StoreOf(uint16_t handle, uint16_t logical) {
  auto it = handles.find(handle);
  if (it == handles.end() || logical >= it->second.size()) return nullptr;
  return store.data() + std::size_t(it->second[logical]) * EmsPageBytes;
}

// The frame is memory of the arena: what a program wrote there goes back
// to the logical page before another takes its place.
void WriteBack(int physical) {
  Mapping& m = frame[physical];
  if (m.logical == NoPage) return;
  if (uint8_t* p = StoreOf(m.handle, m.logical)) std::memcpy(p, FrameAddress(physical), EmsPageBytes);
  m = Mapping{};
}

uint16_t FreePages() {
  uint16_t n = 0;
  for (bool used : pageUsed) n += used ? 0 : 1;
  return n;
}
}  // namespace

void InstallEms(uint16_t kilobytes, uint8_t version) {
  handles.clear();
  nextHandle = 1;
  for (auto& m : frame) m = Mapping{};
  present = kilobytes >= 16;
  driverVersion = version;
  // Whole pages only: 40 KB gives 2 pages, while 8 KB gives 0 and no driver.
  totalPages = uint16_t(kilobytes / 16);
  store = ZeroedMemory(present ? std::size_t(totalPages) * EmsPageBytes : 0);
  pageUsed.assign(present ? totalPages : 0, false);
  if (!present) return;
  // The device header: next driver, attributes, strategy, interrupt, name.
  PokeDword(EmsDriverSegment, 0x00, 0xFFFFFFFFu);
  PokeWord(EmsDriverSegment, 0x04, 0xC000);
  CopyToMemory(Linear(EmsDriverSegment, 0x0A), "EMMXXXX0", 8);
  // CFh is IRET; it sits right behind the eight name bytes at 0Ah to 11h.
  PokeByte(EmsDriverSegment, DriverEntry, 0xCF);
  Int21_25_SetVector(0x67, FarPtr{DriverEntry, EmsDriverSegment});
}

uint8_t Int67_40_Status() { return present ? 0x00 : 0x40; }

uint8_t Int67_41_PageFrame(uint16_t& segment) {
  if (!present) return 0x41;
  segment = EmsFrameSegment;
  return 0;
}

uint8_t Int67_42_PageCounts(uint16_t& freePages, uint16_t& total) {
  if (!present) return 0x42;
  freePages = FreePages();
  total = totalPages;
  return 0;
}

uint8_t Int67_43_Allocate(uint16_t pages, uint16_t& handle) {
  if (!present) return 0x43;
  if (pages == 0) return 0x89;
  if (pages > totalPages) return 0x87;
  // Past this check the loop below is sure to find enough free pages.
  if (pages > FreePages()) return 0x88;
  if (handles.size() >= 255) return 0x85;
  std::vector<uint16_t> mine;
  for (uint16_t i = 0; i < totalPages && mine.size() < pages; ++i)
    if (!pageUsed[i]) {
      pageUsed[i] = true;
      mine.push_back(i);
    }
  while (handles.count(nextHandle) || nextHandle == 0) ++nextHandle;
  // The search has skipped 0 and handles still in use, which matters once the 16-bit counter
  // wraps.
  handle = nextHandle++;
  handles[handle] = std::move(mine);
  return 0;
}

uint8_t Int67_44_MapPage(uint8_t physical, uint16_t logical, uint16_t handle) {
  if (!present) return 0x44;
  if (!handles.count(handle)) return 0x83;
  if (physical > 3) return 0x8B;
  if (logical != NoPage && !StoreOf(handle, logical)) return 0x8A;
  // Must come before the copy in: remapping the page already in this window would otherwise load
  // its stale store copy over the program's writes.
  WriteBack(physical);
  if (logical == NoPage) return 0;
  std::memcpy(FrameAddress(physical), StoreOf(handle, logical), EmsPageBytes);
  frame[physical] = Mapping{handle, logical};
  return 0;
}

uint8_t Int67_45_Release(uint16_t handle) {
  if (!present) return 0x45;
  auto it = handles.find(handle);
  if (it == handles.end()) return 0x83;
  // The windows are forgotten without a copy back, since their pages are being given up.
  for (auto& m : frame)
    if (m.logical != NoPage && m.handle == handle) m = Mapping{};
  for (uint16_t p : it->second) pageUsed[p] = false;
  handles.erase(it);
  return 0;
}

uint8_t Int67_46_Version(uint8_t& version) {
  if (!present) return 0x46;
  version = driverVersion;
  return 0;
}

int EmsHandlesInUse() { return int(handles.size()); }

const uint8_t* EmsLogicalPage(uint16_t handle, uint16_t logical) {
  // A mapped page is looked up in the frame first because its store copy may be out of date.
  for (int i = 0; i < 4; ++i)
    if (frame[i].logical == logical && frame[i].handle == handle) return FrameAddress(i);
  return StoreOf(handle, logical);
}

}  // namespace platform
