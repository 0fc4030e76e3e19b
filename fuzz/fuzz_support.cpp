/*
 * Holds what the fuzz targets share for a whole process, one powered-on machine and one scratch
 * directory, and renews the DOS files, presenter, environment, console and heap before each input
 * that asks for it.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dos/dos_files.h"
#include "platform/drivers/multitasker_probes.h"
#include "platform/host/headless.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/program_end.h"
#include "tests/support/support.h"

namespace fuzzsupport {

std::string ByteReader::Take(std::size_t n) {
  // A request past the end is cut, not padded: Take(5) with 2 bytes left returns 2, while Byte()
  // would go on giving zeros.
  n = std::min(n, Left());
  std::string out(reinterpret_cast<const char*>(data_ + at_), n);
  at_ += n;
  return out;
}

void Fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

void FreshInput() {
  static bool poweredOn = false;
  if (!poweredOn) {
    testsupport::FreshMachine();
    poweredOn = true;
  }
  platform::InitDosFiles();
  platform::host::StartHeadless();
  platform::SetEnvironmentProfile(platform::ProfilePlainDos());
  rt::InitConsole();
  rt::InitHeap();
  rt::ResetProgramEnd();
}

const testsupport::TempDir& Scratch() {
  static testsupport::TempDir dir;
  return dir;
}

}  // namespace fuzzsupport
