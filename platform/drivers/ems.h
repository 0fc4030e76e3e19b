// Expanded memory (LIM EMS) through interrupt 67h: a driver whose device
// name "EMMXXXX0" stands at offset 0Ah of the interrupt 67h vector's
// segment, 16 KB logical pages kept by the driver, and a 64 KB page frame
// of four physical pages at E000h in the arena. Each service returns AH
// (0 = success); without a driver the vector leads to an interrupt return
// and AH comes back as the function number was.
#pragma once
#include <cstdint>

namespace platform {

constexpr uint32_t EmsPageBytes = 0x4000;

// Power-on: a driver of kilobytes (rounded down to whole pages) and version
// (BCD, 40h for 4.0); 0 KB leaves the machine without one.
void InstallEms(uint16_t kilobytes, uint8_t version);

uint8_t Int67_40_Status();
uint8_t Int67_41_PageFrame(uint16_t& segment);
uint8_t Int67_42_PageCounts(uint16_t& freePages, uint16_t& totalPages);
// 0 pages give 89h, more than there are 87h, more than are free 88h.
uint8_t Int67_43_Allocate(uint16_t pages, uint16_t& handle);
// Maps a handle's logical page into physical page 0-3; logical page FFFFh
// unmaps it.
uint8_t Int67_44_MapPage(uint8_t physical, uint16_t logical, uint16_t handle);
uint8_t Int67_45_Release(uint16_t handle);
uint8_t Int67_46_Version(uint8_t& version);

// Tests: the handles allocated and the bytes of one logical page as the
// driver holds them (a mapped page as it stands in the frame).
int EmsHandlesInUse();
const uint8_t* EmsLogicalPage(uint16_t handle, uint16_t logical);

}  // namespace platform
