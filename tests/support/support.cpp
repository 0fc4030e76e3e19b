#include "tests/support/support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/bios/keyboard.h"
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

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pivara-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  host_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(host_, ec);
}

std::string TempDir::dos() const {
  std::string out = "C:";
  for (char c : host_) out += c == '/' ? '\\' : c;
  return out;
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace testsupport
