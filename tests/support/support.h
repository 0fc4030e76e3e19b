// What the in-process tests share: a fresh machine and a scratch directory.
// Benchmarks and fuzz runs use the directory and the file helpers too.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/host/headless.h"

namespace testsupport {

// A machine just powered on (the default profile), the headless presenter
// with an empty key script, a fresh console, heap and program end state.
void FreshMachine();

// A directory of its own for one test (or benchmark, or fuzz run) in the
// host's temporary directory, named by the prefix; removed with everything
// in it.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "pivara-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& host() const { return host_; }  // /tmp/pivara-test-XXXXXX
  // As the DOS layer shows it to a program (C:\tmp\pivara-test-XXXXXX),
  // aliases and shortening included where the host's temporary
  // directory needs them.
  const std::string& dos() const { return dos_; }
  std::string hostFile(const std::string& name) const { return host_ + "/" + name; }
  std::string dosFile(const std::string& name) const { return dos() + "\\" + name; }

  // Its files, by their names in it.
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  bool has(const std::string& name) const;
  // A shell script for a child to run (WriteScript); its DOS name.
  std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) const;

 private:
  std::string host_, dos_;
};

// A whole file's bytes; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

// "#!/bin/sh", the body, and the mode (executable unless a test wants a
// script the child run cannot start).
void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755);

}  // namespace testsupport
