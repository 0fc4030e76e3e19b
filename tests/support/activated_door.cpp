/*
 * Runs the socket activator as a child process and gives a test the means to reach and end it.
 * Start picks a port, builds the command line and forks; the other methods work with the pid, port
 * and log path it stored, so it has to come first. Connect and WaitUntilListening poll, since the
 * activator needs a moment before its socket exists.
 */
#include "tests/support/activated_door.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/loopback.h"
#include "tests/support/support.h"
#include "tests/support/telnet_caller.h"

namespace testsupport {

namespace {
constexpr auto Patience = std::chrono::seconds(10);

// Whether the condition came true within the patience, looked at every 20 ms.
template <typename Condition>
bool Within(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + Patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}
}  // namespace

bool ActivatedDoor::Start(const std::vector<std::string>& activatorOptions, const std::string& door,
                          const std::vector<std::string>& doorArgs, const std::string& log) {
  // The temporary listener is destroyed at the end of this statement, which releases the port for
  // the activator to bind.
  port_ = LoopbackListener().port();  // free just now
  log_ = log;
  std::vector<std::string> argv = {SocketActivator};
  argv.insert(argv.end(), activatorOptions.begin(), activatorOptions.end());
  argv.push_back("--listen=127.0.0.1:" + std::to_string(port_));
  argv.push_back(door);
  argv.insert(argv.end(), doorArgs.begin(), doorArgs.end());
  pid_ = fork();
  if (pid_ == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    // execv needs a null pointer after the last argument.
    args.push_back(nullptr);
    execv(SocketActivator, args.data());
    // Reached only when execv failed; _exit keeps the copy from running the test program's exit
    // handlers.
    _exit(127);
  }
  return pid_ > 0;
}

bool ActivatedDoor::Connect(TelnetCaller& caller) const {
  return Within([&] { return caller.Connect(port_); });
}

bool ActivatedDoor::WaitUntilListening() const {
  return Within([&] { return ReadHostFile(log_).find("Listening on") != std::string::npos; });
}

void ActivatedDoor::Stop() {
  // Stop resets pid_ to -1, so the destructor may call it again; kill with -1 would signal every
  // process it may reach.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
