#include "platform/machine.h"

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
              (DosBlockSegment + DosBlockParagraphs + 1 + 1 + MaxEnvironmentBytes / 16 + 1 + ProgramParagraphs + 63) / 64);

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
    {"profiles", [](const MachineProfile& p) {
       SetEnvironmentProfile(ProfilePlainDos());
       SetMachineProfile(p);
     }},
    {"memory", [](const MachineProfile&) { ClearMemory(); }},
    // The record of issued interrupts is the tests' instrument, not the
    // machine's: it stays as they set it.
    {"interrupts", [](const MachineProfile&) {
       ForgetRoutines();
       InitVectors();
     }},
    {"clock", [](const MachineProfile&) { ResetClock(); }},
    {"presenter timing", [](const MachineProfile&) { ResetPresenterTiming(); }},
    {"video", [](const MachineProfile&) { ResetVideo(); }},
    {"vga", [](const MachineProfile&) { ResetVga(); }},
    {"keyboard", [](const MachineProfile&) {
       FlushKeyboard();
       SetKeyWaitHook(nullptr);
     }},
    {"conventional memory", [](const MachineProfile& p) {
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

std::vector<PowerOnHook>& Hooks() {
  static std::vector<PowerOnHook> hooks;
  return hooks;
}
}  // namespace

void PowerOn(const MachineProfile& profile) {
  poweredOn = true;
  poweredOnWith = profile;
  for (const Part& part : parts) part.powerOn(profile);
  for (PowerOnHook hook : Hooks()) hook();
}

bool PoweredOnWith(const MachineProfile& profile) { return poweredOn && poweredOnWith == profile; }

bool ResetAtPowerOn(PowerOnHook reset) {
  Hooks().push_back(reset);
  return true;
}

}  // namespace platform
