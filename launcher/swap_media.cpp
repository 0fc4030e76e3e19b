#include "launcher/swap_media.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "launcher/path_analysis.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_env.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_memory.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_vectors.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/file_identity.h"
#include "platform/dos/program_block.h"
#include "platform/dos/psp.h"
#include "platform/drivers/ems.h"
#include "platform/drivers/xms.h"
#include "platform/hardware/interrupts.h"
#include "platform/machine.h"
#include "platform/profile.h"

namespace launcher {

using platform::FarPtr;
using platform::Mcb;
using platform::PeekWord;
using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {
// Tells Release that SwapOut has closed the file already, so that only the deletion is left to do.
constexpr uint16_t FileHandleClosed = 0xFFFF;
// Pieces keep the byte count of one DOS call within 16 bits. 5000 paragraphs go as 2048, 2048 and
// 904; because splitting starts only at 2304, the last piece of a split is never under 256
// paragraphs.
constexpr uint32_t FilePiece = 2048, FileWholeBelow = 2304;  // paragraphs

// The launcher's variables in the data segment.
struct Variables {
  uint16_t scb, current, next, move;
};
const Variables& Vars() {
  static const Variables v{platform::ReserveDataBytes(ScbSize), platform::ReserveDataBytes(BdSize),
                           platform::ReserveDataBytes(BdSize),
                           platform::ReserveDataBytes(platform::XmsMoveStructureSize)};
  return v;
}
uint8_t* Data(uint16_t at) { return platform::DataBytes(at); }

// What the launcher keeps of a swap outside the program's memory, for the
// way back in: which host file the swap file is and its name, so that one
// put in its place by someone else is neither read nor deleted and ours is
// deleted whatever became of the resident area's copy of the name; and a
// checksum of every piece of the swap data in the order written, so that
// damaged data is never run.
struct Kept {
  platform::FileIdentity file;
  std::string fileName;
  std::vector<uint32_t> checksums;
};
Kept kept;
const bool keptReset = platform::ResetAtPowerOn("launcher/swap_media", [] { kept = Kept{}; });

// The program's blocks lie in the arena: a piece that would run past the
// end of memory comes from damaged swap data.
bool InArena(uint32_t linear, uint32_t paragraphs) {
  return linear <= platform::ArenaSize && uint64_t(paragraphs) * 16 <= platform::ArenaSize - linear;
}

// CRC-32 of paragraphs of memory; a range outside the arena has none.
bool Checksum(uint32_t linear, uint32_t paragraphs, uint32_t& sum) {
  if (!InArena(linear, paragraphs)) return false;
  sum = uint32_t(crc32(0, platform::MemoryAt(linear), paragraphs * 16));
  return true;
}

// Whether an open handle is the swap file the launcher made.
bool IsSwapFile(uint16_t handle) {
  return !kept.file.known || platform::SameFile(platform::IdentityOfHandle(handle), kept.file);
}

// Deletes the swap file by its name, unless the name now leads elsewhere.
// It is the program's own: whatever mode its owner gave it meanwhile
// (read-only, or no rights at all, so that it cannot even be opened), it
// does not stay in TEMP. Its attributes go first, as DOS deletes no
// read-only file.
void DeleteSwapFile(std::string name) {
  if (kept.file.known) {
    name = kept.fileName;
    platform::DosPath p = platform::ResolveDosName(name);
    if (p.error || !platform::SameFile(platform::IdentityOfHostName(p.host), kept.file)) return;
  } else {
    platform::DosResult opened = platform::Int21_3D_Open(name, platform::OpenRead);
    if (!opened.ok()) return;
    platform::Int21_3E_Close(uint16_t(opened.value));
  }
  platform::Int21_4301_SetAttributes(name, 0);
  platform::Int21_41_Delete(name);
}

// Stands for the code that the child run copies into the resident area.
void ResidentCode(platform::Registers&) {}

uint16_t Psp() { return platform::CurrentPsp(); }

// Where the medium stands while the swap data is written or read.
struct Position {
  int32_t page = -1;  // EMS: the logical page mapped, -1 before the first
  uint16_t paragraph = 1024;
  uint32_t offset = 0;  // XMS
};

// ---- the media, each written and read through one control block ------

// A block of the control block's fields (the data segment's copy for
// writing, the resident copy for reading).
struct Control {
  // The getters read through this pointer at the time of the call, so a handle changed in the
  // control block is seen at once.
  uint8_t* scb;
  uint16_t Handle() const { return ReadLE16(scb + ScbSwapHandle); }
  uint16_t Frame() const { return ReadLE16(scb + ScbFrameSegment); }
  FarPtr XmsEntry() const { return FarPtr{ReadLE16(scb + ScbXmsEntry), ReadLE16(scb + ScbXmsEntry + 2)}; }
  std::string FileName() const {
    const char* n = reinterpret_cast<const char*>(scb + ScbSwapFileName);
    return std::string(n, strnlen(n, ScbSwapFileNameSize));
  }
};

bool EmsTransfer(const Control& c, Position& pos, uint32_t linear, uint32_t paragraphs, bool writing) {
  while (paragraphs > 0) {
    if (pos.paragraph == 1024) {
      if (platform::Int67_44_MapPage(0, uint16_t(pos.page + 1), c.Handle()) != 0) return false;
      ++pos.page;
      pos.paragraph = 0;
    }
    uint32_t n = std::min<uint32_t>(paragraphs, 1024u - pos.paragraph);
    uint32_t frame = platform::Linear(c.Frame(), uint16_t(pos.paragraph * 16));
    if (writing) platform::MoveMemory(frame, linear, n * 16);
    else platform::MoveMemory(linear, frame, n * 16);
    pos.paragraph = uint16_t(pos.paragraph + n);
    linear += n * 16;
    paragraphs -= n;
  }
  return true;
}

bool XmsTransfer(const Control& c, Position& pos, uint32_t linear, uint32_t paragraphs, bool writing, FarPtr move) {
  uint8_t* m = platform::MemoryAt(move);
  uint32_t bytes = paragraphs * 16;
  // Handle 0 in the move structure means conventional memory, whose address is then given as
  // segment and offset instead of a linear offset: 12345h becomes 1234h:0005h.
  uint32_t real = uint32_t(linear >> 4) << 16 | (linear & 15);
  WriteLE32(m, bytes);
  WriteLE16(m + 4, writing ? 0 : c.Handle());
  WriteLE32(m + 6, writing ? real : pos.offset);
  WriteLE16(m + 10, writing ? c.Handle() : 0);
  WriteLE32(m + 12, writing ? pos.offset : real);
  platform::Registers r;
  r.ax = 0x0B00;
  r.ds = move.segment;
  r.si = move.offset;
  if (!platform::CallFar(c.XmsEntry(), r) || r.ax == 0) return false;
  // Advanced only after a successful move; the next block follows directly behind this one.
  pos.offset += bytes;
  return true;
}

bool FileTransfer(uint16_t handle, uint32_t linear, uint32_t paragraphs, bool writing) {
  while (paragraphs > 0) {
    uint32_t n = paragraphs >= FileWholeBelow ? FilePiece : paragraphs;
    uint16_t bytes = uint16_t(n * 16 == 0x10000 ? 0xFFFF : n * 16);
    // The program's blocks lie in conventional memory: a piece that would
    // run past the end of memory comes from damaged swap data.
    if ((linear & (platform::ArenaSize - 1)) + bytes > platform::ArenaSize) return false;
    platform::DosResult r = writing ? platform::Int21_40_Write(handle, platform::MemoryAt(linear), bytes)
                                    : platform::Int21_3F_Read(handle, platform::MemoryAt(linear), bytes);
    // A full disk shows as a short count without a DOS error, so the count has to be compared as
    // well.
    if (!r.ok() || r.value != bytes) return false;
    linear += n * 16;
    paragraphs -= n;
  }
  return true;
}

void Release(const Control& c, int8_t method) {
  switch (method) {
    case SwapEms: platform::Int67_45_Release(c.Handle()); break;
    case SwapXms: {
      platform::Registers r;
      r.ax = 0x0A00;
      r.dx = c.Handle();
      platform::CallFar(c.XmsEntry(), r);
      break;
    }
    case SwapFile:
      if (c.Handle() != FileHandleClosed) platform::Int21_3E_Close(c.Handle());
      DeleteSwapFile(c.FileName());
      break;
    default: break;
  }
}

// ---- preparing each medium -----------------------------------------------

bool PrepareEms(uint8_t* scb, uint32_t d) {
  FarPtr vector = platform::Int21_35_GetVector(0x67);
  // The driver's name stands at offset 0Ah of the segment that vector 67h points to. It is checked
  // before the first INT 67h, which without a driver could lead anywhere.
  if (std::memcmp(platform::MemoryAt(vector.segment, 0x0A), "EMMXXXX0", 8) != 0) return false;
  if (platform::Int67_40_Status() != 0) return false;
  uint8_t version = 0;
  if (platform::Int67_46_Version(version) != 0 || version < 0x30) return false;
  uint16_t frame = 0, handle = 0;
  if (platform::Int67_41_PageFrame(frame) != 0) return false;
  // Rounded up to whole pages: 1500 paragraphs need 2. The allocation comes last, so an earlier
  // failure leaves no handle to give back.
  if (platform::Int67_43_Allocate(uint16_t((d + 1023) / 1024), handle) != 0) return false;
  WriteLE16(scb + ScbFrameSegment, frame);
  WriteLE16(scb + ScbSwapHandle, handle);
  return true;
}

bool PrepareXms(uint8_t* scb, uint32_t d) {
  if (platform::Int2F_4300() != 0x80) return false;
  FarPtr entry = platform::Int2F_4310();
  platform::Registers r;
  r.ax = 0x0900;
  // XMS is allocated in kilobytes of 64 paragraphs, rounded up: 1500 paragraphs need 24.
  r.dx = uint16_t((d + 63) / 64);
  if (!platform::CallFar(entry, r) || r.ax == 0) return false;
  WriteLE16(scb + ScbXmsEntry, entry.offset);
  WriteLE16(scb + ScbXmsEntry + 2, entry.segment);
  WriteLE16(scb + ScbSwapHandle, r.dx);
  return true;
}

// The next name of the DOS 2 swap file's stepping order ($$AAAAAA.AAB ...
// $$AAAAAA.AAZ, $$AAAAAA.ABZ, ...): the last letter below Z goes up by
// one. False once every letter is Z.
bool NextSwapFileName(std::string& name) {
  std::size_t letters = name.rfind("$$");
  if (letters == std::string::npos) return false;
  for (std::size_t p = name.size(); p-- > letters + 2;) {
    if (name[p] == '.') continue;
    if (uint8_t(name[p]) < 'Z') {
      ++name[p];
      return true;
    }
  }
  return false;
}

bool PrepareFile(uint8_t* scb, uint32_t d, uint16_t flags, const std::string& swapFileName) {
  uint16_t attributes = (flags & HiddenSwapFile) ? platform::AttrHidden : 0;
  std::string name = swapFileName;
  // Made afresh and for this program alone on every DOS version: a name
  // that someone else took (or planted a link at) since the look at it is
  // passed over, never opened.
  platform::DosResult created = (flags & CreateUnique) ? platform::Int21_5A_CreateUnique(name, attributes)
                                                       : platform::CreateNewPrivate(name, attributes);
  while (!(flags & CreateUnique) && created.error == platform::DosError::FileExists && NextSwapFileName(name))
    created = platform::CreateNewPrivate(name, attributes);
  if (!created.ok()) return false;
  uint16_t handle = uint16_t(created.value);
  kept.file = platform::IdentityOfHandle(handle);
  kept.fileName = name;
  std::memset(scb + ScbSwapFileName, 0, ScbSwapFileNameSize);
  std::memcpy(scb + ScbSwapFileName, name.data(), std::min<std::size_t>(name.size(), ScbSwapFileNameSize - 1));
  WriteLE16(scb + ScbSwapHandle, handle);
  bool remote = false;
  if (flags & NoPreallocOnNetwork) {
    platform::DosResult r = platform::Int21_440A_IsHandleRemote(handle);
    remote = r.ok() && (r.value & 0x8000);
  }
  if (!remote) {
    uint32_t last = d * 16 - 1;
    uint8_t byte = 0;
    platform::DosResult at = platform::Int21_42_Seek(handle, platform::SeekStart, int32_t(last));
    bool ok = at.ok() && at.value == last;
    ok = ok && platform::Int21_40_Write(handle, &byte, 1).value == 1;
    ok = ok && platform::Int21_42_Seek(handle, platform::SeekStart, 0).ok();
    if (!ok) {
      platform::Int21_3E_Close(handle);
      platform::Int21_41_Delete(name);
      kept = Kept{};
      return false;
    }
  }
  return true;
}

void SetMethod(uint8_t* scb, int8_t method) { scb[ScbSwapMethod] = uint8_t(method); }
int8_t MethodOf(const uint8_t* scb) { return int8_t(scb[ScbSwapMethod]); }

// PrepareSwap counts with this test and SwapOut searches with it; if they differed, the count of
// following blocks would not match the blocks found.
bool IsFurther(uint16_t mcb, const Mcb& m, uint16_t own, uint16_t excluded, uint16_t psp) {
  return mcb != own && mcb != excluded && m.owner == psp;
}
}  // namespace

uint8_t* SwapControlBlock() { return Data(Vars().scb); }

void LauncherVariables(uint16_t& offset, uint16_t& size) {
  const Variables& v = Vars();
  offset = v.scb;
  size = uint16_t(v.move + platform::XmsMoveStructureSize - v.scb);
}

bool FindTempDir(std::string& Dir) {
  std::string candidates[6];
  int n = 0;
  // Tried in this order, ahead of the current directory and the root; an unset variable gives an
  // empty candidate, which is skipped.
  for (const char* var : {"TMP", "TEMP", "TEMP4DOS", "TMPARC"}) candidates[n++] = platform::GetEnv(var).substr(0, 81);
  candidates[n++] = ".\\";
  candidates[n++] = "\\";
  for (std::string& c : candidates) {
    if (c.empty()) continue;
    std::string drive, dir, file, ext;
    // The candidate is input and output at once: on success it becomes an absolute path ending in
    // a backslash, so ChooseSwapFile can append a file name directly.
    int16_t r = AnalysePath(c, 0, drive, dir, file, ext, c);
    if (r > 0 && (r & AttrDirectoryFlag) && !(r & AttrReadOnlyFlag)) {
      Dir = c;
      return true;
    }
  }
  return false;
}

void ChooseSwapFile(uint16_t& SwapFlags, std::string& SwapFileName) {
  if (!(SwapFlags & SwapToFile)) return;
  std::string dir;
  if (!FindTempDir(dir)) {
    SwapFlags &= uint16_t(~SwapToFile);
    return;
  }
  if (platform::Int21_30_Version().major >= 3) {
    SwapFlags |= CreateUnique;
    SwapFileName = dir;
    return;
  }
  std::string name = (dir + "$$AAAAAA.AAA").substr(0, 81);
  while (IsExistingFile(name) && NextSwapFileName(name)) {}
  SwapFileName = name;
}

int8_t PrepareSwap(uint16_t SwapFlags, const std::string& SwapFileName) {
  uint8_t* scb = SwapControlBlock();
  std::memset(scb, 0, ScbSize);
  kept = Kept{};
  uint16_t psp = Psp();
  uint16_t own = uint16_t(psp - 1);
  uint16_t environment = uint16_t(PeekWord(psp, platform::PspEnvironment) - 1);
  uint16_t excluded = (SwapFlags & KeepEnvironment) ? environment : 0;
  WriteLE16(scb + ScbOwnMcb, own);
  WriteLE16(scb + ScbFirstMcb, own);
  WriteLE16(scb + ScbEnvironmentMcb, environment);
  WriteLE16(scb + ScbExcludedMcb, excluded);

  FarPtr code = platform::PlaceCode(ResidentCode, 438);
  if (uint32_t(code.segment) + code.offset / 16 <= uint32_t(psp) + ResidentParagraphs) {
    SetMethod(scb, ResidentCodeTooLow);
    return ResidentCodeTooLow;
  }

  FarPtr list = platform::Int21_52_ListOfLists();
  uint16_t start = PeekWord(list.segment, uint16_t(list.offset - 2));
  if (start == 0 || platform::ReadMcb(start).type != platform::McbMiddle) start = own;

  uint32_t d = uint32_t(platform::ReadMcb(own).size) - ResidentParagraphs;
  uint16_t count = 0, first = 0;
  uint16_t mcb = start;
  for (int guard = 0; guard < 0x10000; ++guard) {
    Mcb m = platform::ReadMcb(mcb);
    bool further = IsFurther(mcb, m, own, excluded, psp);
    if (further) {
      ++count;
      d += uint32_t(m.size) + 2;
    }
    if (!first && (further || mcb == own)) first = mcb;
    if (m.type != platform::McbMiddle) break;
    mcb = platform::NextMcb(mcb, m);
  }
  WriteLE16(scb + ScbFirstMcb, first ? first : own);
  WriteLE16(scb + ScbFurtherBlocks, count);

  const uint16_t order[3] = {uint16_t((SwapFlags & XmsFirst) ? SwapToXms : SwapToEms),
                             uint16_t((SwapFlags & XmsFirst) ? SwapToEms : SwapToXms), SwapToFile};
  for (uint16_t medium : order) {
    if (!(SwapFlags & medium)) continue;
    if (medium == SwapToEms && PrepareEms(scb, d)) {
      SetMethod(scb, SwapEms);
      return SwapEms;
    }
    if (medium == SwapToXms && PrepareXms(scb, d)) {
      SetMethod(scb, SwapXms);
      return SwapXms;
    }
    if (medium == SwapToFile && PrepareFile(scb, d, SwapFlags, SwapFileName)) {
      SetMethod(scb, SwapFile);
      return SwapFile;
    }
  }
  SetMethod(scb, NoMedium);
  return NoMedium;
}

// Describes the own block from behind the resident paragraphs on. SwapOut and CopyToResidentArea
// both build it here, so writing and reading begin with the same range.
void OwnBlockDescriptor(uint8_t* descriptor) {
  const uint8_t* scb = SwapControlBlock();
  uint16_t own = ReadLE16(scb + ScbOwnMcb);
  uint16_t size = platform::ReadMcb(own).size;
  std::memset(descriptor, 0, BdSize);
  WriteLE16(descriptor + BdMcb, own);
  WriteLE16(descriptor + BdSize_, size);
  WriteLE16(descriptor + BdOffset, OwnBlockDataOffset);
  WriteLE16(descriptor + BdParagraphs, uint16_t(size - ResidentParagraphs));
  WriteLE16(descriptor + BdFollowing, ReadLE16(scb + ScbFurtherBlocks));
}

void ReleaseMedium() { Release(Control{SwapControlBlock()}, MethodOf(SwapControlBlock())); }

uint16_t SwapOut() {
  const Variables& v = Vars();
  uint8_t* scb = SwapControlBlock();
  Control c{scb};
  int8_t method = MethodOf(scb);
  uint16_t psp = Psp();
  uint16_t own = ReadLE16(scb + ScbOwnMcb), excluded = ReadLE16(scb + ScbExcludedMcb);
  uint8_t* current = Data(v.current);
  uint8_t* next = Data(v.next);
  OwnBlockDescriptor(current);
  uint16_t search = ReadLE16(scb + ScbFirstMcb);
  Position pos;
  kept.checksums.clear();
  auto transfer = [&](uint32_t linear, uint32_t paragraphs) {
    switch (method) {
      case SwapEms: return EmsTransfer(c, pos, linear, paragraphs, true);
      case SwapXms: return XmsTransfer(c, pos, linear, paragraphs, true, platform::DataAddress(v.move));
      case SwapFile: return FileTransfer(c.Handle(), linear, paragraphs, true);
      default: return false;
    }
  };
  // The checksum of what went out, taken behind the transfer: the XMS move
  // structure lies in the data it moves.
  auto write = [&](uint32_t linear, uint32_t paragraphs) {
    uint32_t sum = 0;
    if (!transfer(linear, paragraphs) || !Checksum(linear, paragraphs, sum)) return false;
    kept.checksums.push_back(sum);
    return true;
  };
  while (true) {
    uint16_t following = ReadLE16(current + BdFollowing);
    if (following > 0) {
      bool found = false;
      for (int guard = 0; guard < 0x10000; ++guard) {
        Mcb m = platform::ReadMcb(search);
        uint16_t here = search;
        bool last = m.type != platform::McbMiddle;
        search = platform::NextMcb(search, m);
        if (IsFurther(here, m, own, excluded, psp)) {
          std::memset(next, 0, BdSize);
          WriteLE16(next + BdMcb, here);
          WriteLE16(next + BdSize_, m.size);
          WriteLE16(next + BdOffset, 0);
          WriteLE16(next + BdParagraphs, uint16_t(m.size + 1));
          WriteLE16(next + BdFollowing, uint16_t(following - 1));
          found = true;
          break;
        }
        if (last) break;
      }
      if (!found) {
        ReleaseMedium();
        return 0x0501;
      }
    }
    uint32_t from = platform::Linear(ReadLE16(current + BdMcb), ReadLE16(current + BdOffset));
    bool ok = write(from, ReadLE16(current + BdParagraphs));
    if (ok && following > 0) ok = write(platform::Linear(platform::DataAddress(v.next)), 1);
    if (!ok) {
      ReleaseMedium();
      return 0x0502;
    }
    if (following == 0) break;
    std::memcpy(current, next, BdSize);
  }
  if (method == SwapFile) {
    if (!platform::Int21_3E_Close(c.Handle()).ok()) {
      DeleteSwapFile(c.FileName());
      return 0x0502;
    }
    WriteLE16(scb + ScbSwapHandle, FileHandleClosed);
  } else if (method == SwapEms) {
    platform::Int67_44_MapPage(0, 0xFFFF, c.Handle());
  }
  return 0;
}

// Has to follow SwapOut, so that the copy carries the mark of the closed file; with an older copy,
// ReleaseResidentMedium would close a handle number no longer its own.
void CopyToResidentArea() {
  uint16_t psp = Psp();
  platform::CopyToMemory(platform::Linear(psp, ResidentScb), SwapControlBlock(), ScbSize);
  OwnBlockDescriptor(platform::MemoryAt(psp, ResidentDescriptor));
}

// ---- in the resident area ------------------------------------------------

namespace {
uint8_t* Resident(uint16_t offset) { return platform::MemoryAt(Psp(), offset); }

// Reads the swap data back with read(linear, paragraphs), each piece
// checked against the checksum taken when it went out before anything
// uses it.
template <class Read>
bool ReadBack(Read transfer) {
  std::size_t piece = 0;
  auto read = [&](uint32_t linear, uint32_t paragraphs) {
    uint32_t sum = 0;
    return InArena(linear, paragraphs) && transfer(linear, paragraphs) && piece < kept.checksums.size() &&
           Checksum(linear, paragraphs, sum) && sum == kept.checksums[piece++];
  };
  uint8_t* d = Resident(ResidentDescriptor);
  // Not wrapped round at 1 MB: a segment near FFFFh is no place to put
  // the program's memory.
  uint32_t own = uint32_t(ReadLE16(d + BdMcb)) * 16 + ReadLE16(d + BdOffset);
  if (!read(own, ReadLE16(d + BdParagraphs))) return false;
  while (ReadLE16(d + BdFollowing) > 0) {
    if (!read(platform::Linear(Psp(), ResidentDescriptor), 1)) return false;
    if (!RebuildBlock()) return false;
    if (!read(platform::Linear(ReadLE16(d + BdMcb), 0), ReadLE16(d + BdParagraphs))) return false;
  }
  return true;
}
}  // namespace

bool SwapInEms() {
  Control c{Resident(ResidentScb)};
  Position pos;
  bool ok = ReadBack([&](uint32_t linear, uint32_t n) { return EmsTransfer(c, pos, linear, n, false); });
  // Released after a failed read too, since the pages would otherwise stay allocated after the
  // program has ended.
  platform::Int67_45_Release(c.Handle());
  return ok;
}

bool SwapInXms() {
  Control c{Resident(ResidentScb)};
  Position pos;
  FarPtr move{ResidentXmsMove, Psp()};
  bool ok = ReadBack([&](uint32_t linear, uint32_t n) { return XmsTransfer(c, pos, linear, n, false, move); });
  Release(c, SwapXms);
  return ok;
}

bool SwapInFile() {
  Control c{Resident(ResidentScb)};
  std::string name = c.FileName();
  platform::DosResult opened = platform::Int21_3D_Open(name, platform::OpenRead);
  if (!opened.ok()) {
    DeleteSwapFile(name);
    return false;
  }
  uint16_t handle = uint16_t(opened.value);
  // A file put in the swap file's place is someone else's: not read, and
  // left where it is.
  if (!IsSwapFile(handle)) {
    platform::Int21_3E_Close(handle);
    DeleteSwapFile(name);
    return false;
  }
  bool ok = ReadBack([&](uint32_t linear, uint32_t n) { return FileTransfer(handle, linear, n, false); });
  platform::Int21_3E_Close(handle);
  DeleteSwapFile(name);
  return ok;
}

bool SwapIn() {
  switch (MethodOf(Resident(ResidentScb))) {
    case SwapEms: return SwapInEms();
    case SwapXms: return SwapInXms();
    case SwapFile: return SwapInFile();
    default: return false;
  }
}

void ReleaseResidentMedium() {
  Control c{Resident(ResidentScb)};
  // A swap file made is deleted even when the copy of the control block
  // no longer says so.
  Release(c, kept.file.known ? SwapFile : MethodOf(c.scb));
}

// Makes a free block of exactly the wanted size at the descriptor's segment, splitting and joining
// free blocks as needed. False if the chain is damaged or another owner holds part of the range.
bool RebuildBlock() {
  uint8_t* scb = Resident(ResidentScb);
  uint8_t* d = Resident(ResidentDescriptor);
  uint16_t s = ReadLE16(d + BdMcb), wanted = ReadLE16(d + BdSize_);
  uint16_t cur = ReadLE16(scb + ScbFirstMcb);
  // The walk only goes upwards, so blocks have to be rebuilt in ascending order, the order in
  // which SwapOut found them.
  if (cur > s) return false;
  for (int guard = 0; cur != s; ++guard) {
    Mcb m = platform::ReadMcb(cur);
    if (guard > 0x10000 || (m.type != platform::McbMiddle && m.type != platform::McbLast)) return false;
    uint16_t next = platform::NextMcb(cur, m);
    if (next > s) {
      if (m.owner != platform::OwnerFree) return false;
      // The target lies inside this free block, which is split, the new MCB taking one paragraph.
      // With cur 2000h, size 0FFFh and s 2800h, 7FFh paragraphs stay before it and 7FFh go to the
      // rest.
      uint16_t before = uint16_t(s - (cur + 1));
      Mcb rest{m.type, platform::OwnerFree, uint16_t(m.size - before - 1)};
      platform::WriteMcb(cur, Mcb{platform::McbMiddle, platform::OwnerFree, before});
      platform::WriteMcb(s, rest);
      break;
    }
    if (m.type != platform::McbMiddle) return false;
    cur = next;
  }
  Mcb m = platform::ReadMcb(s);
  if (m.owner != platform::OwnerFree) return false;
  while (m.size < wanted) {
    if (m.type != platform::McbMiddle) return false;
    Mcb n = platform::ReadMcb(platform::NextMcb(s, m));
    if (n.owner != platform::OwnerFree || (n.type != platform::McbMiddle && n.type != platform::McbLast)) return false;
    // An absorbed block also yields the paragraph of its MCB. The sum is kept in the local copy,
    // so a failure here leaves the blocks in memory unjoined.
    m.size = uint16_t(m.size + n.size + 1);
    m.type = n.type;
  }
  if (m.size > wanted) {
    // The surplus becomes a free block that inherits the type, so the end of the chain stays
    // marked. One paragraph too many gives a free block of size 0.
    platform::WriteMcb(uint16_t(s + wanted + 1), Mcb{m.type, platform::OwnerFree, uint16_t(m.size - wanted - 1)});
    m.type = platform::McbMiddle;
    m.size = wanted;
  }
  platform::WriteMcb(s, m);
  // The next walk starts here, below the blocks still to come.
  WriteLE16(scb + ScbFirstMcb, s);
  return true;
}

}  // namespace launcher
