#include "platform/dos/dos_idle.h"

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_directory.h"
#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"

namespace platform {

namespace {
void BeforeWait() {
  PresentNow();
  LetGoOfReplacedFiles();
}
}  // namespace

void IdleUntilInput(int timeoutMs) {
  BeforeWait();
  CurrentPresenter().PumpInput(timeoutMs);
}

// On the host the idle call is where a waiting program sleeps.
void Int28_Idle() {
  NoteInterrupt(0x28, 0);
  IdleUntilInput(IdleTimeoutMs);
}

void InstallIdleService() { SetKeyWaitHook(BeforeWait); }

}  // namespace platform
