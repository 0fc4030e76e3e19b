#include "runtime/files.h"
#include "screen/screen.h"

namespace screen {

bool FileExists(std::string_view name) {
  // The checked mode: a failed open leaves its number for IOResult instead
  // of ending the program.
  bool checking = rt::IOChecking;
  rt::IOChecking = false;
  rt::File f;
  rt::Assign(f, name);
  rt::Reset(f, 128);
  bool opened = rt::IOResult() == 0;
  if (opened) {
    rt::Close(f);
    rt::IOResult();
  }
  rt::IOChecking = checking;
  return opened;
}

}  // namespace screen
