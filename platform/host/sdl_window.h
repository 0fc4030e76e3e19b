// The window presenter of mode 13h: the picture in an SDL2 window with the
// 4:3 shape of a VGA monitor, key presses in the window as BIOS keys.
#pragma once

namespace platform::host {

// Installs the window presenter when there is a display (DISPLAY or
// WAYLAND_DISPLAY set) and SDL can open a window on it; false otherwise,
// also where SDL could only draw offscreen. Where no renderer draws with a
// graphics processor, SDL's software renderer draws (the cheapest then).
// The window shows while the video mode is 13h.
bool StartSdlWindow();

}  // namespace platform::host
