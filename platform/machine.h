// The virtual PC as a whole: one power-on that brings every part of it
// back to its start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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
// its reset, registered once at start-up under the module's file name as
//   const bool reset = platform::ResetAtPowerOn("door/line_input", ResetThisModule);
// Power-on calls the resets after its own parts, in the order of the list
// of names in machine.cpp, not in the order the modules were linked. A
// name that is not in the list, or one registered twice, stops the
// program at its start.
using PowerOnHook = void (*)();
bool ResetAtPowerOn(std::string_view name, PowerOnHook reset);

// The names of the resets registered, in the order power-on calls them.
std::vector<std::string> PowerOnHookNames();

}  // namespace platform
