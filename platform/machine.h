// The virtual PC as a whole: one power-on that brings every part of it
// back to its start.
#pragma once
#include "platform/profile.h"

namespace platform {

// Clears the arena and builds the machine of the profile: interrupt
// vectors, the BIOS data area (video mode, tick count), DOS with its
// blocks, the EMS and XMS drivers the profile names, the program's
// environment block (from the host's environment), its PSP and its block,
// the file tables with the five standard handles, drive C: current, no
// faults, the silent presenter's timing. The presenter installed stays.
void PowerOn(const MachineProfile& profile = MachineProfile{});

// Powers the machine on with the profile in force if nothing has yet.
void EnsurePoweredOn();
// Whether the machine is on, powered on with this profile.
bool PoweredOnWith(const MachineProfile& profile);

}  // namespace platform
