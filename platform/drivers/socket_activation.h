// The connection systemd hands a service started per connection
// (socket activation with Accept=yes): descriptor 3, announced by
// LISTEN_FDS and LISTEN_PID.
#pragma once
#include <string>

namespace platform {

// The caller's socket when the program was started for one connection;
// -1 when the variables are not there or meant for another process (with
// error empty), or when what was handed over is not one connection (with
// error saying why). The variables are taken out of the environment
// either way, so that no program started later believes them.
int TakeActivatedSocket(std::string& error);

}  // namespace platform
