// The expanded and extended memory drivers as a program finds and uses
// them: the device name at the interrupt 67h vector's segment, the page
// frame in the arena, XMS through its far entry point.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"

namespace platform {
namespace {

bool EmsNamed() {
  FarPtr v = Int21_35_GetVector(0x67);
  return std::memcmp(MemoryAt(v.segment, 0x0A), "EMMXXXX0", 8) == 0;
}

TEST(Ems, PresentAsTheProfileSays) {
  MachineProfile p;
  p.emsKb = 256;
  p.emsVersion = 0x32;
  PowerOn(p);
  EXPECT_TRUE(EmsNamed());
  EXPECT_EQ(Int67_40_Status(), 0);
  uint8_t version = 0;
  EXPECT_EQ(Int67_46_Version(version), 0);
  EXPECT_EQ(version, 0x32);
  uint16_t freePages = 0, total = 0;
  EXPECT_EQ(Int67_42_PageCounts(freePages, total), 0);
  EXPECT_EQ(total, 16);
  p.emsKb = 0;
  PowerOn(p);
  EXPECT_FALSE(EmsNamed());
  EXPECT_NE(Int67_40_Status(), 0);
  PowerOn();
}

TEST(Ems, PagesMappedIntoTheFrameKeepWhatWasWritten) {
  PowerOn();
  uint16_t frame = 0, handle = 0;
  ASSERT_EQ(Int67_41_PageFrame(frame), 0);
  EXPECT_EQ(frame, EmsFrameSegment);
  EXPECT_EQ(Int67_43_Allocate(0, handle), 0x89);
  EXPECT_EQ(Int67_43_Allocate(1000, handle), 0x87);
  ASSERT_EQ(Int67_43_Allocate(3, handle), 0);
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(Int67_44_MapPage(0, page, handle), 0);
    FillMemory(Linear(frame, 0), uint8_t(0x40 + page), EmsPageBytes);
  }
  EXPECT_EQ(Int67_44_MapPage(0, 3, handle), 0x8A);
  EXPECT_EQ(Int67_44_MapPage(4, 0, handle), 0x8B);
  EXPECT_EQ(Int67_44_MapPage(0, 0, uint16_t(handle + 7)), 0x83);
  ASSERT_EQ(Int67_44_MapPage(0, 1, handle), 0);
  EXPECT_EQ(PeekByte(frame, 0x3FFF), 0x41);
  ASSERT_EQ(Int67_44_MapPage(0, 0xFFFF, handle), 0);  // unmapped: page 1 keeps what it holds
  EXPECT_EQ(EmsLogicalPage(handle, 2)[100], 0x42);
  EXPECT_EQ(EmsHandlesInUse(), 1);
  EXPECT_EQ(Int67_45_Release(handle), 0);
  EXPECT_EQ(Int67_45_Release(handle), 0x83);
  EXPECT_EQ(EmsHandlesInUse(), 0);
}

TEST(Xms, DriverThroughItsEntryPoint) {
  MachineProfile p;
  p.xmsKb = 64;
  PowerOn(p);
  ASSERT_EQ(Int2F_4300(), 0x80);
  FarPtr entry = Int2F_4310();
  Registers r;
  r.ax = 0x0000;
  ASSERT_TRUE(CallFar(entry, r));
  EXPECT_EQ(r.ax, 0x0300);
  r.ax = 0x0900;
  r.dx = 65;
  CallFar(entry, r);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), 0xA0);  // all extended memory taken
  r.ax = 0x0900;
  r.dx = 16;
  CallFar(entry, r);
  ASSERT_EQ(r.ax, 1);
  uint16_t handle = r.dx;
  // A move from conventional memory into the block and back.
  FillMemory(Linear(0x2000, 0), 0x5A, 256);
  uint8_t* m = MemoryAt(0x1F00, 0);
  auto move = [&](uint32_t length, uint16_t sh, uint32_t so, uint16_t dh, uint32_t dof) {
    WriteLE32(m, length);
    WriteLE16(m + 4, sh);
    WriteLE32(m + 6, so);
    WriteLE16(m + 10, dh);
    WriteLE32(m + 12, dof);
    Registers mv;
    mv.ax = 0x0B00;
    mv.ds = 0x1F00;
    mv.si = 0;
    CallFar(entry, mv);
    return mv;
  };
  EXPECT_EQ(move(256, 0, 0x20000000u, handle, 1000).ax, 1);
  uint32_t size = 0;
  EXPECT_EQ(XmsBlock(handle, size)[1000], 0x5A);
  EXPECT_EQ(move(256, handle, 1000, 0, 0x30000000u).ax, 1);
  EXPECT_EQ(PeekByte(0x3000, 255), 0x5A);
  EXPECT_EQ(move(3, 0, 0x20000000u, handle, 0).bl(), 0xA7);            // odd length
  EXPECT_EQ(move(256, 0, 0x20000000u, handle, 16 * 1024).bl(), 0xA6);  // past the block
  EXPECT_EQ(move(2, uint16_t(handle + 1), 0, 0, 0x30000000u).bl(), 0xA3);
  r.ax = 0x0A00;
  r.dx = handle;
  CallFar(entry, r);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(XmsHandlesInUse(), 0);
  p.xmsKb = 0;
  PowerOn(p);
  EXPECT_EQ(Int2F_4300(), 0);
  EXPECT_FALSE(CallFar(Int2F_4310(), r));
  PowerOn();
}

}  // namespace
}  // namespace platform
