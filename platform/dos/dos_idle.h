// Where a waiting program lets the machine rest: DOS's idle call
// (interrupt 28h), the wait for input behind it, and the BIOS key wait's
// busy hook, which DOS takes over at power-on. Each wait first shows the
// screen and lets go of the files DOS replaced, so that the host frees
// their blocks while the program waits rather than inside its work.
#pragma once

namespace platform {

// Shows the screen, lets go of replaced files, then sleeps until host
// input arrives or timeoutMs pass (negative: until input).
void IdleUntilInput(int timeoutMs);

// The DOS idle interrupt: presents the screen, then blocks until host
// input arrives or IdleTimeoutMs pass.
void Int28_Idle();
constexpr int IdleTimeoutMs = 50;

// Power-on: DOS's work before a wait becomes the BIOS key wait's.
void InstallIdleService();

}  // namespace platform
