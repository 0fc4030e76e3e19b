#include "runtime/interrupt_vectors.h"

#include "platform/dos/dos_vectors.h"
#include "platform/dos/program_block.h"
#include "platform/hardware/interrupts.h"

namespace rt {

const uint8_t RuntimeVectors[RuntimeVectorCount] = {0x00, 0x02, 0x1B, 0x21, 0x23, 0x24, 0x34, 0x35, 0x36, 0x37,
                                                    0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x75};

namespace {
// The kept vectors, then a byte that says they are kept.
uint16_t Saved() {
  static const uint16_t at = platform::ReserveDataBytes(RuntimeVectorCount * 4 + 1);
  return at;
}
uint8_t& TakenFlag() { return *platform::DataBytes(uint16_t(Saved() + RuntimeVectorCount * 4)); }

// The run time's handlers: nothing on the virtual PC raises these, but the
// vectors lead into the program's code as they would on the PC, which is
// why a child must not find them there.
void RuntimeInterrupt(platform::Registers&) {}

bool LeftToDos(uint8_t number) { return number == 0x21 || number == 0x24; }
}  // namespace

void TakeOverVectors() {
  if (TakenFlag()) return;
  platform::FarPtr own = platform::PlaceCode(RuntimeInterrupt, 16);
  for (int i = 0; i < RuntimeVectorCount; ++i) {
    SetSavedVector(i, platform::Int21_35_GetVector(RuntimeVectors[i]));
    if (!LeftToDos(RuntimeVectors[i])) platform::Int21_25_SetVector(RuntimeVectors[i], own);
  }
  TakenFlag() = 1;
}

bool VectorsTakenOver() { return TakenFlag() != 0; }

platform::FarPtr SavedVector(int i) {
  return platform::PeekFar(platform::Program().dataSegment, uint16_t(Saved() + i * 4));
}

void SetSavedVector(int i, platform::FarPtr value) {
  platform::PokeFar(platform::Program().dataSegment, uint16_t(Saved() + i * 4), value);
}

}  // namespace rt
