/*
 * Runs a host program the way DOS runs a child. The path, tail and environment are read from
 * emulated memory and turned into host argument and environment lists; then memory is claimed as
 * DOS would claim it, and RunHost starts the program and waits for its end. The checks on the path
 * come before anything is allocated. Both blocks are given to the child's PSP, so that freeing by
 * owner clears them together. The exit code waits in file-wide state for function 4Dh.
 */
#include "platform/dos/dos_exec.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/dos/command_tail.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/psp.h"
#include "platform/hardware/presenter.h"
#include "platform/profile.h"

extern char** environ;

namespace platform {

namespace {
// Set only when a child was really started; a failed EXEC leaves the last value.
uint16_t returnCode = 0;
Interpreter interpreter = nullptr;

std::string ReadString(FarPtr at, std::size_t max) {
  std::string s;
  for (std::size_t i = 0; i < max; ++i) {
    uint8_t c = PeekByte(at.segment, uint16_t(at.offset + i));
    if (c == 0) break;
    s += char(c);
  }
  return s;
}

// The length byte is capped at 126, and a carriage return inside that length ends the tail sooner:
// length 5 over "ab", return, "cd" gives "ab".
std::string ReadTail(FarPtr at) {
  if (at.IsNull()) return {};
  uint8_t n = std::min<uint8_t>(PeekByte(at.segment, at.offset), 126);
  std::string s;
  for (uint8_t i = 0; i < n; ++i) {
    char c = char(PeekByte(at.segment, uint16_t(at.offset + 1 + i)));
    if (c == '\r') break;
    s += c;
  }
  return s;
}

uint16_t SpawnError(int err) {
  switch (err) {
    case ENOENT: return DosError::FileNotFound;
    case EACCES:
    case EPERM: return DosError::AccessDenied;
    case E2BIG: return DosError::BadEnvironment;
    case ENOMEM: return DosError::NotEnoughMemory;
    default: return DosError::BadFormat;  // ENOEXEC and the like
  }
}

// The host's, installed once and kept across power-on like the presenter.
const ChildWatch* watch = nullptr;

// Runs argv with env, standard handles from fds, and waits for it.
uint16_t RunHost(const std::vector<std::string>& args, const std::vector<std::string>& env, const int fds[3]) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // First out of the way, then into place, so that handles that trade
  // places do not overwrite each other.
  int high[3];
  for (int i = 0; i < 3; ++i) {
    // Takes the lowest free descriptor from 10 up. With fds {1, 0, 2}, a direct dup2 of 1 onto 0
    // would destroy the 0 that the next step copies to 1. The high copies close themselves at
    // exec, while those dup2 makes stay open.
    high[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 10);
    posix_spawn_file_actions_adddup2(&actions, high[i] >= 0 ? high[i] : fds[i], i);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A broken pipe ends the child, whatever this process does with one.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A mask of blocked signals survives exec, so an empty one is set and the child does not inherit
  // this process's.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  if (watch) watch->Starting();
  pid_t pid = -1;
  int err = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  uint16_t result = 0;
  if (err != 0) {
    result = SpawnError(err);
  } else {
    if (watch) watch->Started(int(pid));
    int status = 0;
    for (;;) {
      // WUNTRACED makes waitpid return for a stop as well; without it the branch for stopped
      // children would not be reached.
      if (waitpid(pid, &status, WUNTRACED) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (!WIFSTOPPED(status)) break;
      // A stopped child would be waited for forever: nobody else can
      // continue it while the program stands here.
      if (watch && watch->Stopped) watch->Stopped(int(pid));
      else kill(pid, SIGCONT);
    }
    // A signal gives AH = 1 and AL = 0; an exit with 3 gives 0003h.
    if (WIFSIGNALED(status)) returnCode = 0x0100;
    else returnCode = uint16_t(WEXITSTATUS(status) & 0xFF);
  }
  // Reached after a failed start too, so Starting is matched by Ended either way.
  if (watch) watch->Ended();
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : high)
    if (fd >= 0) close(fd);
  return result;
}
}  // namespace

// The text has 11 characters, so the remainder never picks the closing zero; offset 12 gives 'H'.
uint8_t ChildPatternByte(uint32_t offset) { return uint8_t("CHILD RUNS "[offset % 11]); }

void ResetExec() {
  returnCode = 0;
  interpreter = nullptr;
}

void SetInterpreter(Interpreter arguments) { interpreter = arguments; }

uint16_t Int21_4D_ReturnCode() {
  uint16_t code = returnCode;
  returnCode = 0;
  return code;
}

DosResult Int21_4B00_Exec(FarPtr pathAt, FarPtr block) {
  std::string path = ReadString(pathAt, 128);
  // Offset 0 of the parameter block holds the environment segment, offset 2 the far address of the
  // tail; the FCB addresses behind it are not read.
  std::string tail = ReadTail(PeekFar(block.segment, uint16_t(block.offset + 2)));
  DosPath p = ResolveDosName(path);
  if (p.error) return DosFail(p.error);
  if (!p.exists) return DosFail(DosError::FileNotFound);
  if (p.isDir) return DosFail(DosError::AccessDenied);
  std::vector<std::string> args;
  if (p.drive == DriveZ) {
    if (!interpreter) return DosFail(DosError::FileNotFound);
    args = interpreter(tail);
  } else {
    if (access(p.host.c_str(), X_OK) != 0) return DosFail(DosError::AccessDenied);
    args.push_back(p.host);
    for (const auto& a : SplitCommandTail(tail)) args.push_back(Cp437ToUtf8(a));
  }

  // DOS's part: a copy of the environment, then the largest free block.
  uint16_t parent = CurrentPsp();
  uint16_t envFrom = PeekWord(block.segment, block.offset);
  // If the parent has none either, envFrom stays 0: the child gets no strings and a single
  // paragraph.
  if (envFrom == 0) envFrom = PeekWord(parent, PspEnvironment);
  std::vector<std::string> env;
  for (const auto& e : EnvironmentStrings(envFrom)) env.push_back(HostFormOfEnvironmentString(e));
  uint16_t envParagraphs = envFrom ? ReadMcb(uint16_t(envFrom - 1)).size : 1;
  DosResult envCopy = Int21_48_Allocate(envParagraphs);
  if (!envCopy.ok())
    return DosFail(envCopy.error == DosError::ChainDamaged ? envCopy.error : DosError::NotEnoughMemory);
  uint16_t childEnv = uint16_t(envCopy.value);
  if (envFrom) MoveMemory(Linear(childEnv, 0), Linear(envFrom, 0), uint32_t(envParagraphs) * 16);
  // Measured after the environment copy, which has already taken its share. One KB is 64
  // paragraphs, so a minimum of 128 KB asks for 8192.
  uint16_t largest = LargestFreeBlock();
  uint32_t minimum = uint32_t(CurrentMachineProfile().execMinKb) * 64;
  DosResult mem =
      largest >= minimum && largest > PspParagraphs ? Int21_48_Allocate(largest) : DosFail(DosError::NotEnoughMemory);
  if (!mem.ok()) {
    // The child does not own this block yet, so freeing by owner would not reach it.
    Int21_49_Free(childEnv);
    return DosFail(mem.error == DosError::ChainDamaged ? mem.error : DosError::NotEnoughMemory);
  }
  uint16_t child = uint16_t(mem.value);
  SetBlockOwner(child, child);
  SetBlockOwner(childEnv, child);
  BuildPsp(child, parent, childEnv, uint16_t(child + largest), tail);
  uint8_t* body = MemoryAt(child, 0x100);
  for (uint32_t i = 0; i < uint32_t(largest - PspParagraphs) * 16; ++i) body[i] = ChildPatternByte(i);

  int fds[3];
  int nullFd = -1;
  for (uint16_t h = 0; h < 3; ++h) {
    fds[h] = HostDescriptor(h);
    if (fds[h] < 0) {
      // Handles without a host descriptor share one on /dev/null, opened at the first need.
      if (nullFd < 0) nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
      fds[h] = nullFd;
    }
  }
  // From here success and failure take the same way: presenter, current PSP and memory are put
  // back before the error is returned.
  SetCurrentPsp(child);
  CurrentPresenter().Suspend();
  uint16_t error = RunHost(args, env, fds);
  CurrentPresenter().Resume();
  SetCurrentPsp(parent);
  FreeBlocksOf(child);
  if (nullFd >= 0) close(nullFd);
  return error ? DosFail(error) : DosOk();
}

void SetChildWatch(const ChildWatch* w) { watch = w; }

void HoldProgramEnd() {
  if (watch) watch->Hold();
}

void ReleaseProgramEnd() {
  if (watch) watch->Release();
}

}  // namespace platform
