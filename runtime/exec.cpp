/*
 * Runs a child program through DOS and reports the result in DosError. Exec lays path, command
 * tail and parameter block out in the program's data segment, makes the DOS call and blanks the
 * three areas again. SwapVectors and the two resize functions are separate steps that Exec does
 * not take itself, so the caller puts them around it in mirrored order.
 */
#include "runtime/exec.h"

#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/hardware/interrupts.h"
#include "runtime/heap.h"
#include "runtime/interrupt_vectors.h"

namespace rt {

uint16_t DosError = 0;

namespace {

// What Exec hands DOS, in the data segment: the path with its zero, the
// command tail, the parameter block.
constexpr uint16_t PathBytes = MaxExecPath + 1, TailBytes = MaxExecTail + 2;
struct ExecVariables {
  uint16_t path, tail, block;
};
// The areas are reserved on the first call and reused afterwards, so repeated Exec calls take no
// more of the data segment.
const ExecVariables& Vars() {
  static const ExecVariables v{platform::ReserveDataBytes(PathBytes), platform::ReserveDataBytes(TailBytes),
                               platform::ReserveDataBytes(platform::ExecParameterBlockSize)};
  return v;
}

// clang-format off
void Blank(uint16_t offset, uint16_t size) { platform::FillMemory(platform::Linear(platform::DataAddress(offset)), 0, size); }

// clang-format on
// Paragraphs from the PSP up to a point of the heap.
uint16_t ParagraphsUpTo(platform::FarPtr p) {
  // DOS counts a block's size from its own segment, and ResizeTo names the PSP as that segment, so
  // the distance starts there and not at the heap.
  uint32_t from = platform::Linear(platform::CurrentPsp(), 0);
  return uint16_t(platform::Paragraphs(platform::Linear(p) - from));
}

uint16_t ResizeTo(platform::FarPtr end) {
  return platform::Int21_4A_Resize(platform::CurrentPsp(), ParagraphsUpTo(end)).error;
}

}  // namespace

void SwapVectors() {
  if (!VectorsTakenOver()) return;
  for (int i = 0; i < RuntimeVectorCount; ++i) {
    platform::FarPtr now = platform::Int21_35_GetVector(RuntimeVectors[i]);
    platform::Int21_25_SetVector(RuntimeVectors[i], SavedVector(i));
    // The slot now holds the value just replaced, which is what lets a second call restore it.
    SetSavedVector(i, now);
  }
}

void Exec(std::string_view path, std::string_view commandLine) {
  // A refused call returns before anything is written to the data segment.
  if (path.size() > MaxExecPath || commandLine.size() > MaxExecTail) {
    DosError = ExecTooLong;
    return;
  }
  const ExecVariables& v = Vars();
  platform::FarPtr pathAt = platform::DataAddress(v.path), tailAt = platform::DataAddress(v.tail),
                   block = platform::DataAddress(v.block);
  platform::CopyToMemory(platform::Linear(pathAt), path.data(), path.size());
  *platform::MemoryAt(platform::Linear(pathAt) + uint32_t(path.size())) = 0;
  // The tail " README.TXT" is stored as length byte 11, the 11 characters, then the carriage
  // return at offset 12, which the length leaves out. The longest tail, 126, fills all 128 bytes.
  uint32_t tail = platform::Linear(tailAt);
  *platform::MemoryAt(tail) = uint8_t(commandLine.size());
  platform::CopyToMemory(tail + 1, commandLine.data(), commandLine.size());
  *platform::MemoryAt(tail + 1 + uint32_t(commandLine.size())) = '\r';

  const uint16_t psp = platform::CurrentPsp();
  platform::PokeWord(block.segment, block.offset, 0);  // a copy of the program's environment
  // Three far pointers of four bytes each follow the environment word, at offsets 2, 6 and 10.
  platform::PokeFar(block.segment, uint16_t(block.offset + 2), tailAt);
  platform::PokeFar(block.segment, uint16_t(block.offset + 6), platform::FarPtr{platform::PspFcb1, psp});
  platform::PokeFar(block.segment, uint16_t(block.offset + 10), platform::FarPtr{platform::PspFcb2, psp});
  DosError = platform::Int21_4B00_Exec(pathAt, block).error;

  // Nothing of the child's line stays behind: the program's memory is as
  // before the call.
  Blank(v.path, PathBytes);
  Blank(v.tail, TailBytes);
  Blank(v.block, platform::ExecParameterBlockSize);
}

uint16_t DosExitCode() { return platform::Int21_4D_ReturnCode(); }

uint16_t ShrinkToHeapTop() { return ResizeTo(HeapPtr()); }
// The memory above the heap top is the program's again only when this gives 0.
uint16_t GrowToHeapEnd() { return ResizeTo(HeapEnd()); }

}  // namespace rt
