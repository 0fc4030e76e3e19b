// Pictures of mode 13h as PNG files: the pixel memory as 8-bit palette
// indices, the DAC as the palette.
#pragma once
#include <string>

namespace platform::host {

// Writes the current picture, 320 x 200. Returns an empty string, or what
// went wrong.
std::string WriteVgaPng(const std::string& path);

}  // namespace platform::host
