// The virtual PC as a whole: one power-on that brings every part of it
// back to its start.
#pragma once
#include "platform/profile.h"

namespace platform {

// Clears the arena and builds the machine of the profile, part by part
// from one table: interrupt vectors, the clock and the BIOS data area,
// video memory and the VGA, the keyboard buffer, DOS with its blocks, the
// EMS and XMS drivers the profile names, the program's environment block
// (from the host's environment), its PSP and its block, the file tables
// with the five standard handles, drive C: current, no faults, the idle
// service and the interpreter, the silent presenter's timing. Then every
// module above the machine that asked for it is reset. The presenter
// installed stays.
void PowerOn(const MachineProfile& profile = MachineProfile{});

// Whether the machine is on, powered on with this profile.
bool PoweredOnWith(const MachineProfile& profile);

// A module above the virtual PC whose state starts afresh at every
// power-on (the program's own variables, which a real power-on wipes):
// its reset, registered once at start-up as
//   const bool reset = platform::ResetAtPowerOn(ResetThisModule);
// Power-on calls the resets after its own parts, in the order they came.
using PowerOnHook = void (*)();
bool ResetAtPowerOn(PowerOnHook reset);

}  // namespace platform
