#include "platform/bios/video_services.h"
#include "platform/hardware/video.h"
#include "screen/screen.h"

namespace screen {

// Interrupt 10h function 01h, set cursor shape.
void HideCursor() { platform::Int10_01_SetCursorShape(platform::CursorShapeHidden); }
void ShowCursor() { platform::Int10_01_SetCursorShape(platform::CursorShapeNormal); }

}  // namespace screen
