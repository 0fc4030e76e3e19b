#include "platform/dos/dos_terminate.h"

#include <unistd.h>

#include "platform/hardware/interrupts.h"
#include "platform/hardware/presenter.h"

namespace platform {

namespace {
TerminateHandler handler = nullptr;
}  // namespace

void SetTerminateHandler(TerminateHandler h) { handler = h; }

void Int21_4C_Terminate(uint8_t code) {
  NoteInterrupt(0x21, uint16_t(0x4C00 | code));
  if (handler) handler(code);
  CurrentPresenter().Shutdown();
  // Not exit(): the program's own end-of-program code must not run.
  _exit(code);
}

}  // namespace platform
