// The presenter of a program whose only user is behind a line (a door
// started per caller by inetd, systemd or a BBS's pseudo-terminal): no
// local screen is drawn and no local key comes; the waits sleep on the
// line. Standard input and output may be the caller's connection, so
// nothing of the screen is ever written to them.
#pragma once

namespace platform::host {

// Installs it. A hang-up signal does not end the program: the line's own
// end (the carrier lost) does, so the program ends as after any caller.
void StartUnattended();

}  // namespace platform::host
