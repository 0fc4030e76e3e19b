#include "runtime/program_end.h"

#include <dlfcn.h>

#include <cstdio>
#include <new>

#include "platform/dos/dos_env.h"
#include "platform/dos/dos_names.h"
#include "platform/end_line.h"
#include "platform/hardware/presenter.h"
#include "platform/machine.h"
#include "runtime/console.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"

namespace rt {

ExitProcType ExitProc = nullptr;
int16_t ErrorNumber = 0;
uint32_t ErrorAddress = 0;
std::string ErrorFile;

namespace {
int argCount = 0;
char** argValues = nullptr;

void Ended(const ProgramEnd& end) {
  ErrorNumber = end.code;
  ErrorAddress = end.address;
  ErrorFile = end.file;
}

void RunExitChain() {
  while (ExitProc) {
    ExitProcType handler = ExitProc;
    ExitProc = nullptr;
    try {
      handler();
    } catch (const ProgramEnd& end) {
      // A handler that fails ends the program anew; the rest still run.
      Ended(end);
    }
  }
}

}  // namespace

std::string AddressText(uint32_t address) {
  char buf[10];
  std::snprintf(buf, sizeof buf, "%04X:%04X", unsigned(address >> 16), unsigned(address & 0xFFFF));
  return buf;
}

uint32_t CodeAddress(const void* returnAddress) {
  Dl_info info;
  uintptr_t at = reinterpret_cast<uintptr_t>(returnAddress);
  uintptr_t base = 0;
  if (dladdr(returnAddress, &info) && info.dli_fbase) base = reinterpret_cast<uintptr_t>(info.dli_fbase);
  uint32_t rel = uint32_t(at - base);
  // Never "no address": a run-time error always shows where it happened.
  return rel ? rel : 1;
}

void Halt(int code) { throw ProgramEnd{int16_t(code), 0}; }

__attribute__((noinline)) void RunError(int number, std::string_view file) {
  RunErrorOnFile(number, CodeAddress(__builtin_extract_return_addr(__builtin_return_address(0))), file);
}

void RunErrorAt(int number, uint32_t address) { throw ProgramEnd{int16_t(number), address ? address : 1}; }

void RunErrorOnFile(int number, uint32_t address, std::string_view file) {
  throw ProgramEnd{int16_t(number), address ? address : 1, std::string(file)};
}

void SayAfterEnd(std::string line) { platform::SetEndLine(line); }

int RunProgram(int argc, char** argv, void (*body)()) {
  argCount = argc;
  argValues = argv;
  platform::MachineProfile profile;
  std::string message;
  if (!platform::MachineProfileFromHost(profile, message)) {
    platform::CurrentPresenter().Shutdown();
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
  }
  // A test may have built the machine already; the program itself starts
  // on a machine not yet switched on.
  if (!platform::PoweredOnWith(profile)) {
    platform::PowerOn(profile);
    InitHeap();
    TakeOverVectors();
  }
  platform::InitDosEnvironment(argc, argv);
  InitConsole();
  ErrorNumber = 0;
  ErrorAddress = 0;
  ErrorFile.clear();
  platform::SetEndLine({});
  try {
    body();
  } catch (const ProgramEnd& end) { Ended(end); } catch (const std::bad_alloc&) {
    ErrorNumber = 203;  // heap overflow
    ErrorAddress = CodeAddress(reinterpret_cast<const void*>(&RunProgram));
  }
  // What the program wrote reaches its files before anything else runs,
  // as DOS writes it out when it closes them.
  WriteWaitingData();
  RunExitChain();
  if (ErrorAddress != 0) {
    WriteLn();
    Write("Runtime error ");
    Write(long(ErrorNumber));
    Write(" at ");
    Write(AddressText(ErrorAddress));
    WriteLn(".");
  }
  platform::CurrentPresenter().Shutdown();
  std::fflush(stdout);
  std::fflush(stderr);
  platform::WriteEndLine();
  return ErrorNumber & 0xFF;
}

int ParamCount() { return argCount > 0 ? argCount - 1 : 0; }

std::string ParamStr(int index) {
  if (index == 0) return platform::ProgramPathDos();
  if (index < 0 || index >= argCount || !argValues) return {};
  // DOS hands the program CP437; a name without a CP437 form, its alias.
  return platform::HostArgumentToDos(argValues[index]);
}

const bool programEndReset = platform::ResetAtPowerOn("runtime/program_end", ResetProgramEnd);

void ResetProgramEnd() {
  ExitProc = nullptr;
  ErrorNumber = 0;
  ErrorAddress = 0;
  ErrorFile.clear();
  platform::SetEndLine({});
}

}  // namespace rt
