#include <cstring>

#include "platform/dos/program_block.h"
#include "platform/hardware/video.h"
#include "screen/screen.h"

namespace screen {

namespace {
// The one save buffer shared by every dialog, a variable of the program's
// data segment: it goes out and comes back with the program's memory when
// the launcher swaps it.
uint8_t* SaveBuffer() {
  static const uint16_t at = platform::ReserveDataBytes(platform::TextMemorySize);
  return platform::DataBytes(at);
}
}  // namespace

void SaveScreen() { std::memcpy(SaveBuffer(), platform::TextMemory, platform::TextMemorySize); }

void RestoreScreen() {
  std::memcpy(platform::TextMemory, SaveBuffer(), platform::TextMemorySize);
  platform::VideoChanged();
}

}  // namespace screen
