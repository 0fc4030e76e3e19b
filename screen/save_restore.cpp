#include <cstring>

#include "platform/video.h"
#include "screen/screen.h"

namespace screen {

namespace {
// The one save buffer shared by every dialog.
uint8_t saveBuffer[platform::TextMemorySize] = {};
}  // namespace

void SaveScreen() { std::memcpy(saveBuffer, platform::TextMemory, sizeof saveBuffer); }

void RestoreScreen() {
  std::memcpy(platform::TextMemory, saveBuffer, sizeof saveBuffer);
  platform::VideoChanged();
}

}  // namespace screen
