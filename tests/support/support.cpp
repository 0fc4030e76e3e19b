/*
 * Brings the emulated machine and the runtime to a known start, and handles scratch files for
 * tests. A TempDir keeps one directory under two names, host and DOS; its file methods work on the
 * host name, while script returns the DOS name for a program to use.
 */
#include "tests/support/support.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/bios/keyboard.h"
#include "platform/dos/dos_names.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"
#include "runtime/program_end.h"

namespace testsupport {

void FreshMachine() {
  platform::PowerOn();
  platform::host::StartHeadless();
  rt::InitConsole();
  rt::InitHeap();
  rt::TakeOverVectors();
  rt::ResetProgramEnd();
}

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp writes the unique name over the X's in place, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  host_ = pattern;
  dos_ = platform::HostPathToDos(host_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing, which in a destructor would
  // end the program.
  std::filesystem::remove_all(host_, ec);
}

std::string TempDir::read(const std::string& name) const { return ReadHostFile(hostFile(name)); }

void TempDir::write(const std::string& name, const std::string& bytes) const { WriteHostFile(hostFile(name), bytes); }

bool TempDir::has(const std::string& name) const { return std::filesystem::exists(hostFile(name)); }

std::string TempDir::script(const std::string& name, const std::string& body, mode_t mode) const {
  WriteScript(hostFile(name), body, mode);
  return dosFile(name);
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  // Binary mode and truncation leave exactly the given bytes in the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

void WriteScript(const std::string& path, const std::string& body, mode_t mode) {
  WriteHostFile(path, "#!/bin/sh\n" + body);
  // chmod sets the mode as given, whereas the mode of a newly created file is cut by the umask.
  chmod(path.c_str(), mode);
}

}  // namespace testsupport
