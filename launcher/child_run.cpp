#include "launcher/child_run.h"

#include "launcher/resident_area.h"
#include "launcher/resident_part.h"
#include "launcher/run_command.h"
#include "launcher/swap_media.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/fcb.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/hardware/interrupts.h"
#include "runtime/exec.h"
#include "runtime/files.h"

namespace launcher {

using platform::DosResult;
using platform::FarPtr;
using platform::Linear;
using platform::PeekWord;
using platform::PokeByte;
using platform::PokeFar;
using platform::PokeWord;

namespace {
// The child run's variable in the data segment: the save area of the
// PSP's 005Ch-057Fh.
struct Variables {
  uint16_t save;
};
const Variables& Vars() {
  static const Variables v{platform::ReserveDataBytes(RaSavedBytes)};
  return v;
}

// Length byte, text, carriage return.
void PutTail(uint32_t at, const std::string& text) {
  *platform::MemoryAt(at) = uint8_t(text.size());
  platform::CopyToMemory(at + 1, text.data(), text.size());
  *platform::MemoryAt(at + 1 + uint32_t(text.size())) = '\r';
}

void PutPath(uint32_t at, const std::string& path) {
  platform::CopyToMemory(at, path.data(), path.size());
  *platform::MemoryAt(at + uint32_t(path.size())) = 0;
}

// Stands for the launcher's code behind the jump into the resident part:
// the far address the resident part returns to.
void LauncherReturnPoint(platform::Registers&) {}

// ---- the child's standard handles -----------------------------------------

// Opens or creates the file of one redirection: input read-only; output
// and error created, or with the ">" marker opened for appending (created
// when it cannot be opened). The handle, or the DOS error.
DosResult OpenRedirection(uint16_t handle, std::string name) {
  if (handle == 0) return platform::Int21_3D_Open(name, platform::OpenRead);
  if (name[0] == '>') {
    name.erase(0, 1);
    DosResult opened = platform::Int21_3D_Open(name, platform::OpenReadWrite);
    if (opened.ok()) {
      DosResult end = platform::Int21_42_Seek(uint16_t(opened.value), platform::SeekEnd, 0);
      if (end.ok()) return opened;
      platform::Int21_3E_Close(uint16_t(opened.value));
      return platform::DosFail(end.error);
    }
  }
  return platform::Int21_3C_Create(name, 0);
}

// Redirects one standard handle onto the named file, its copy kept in the
// resident area. 0, or the DOS error.
uint16_t Redirect(uint16_t psp, uint16_t handle, const std::string& name) {
  DosResult file = OpenRedirection(handle, name);
  if (!file.ok()) return file.error;
  uint16_t f = uint16_t(file.value);
  DosResult copy = platform::Int21_45_Dup(handle);
  if (!copy.ok()) {
    platform::Int21_3E_Close(f);
    return copy.error;
  }
  PokeWord(psp, uint16_t(RaCopies + 2 * handle), uint16_t(copy.value));
  DosResult forced = platform::Int21_46_ForceDup(f, handle);
  platform::Int21_3E_Close(f);
  return forced.ok() ? 0 : forced.error;
}

// Every standard handle redirected so far back onto its copy.
void UndoRedirections(uint16_t psp) {
  for (uint16_t h = 0; h < 3; ++h) {
    uint16_t copy = PeekWord(psp, uint16_t(RaCopies + 2 * h));
    if (copy == NotRedirected) continue;
    platform::Int21_46_ForceDup(copy, h);
    platform::Int21_3E_Close(copy);
    PokeWord(psp, uint16_t(RaCopies + 2 * h), NotRedirected);
  }
}

void RestoreHandleTable(uint16_t psp) {
  platform::MoveMemory(Linear(psp, RaHandleTable), Linear(psp, RaSavedHandles), platform::PspHandleTableSize);
  platform::MoveMemory(Linear(psp, RaHandleCount), Linear(psp, RaSavedCount), 6);
}

void RestoreSavedBytes(uint16_t psp) {
  platform::MoveMemory(Linear(psp, RaSavedFrom), Linear(platform::DataAddress(Vars().save)), RaSavedBytes);
}

// Only the five standard handles for the child, from whichever table is
// in force; the program's own table kept in the resident area.
void ReduceHandleTable(uint16_t psp) {
  platform::DosVersion v = platform::Int21_30_Version();
  bool tableAddressCounts = v.major > 3 || (v.major == 3 && v.minor >= 33);
  platform::MoveMemory(Linear(psp, RaSavedHandles), Linear(psp, RaHandleTable), platform::PspHandleTableSize);
  platform::MoveMemory(Linear(psp, RaSavedCount), Linear(psp, RaHandleCount), 6);
  PokeWord(psp, RaHandleCount, platform::PspHandleTableSize);
  FarPtr own{RaHandleTable, psp};
  FarPtr inForce = platform::PeekFar(psp, platform::PspHandlePointer);
  if (tableAddressCounts && !(inForce == own)) {
    platform::MoveMemory(Linear(own), Linear(inForce), 5);
    PokeFar(psp, platform::PspHandlePointer, own);
  }
  platform::FillMemory(Linear(psp, uint16_t(RaHandleTable + 5)), platform::UnusedHandle,
                       platform::PspHandleTableSize - 5);
}

// FCB 1 and 2 from the parameters, the tails, the parameter block, the path.
void PrepareExec(uint16_t psp, const std::string& Program, const std::string& Parameters) {
  PokeWord(psp, RaExecBlock, 0);
  PokeFar(psp, uint16_t(RaExecBlock + 2), FarPtr{RaTail, psp});
  PokeFar(psp, uint16_t(RaExecBlock + 6), FarPtr{RaFcb1, psp});
  PokeFar(psp, uint16_t(RaExecBlock + 10), FarPtr{RaFcb2, psp});
  PokeByte(psp, RaOwnTail, 0);
  PokeByte(psp, uint16_t(RaOwnTail + 1), '\r');
  platform::FillMemory(Linear(psp, RaFcb1), 0, 32);
  std::size_t at = 0;
  platform::Int21_2901_ParseFileName(Parameters, at, platform::MemoryAt(psp, RaFcb1));
  platform::Int21_2901_ParseFileName(Parameters, at, platform::MemoryAt(psp, RaFcb2));
  PutTail(Linear(psp, RaTail), Parameters);
  PutPath(Linear(psp, RaPath), Program);
}

// Runs the child with the medium PrepareSwap prepared: the memory written
// out, the resident area built, the handles redirected, the jump into the
// resident part, and the way back.
uint16_t Spawn(const std::string& Program, const std::string& Parameters, const Redirections& names) {
  const uint16_t psp = platform::CurrentPsp();
  platform::MoveMemory(Linear(platform::DataAddress(Vars().save)), Linear(psp, RaSavedFrom), RaSavedBytes);
  uint16_t swapped = SwapOut();
  if (swapped) return swapped;

  InstallResidentCode(psp, int8_t(SwapControlBlock()[ScbSwapMethod]));
  CopyToResidentArea();
  PokeWord(psp, RaRebuildAddress, RaCommonCode);
  PokeWord(psp, RaExecAx, 0);
  PokeWord(psp, RaExecFlags, 0);

  ReduceHandleTable(psp);
  for (uint16_t h = 0; h < 3; ++h) PokeWord(psp, uint16_t(RaCopies + 2 * h), NotRedirected);
  const FarPtr named[3] = {names.InName, names.OutName, names.ErrName};
  for (uint16_t h = 0; h < 3; ++h) {
    if (named[h].IsNull()) continue;
    std::string name = RedirectionName(named[h]);
    if (name.empty() || name == ">") continue;
    uint16_t error = Redirect(psp, h, name);
    if (error) {
      UndoRedirections(psp);
      RestoreHandleTable(psp);
      RestoreSavedBytes(psp);
      ReleaseMedium();
      return uint16_t(0x0600 + (error & 0xFF));
    }
  }
  // The copies sit in entries 5 to 10: set aside, so that the child does
  // not inherit them either.
  platform::MoveMemory(Linear(psp, RaSetAside), Linear(psp, uint16_t(RaHandleTable + 5)), 6);
  platform::FillMemory(Linear(psp, uint16_t(RaHandleTable + 5)), platform::UnusedHandle, 6);

  PrepareExec(psp, Program, Parameters);

  // The launcher's stack pointer, then the resident stack with the far
  // address to return to on it.
  const platform::ProgramBlock& block = platform::Program();
  PokeFar(psp, RaLauncherStack, FarPtr{uint16_t(platform::StackParagraphs * 16), block.stackSegment});
  FarPtr divide = platform::Int21_35_GetVector(0x00);
  PokeFar(psp, RaDivideVector, divide);
  platform::Int21_25_SetVector(0x00, FarPtr{RaInterruptReturn, psp});
  uint16_t sp = RaStackTop - 4;
  PokeFar(psp, sp, platform::PlaceCode(LauncherReturnPoint, 16));
  PokeWord(psp, RaResidentSp, sp);

  platform::Registers regs;
  regs.ds = regs.es = psp;
  platform::CallFar(FarPtr{RaEntry, psp}, regs);

  // Back in the launcher, with the program's memory in place again.
  uint16_t execFailed = PeekWord(psp, RaExecFlags) & 1, execAx = PeekWord(psp, RaExecAx);
  RestoreHandleTable(psp);
  platform::Int21_25_SetVector(0x00, platform::PeekFar(psp, RaDivideVector));
  RestoreSavedBytes(psp);
  if (execFailed) return uint16_t(0x0300 + (execAx & 0xFF));
  return platform::Int21_4D_ReturnCode();
}
}  // namespace

void ChildRunVariables(uint16_t& offset, uint16_t& size) {
  const Variables& v = Vars();
  offset = v.save;
  size = RaSavedBytes;
}

uint16_t SwapAndRun(const std::string& Program, const std::string& Parameters, uint16_t SwapFlags,
                    const Redirections& names) {
  // DOS could not take a longer path or tail; a shortened one would run
  // something else than was asked.
  if (Program.size() > MaxChildPath || Parameters.size() > MaxChildTail) return CommandLineTooLong;
  rt::WriteAllWaiting();
  std::string swapFile;
  ChooseSwapFile(SwapFlags, swapFile);
  SwapFlags |= KeepEnvironment;
  // An ending signal from here on waits until the program is whole again
  // and its swap file gone.
  platform::HoldProgramEnd();
  int8_t method = PrepareSwap(SwapFlags, swapFile);
  uint16_t result = uint16_t(0x0100 - method);
  if (method >= 0) {
    rt::SwapVectors();
    result = Spawn(Program, Parameters, names);
    rt::SwapVectors();
  }
  platform::ReleaseProgramEnd();
  return result;
}

uint16_t RunWithoutSwapping(const std::string& Program, const std::string& Parameters) {
  rt::WriteAllWaiting();
  rt::SwapVectors();
  rt::Exec(Program, Parameters);
  rt::SwapVectors();
  return rt::DosError == rt::ExecTooLong ? CommandLineTooLong : rt::DosError;
}

}  // namespace launcher
