/*
 * Looks device names up in one table, by name or by device, and gives the information word and
 * host descriptors that belong to each device.
 */
#include "platform/dos/dos_devices.h"

#include <unistd.h>

#include "platform/dos/dos_names.h"

namespace platform {

namespace {
struct Named {
  std::string_view name;
  DosDevice device;
};
// DeviceName returns the first row that fits, so AUX and PRN must stand before their ports.
constexpr Named Devices[] = {
    // clang-format off
    {"NUL", DosDevice::Nul},   {"CON", DosDevice::Con},   {"AUX", DosDevice::Aux},   {"PRN", DosDevice::Prn},
    {"COM1", DosDevice::Aux},  {"COM2", DosDevice::Aux},  {"COM3", DosDevice::Aux},  {"COM4", DosDevice::Aux},
    {"LPT1", DosDevice::Prn},  {"LPT2", DosDevice::Prn},  {"LPT3", DosDevice::Prn},
};
// clang-format on
}  // namespace

DosDevice DeviceOfComponent(std::string_view component) {
  // "PRN:" names the device as "PRN" does; so does "NUL.TXT".
  if (!component.empty() && component.back() == ':') component.remove_suffix(1);
  // Cuts at the first dot, so NUL.A.B gives NUL; without a dot the whole name is kept.
  std::string_view stem = component.substr(0, component.find('.'));
  for (const Named& d : Devices)
    if (DosNamesEqual(stem, d.name)) return d.device;
  return DosDevice::None;
}

std::string_view DeviceName(DosDevice device) {
  for (const Named& d : Devices)
    if (d.device == device) return d.name;
  return {};
}

uint16_t DeviceInfoWord(DosDevice device) {
  switch (device) {
    // The low byte 0x84 is bits 7 and 2; bit 6 stays clear, since NUL is at its end from the
    // start.
    case DosDevice::Nul: return 0x8084;
    case DosDevice::Con: return 0x80D3;
    case DosDevice::Aux: return 0x80C0;
    case DosDevice::Prn: return 0xA8C0;
    default: return 0x0080;
  }
}

int DeviceInput(DosDevice device) { return device == DosDevice::Con ? STDIN_FILENO : -1; }

int DeviceOutput(DosDevice device) { return device == DosDevice::Con ? STDOUT_FILENO : -1; }

}  // namespace platform
