// The interrupt vectors the run time takes over when the program starts:
// division by zero, NMI, Ctrl-Break, DOS, Ctrl-C, the critical error, the
// floating-point emulator's 34h to 3Fh and the coprocessor's 75h. The value
// each had before the program started is kept in the data segment, so that
// whoever starts a child can give them back meanwhile.
#pragma once
#include <cstdint>

#include "platform/hardware/memory.h"

namespace rt {

constexpr int RuntimeVectorCount = 19;
extern const uint8_t RuntimeVectors[RuntimeVectorCount];

// At the program's start: keeps the values and points the vectors the run
// time handles itself at its own code (21h and 24h stay as DOS set them).
// Once per start; a second call keeps the first values.
void TakeOverVectors();
bool VectorsTakenOver();

// The kept value of RuntimeVectors[i]; the launcher exchanges it with the
// vector while a child runs.
platform::FarPtr SavedVector(int i);
void SetSavedVector(int i, platform::FarPtr value);

}  // namespace rt
