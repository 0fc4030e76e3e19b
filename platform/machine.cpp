#include "platform/machine.h"

#include "platform/clock.h"
#include "platform/dos_env.h"
#include "platform/dos_files.h"
#include "platform/dos_memory.h"
#include "platform/dos_names.h"
#include "platform/dta.h"
#include "platform/dos_exec.h"
#include "platform/ems.h"
#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/multitasker_probes.h"
#include "platform/program_block.h"
#include "platform/psp.h"
#include "platform/video.h"
#include "platform/xms.h"

namespace platform {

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
}  // namespace

void PowerOn(const MachineProfile& profile) {
  poweredOn = true;
  poweredOnWith = profile;
  SetEnvironmentProfile(ProfilePlainDos());
  SetMachineProfile(profile);
  ClearMemory();
  ForgetRoutines();
  InitVectors();
  ResetVideo();
  ResetClock();
  InitConventionalMemory(profile.conventionalKb);
  SetCurrentPsp(OwnerDos);
  InstallEms(profile.emsKb, profile.emsVersion);
  InstallXms(profile.xmsKb, profile.xmsVersion);
  uint16_t environment = LoadEnvironment();
  LoadProgram(environment, "");
  InitDosFiles();
  ResetDta();
  ResetExec();
}

bool PoweredOnWith(const MachineProfile& profile) { return poweredOn && poweredOnWith == profile; }

void EnsurePoweredOn() {
  if (!poweredOn) PowerOn(CurrentMachineProfile());
}

}  // namespace platform
