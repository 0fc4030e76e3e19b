#include "platform/machine.h"

#include "platform/hardware/clock.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dta.h"
#include "platform/dos/dos_exec.h"
#include "platform/drivers/ems.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/memory.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/hardware/video.h"
#include "platform/drivers/xms.h"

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
