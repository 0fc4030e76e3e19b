// The machine's profile: how much conventional memory it has, which DOS it
// runs, which EMS and XMS drivers are loaded, and how much memory EXEC asks
// for at least. Chosen at start by the host variable DOSPC, e.g.
// "ems=0,xms=4096,conventional=512,dos=3.30,exec-min=64".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct DosVersion {
  uint8_t major, minor;
  bool operator==(const DosVersion&) const = default;
};

// The least conventional memory the programs start in: DOS's own blocks,
// the largest environment DOS allows and the program's block. The profile
// lies below DOS, so the number is written here and the power-on checks
// it against DOS's layout when it is compiled (machine.cpp).
constexpr uint16_t LeastConventionalKb = 182;

struct MachineProfile {
  uint16_t conventionalKb = 640;  // LeastConventionalKb to 640
  DosVersion dos{5, 0};
  uint16_t emsKb = 4096;         // 0: no EMS driver
  uint8_t emsVersion = 0x40;     // BCD, as function 46h reports it
  uint16_t xmsKb = 16384;        // 0: no XMS driver
  uint16_t xmsVersion = 0x0300;  // BCD, as driver function 00h reports it
  uint16_t execMinKb = 64;       // EXEC fails with 8 below this much free memory
  bool operator==(const MachineProfile&) const = default;
};

// Reads a DOSPC value onto the defaults. On an unknown or malformed entry,
// a value out of its range or a key given twice it returns false, names
// the entry in badEntry and says what is wrong with it in why.
bool ParseMachineProfile(std::string_view text, MachineProfile& profile, std::string& badEntry,
                         std::string* why = nullptr);

// The profile of DOSPC, or the defaults when it is unset. On a bad entry
// it returns false with the one line to show the user, which names the
// entry: every profile it takes is one the programs start under.
bool MachineProfileFromHost(MachineProfile& profile, std::string& message);

// The profile in force; PowerOn installs one.
const MachineProfile& CurrentMachineProfile();
void SetMachineProfile(const MachineProfile& profile);

// The DOS version that function 30h reports (platform/dos/dos_version.h);
// tests, and a host that makes DOS report another version (OS/2's DOS box).
void SetDosVersion(DosVersion version);

}  // namespace platform
