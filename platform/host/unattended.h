// The presenter of a program whose only user is behind a line (a door
// started per caller by inetd, systemd or a BBS's pseudo-terminal): no
// local screen is drawn and no local key comes; the waits sleep on the
// line. Standard input and output may be the caller's connection, so
// nothing of the screen is ever written to them.
#pragma once

namespace platform::host {

// Installs it. A hang-up signal (SIGHUP), or SIGTERM, does not end the
// program at once: the next wait hangs the line up, so that the program
// ends as after any caller who went, at its next look at the carrier.
void StartUnattended();
// The signal that hung up the line, 0 while none came.
int EndSignal();

}  // namespace platform::host
