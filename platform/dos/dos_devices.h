// DOS's character devices, under names reserved in every directory: NUL,
// CON, AUX with its ports COM1 to COM4, PRN with its ports LPT1 to LPT3.
// A name is a device in any case, with an extension or not ("NUL.TXT"),
// with a colon behind it ("PRN:"), in any directory that exists
// ("C:\TEMP\NUL"), so that a program writing to >NUL throws its output
// away and never makes a file of that name. Every open and create of the
// file services (platform/dos/dos_files.h) opens the device instead.
//
//   NUL   reads as empty, takes everything written to it.
//   CON   the terminal as the program has it: reads from its standard
//         input, writes to its standard output.
//   AUX, PRN and their ports: no hardware behind them; what is written is
//         taken and dropped, reads find nothing. Handles 3 and 4 are these
//         two from the start.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace platform {

enum class DosDevice : uint8_t { None, Nul, Con, Aux, Prn };

// The device a name's last component stands for, None for a file name.
DosDevice DeviceOfComponent(std::string_view component);
// The device's own name ("NUL", "CON", "AUX", "PRN").
std::string_view DeviceName(DosDevice device);

// 4400h's answer, as DOS gives it: bit 7 (a device) with the device's
// own bits (0 console input, 1 console output, 2 NUL, 6 not at the end of
// its input).
uint16_t DeviceInfoWord(DosDevice device);

// The host descriptors that reads and writes of the device go to: CON's
// standard input and output; -1 for the others, which read as empty and
// take every write.
int DeviceInput(DosDevice device);
int DeviceOutput(DosDevice device);

}  // namespace platform
