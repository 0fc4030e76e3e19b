#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_idle.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dta.h"
#include "platform/dos/program_block.h"
#include "platform/drivers/command_com.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/fossil.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/drivers/xms.h"
#include "platform/hardware/clock.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/memory.h"
#include "platform/hardware/presenter.h"
#include "platform/hardware/vga.h"
#include "platform/hardware/video.h"

namespace platform {

// Paragraphs below the first free block, then the environment block and
// the program's block, each behind its control block: the least memory a
// profile may name.
static_assert(LeastConventionalKb ==
              (DosBlockSegment + DosBlockParagraphs + 1 + 1 + MaxEnvironmentBytes / 16 + 1 + ProgramParagraphs + 63) /
                  64);

namespace {
bool poweredOn = false;
MachineProfile poweredOnWith;

// Every vector points at an interrupt return in DOS's code until someone
// sets it; the critical-error vector at DOS's own handler, which fails the
// call without asking anybody.
void InitVectors() {
  PokeByte(DosCodeSegment, 0, 0xCF);  // IRET
  for (int n = 0; n < 256; ++n) Int21_25_SetVector(uint8_t(n), FarPtr{0, DosCodeSegment});
}

void LoadTheProgram(const MachineProfile&) { LoadProgram(LoadEnvironment(), ""); }

// The parts of the machine, lowest first; each is brought back to its
// start, in this order, at every power-on. A part with state of its own
// has its line here.
struct Part {
  const char* name;
  void (*powerOn)(const MachineProfile& profile);
};
const Part parts[] = {
    {"profiles",
     [](const MachineProfile& p) {
       SetEnvironmentProfile(ProfilePlainDos());
       SetMachineProfile(p);
     }},
    {"memory", [](const MachineProfile&) { ClearMemory(); }},
    // The record of issued interrupts is the tests' instrument, not the
    // machine's: it stays as they set it.
    {"interrupts",
     [](const MachineProfile&) {
       ForgetRoutines();
       InitVectors();
     }},
    {"clock", [](const MachineProfile&) { ResetClock(); }},
    {"presenter timing", [](const MachineProfile&) { ResetPresenterTiming(); }},
    {"video", [](const MachineProfile&) { ResetVideo(); }},
    {"vga", [](const MachineProfile&) { ResetVga(); }},
    {"keyboard",
     [](const MachineProfile&) {
       FlushKeyboard();
       SetKeyWaitHook(nullptr);
     }},
    {"conventional memory",
     [](const MachineProfile& p) {
       InitConventionalMemory(p.conventionalKb);
       SetCurrentPsp(OwnerDos);
     }},
    {"EMS", [](const MachineProfile& p) { InstallEms(p.emsKb, p.emsVersion); }},
    {"XMS", [](const MachineProfile& p) { InstallXms(p.xmsKb, p.xmsVersion); }},
    {"program", LoadTheProgram},
    {"program's arguments", [](const MachineProfile&) { InitDosEnvironment(0, nullptr); }},
    {"files, drives and the fault hook", [](const MachineProfile&) { InitDosFiles(); }},
    {"DTA", [](const MachineProfile&) { ResetDta(); }},
    {"EXEC", [](const MachineProfile&) { ResetExec(); }},
    {"idle service", [](const MachineProfile&) { InstallIdleService(); }},
    {"interpreter", [](const MachineProfile&) { InstallCommandCom(); }},
    // The FOSSIL's line is a connection of the host, kept as the presenter
    // is; its driver's settings start afresh.
    {"FOSSIL", [](const MachineProfile&) { SetFossilSendDeadline(0); }},
};

// The modules above the machine that start afresh at a power-on, by the
// file that holds their state, in the order their resets run: the run
// time, then the libraries in the order the program starts them (the
// string utilities, the door library, the launcher, the error reporter),
// the program last.
constexpr std::string_view moduleOrder[] = {
    "runtime/program_end",    "runtime/heap",        "runtime/console",       "runtime/files",
    "strutil/fast_write",     "strutil/startup",     "multitask/multitasker", "door/door_core",
    "door/line_input",        "door/node_lock",      "launcher/interpreter",  "launcher/run_command",
    "launcher/path_analysis", "launcher/swap_media", "errreport/reporter",    "errreport/plain_words",
    "editor/event_file",      "editor/main_loop",
};

struct Hook {
  std::size_t place;  // in moduleOrder
  PowerOnHook reset;
};

// Kept in the order of moduleOrder as the modules register.
std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}

// A registration out of the list is a mistake of the build: said at once,
// before any test or program runs.
[[noreturn]] void RefuseHook(std::string_view name, const char* why) {
  std::fprintf(stderr, "power-on reset \"%.*s\": %s\n", int(name.size()), name.data(), why);
  std::abort();
}
}  // namespace

void PowerOn(const MachineProfile& profile) {
  poweredOn = true;
  poweredOnWith = profile;
  for (const Part& part : parts) part.powerOn(profile);
  for (const Hook& hook : Hooks()) hook.reset();
}

bool PoweredOnWith(const MachineProfile& profile) { return poweredOn && poweredOnWith == profile; }

bool ResetAtPowerOn(std::string_view name, PowerOnHook reset) {
  const auto* at = std::find(std::begin(moduleOrder), std::end(moduleOrder), name);
  if (at == std::end(moduleOrder)) RefuseHook(name, "not in the power-on order of platform/machine.cpp");
  const std::size_t place = std::size_t(at - std::begin(moduleOrder));
  std::vector<Hook>& hooks = Hooks();
  auto next = std::find_if(hooks.begin(), hooks.end(), [&](const Hook& h) { return h.place >= place; });
  if (next != hooks.end() && next->place == place) RefuseHook(name, "registered twice");
  hooks.insert(next, Hook{place, reset});
  return true;
}

std::vector<std::string> PowerOnHookNames() {
  std::vector<std::string> names;
  for (const Hook& hook : Hooks()) names.emplace_back(moduleOrder[hook.place]);
  return names;
}

}  // namespace platform
