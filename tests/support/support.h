// What the in-process tests share: a fresh machine and a scratch directory.
#pragma once
#include <string>

#include "platform/host/headless.h"

namespace testsupport {

// A machine just powered on (the default profile), the headless presenter
// with an empty key script, a fresh console, heap and program end state.
void FreshMachine();

// A directory of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& host() const { return host_; }     // /tmp/pivara-test-XXXXXX
  std::string dos() const;                              // C:\tmp\pivara-test-XXXXXX
  std::string hostFile(const std::string& name) const { return host_ + "/" + name; }
  std::string dosFile(const std::string& name) const { return dos() + "\\" + name; }

 private:
  std::string host_;
};

std::string ReadHostFile(const std::string& path);
void WriteHostFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
