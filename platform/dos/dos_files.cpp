// Handles: the job file table, the system file table and the services
// that work on open files.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/dos/dos_devices.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_faults.h"
#include "platform/dos/dos_file_kinds.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_sharing.h"
#include "platform/dos/psp.h"

namespace platform {

namespace {
enum class Kind : uint8_t { Free, File, HostStd, Device };

struct SftEntry {
  uint16_t refs = 0;
  Kind kind = Kind::Free;
  int fd = -1;       // File, HostStd
  uint8_t mode = 0;  // the open mode byte
  std::string host;  // File
  DosDevice device = DosDevice::None;
};

bool ready = false;
SftEntry sft[SystemFileTableSize];
std::string remoteDir;
std::map<std::string, uint8_t> rememberedAttributes;
uint32_t uniqueCounter = 0;
uint64_t hostWrites = 0;  // writes, cuts and truncations through any handle

constexpr uint8_t KeptAttributes = AttrHidden | AttrSystem | AttrArchive;

void EnsureReady() {
  if (!ready) InitDosFiles();
}

uint8_t Access(const SftEntry& e) { return e.mode & 7; }

// The job file table in force, through PSP:32h-37h each time, so that a
// program that switches tables (the launcher does) is followed at once.
uint8_t* Jft() { return MemoryAt(HandleTableOf(CurrentPsp())); }
uint16_t JftLength() { return HandleCountOf(CurrentPsp()); }

SftEntry* EntryOf(uint16_t handle) {
  EnsureReady();
  if (handle >= JftLength()) return nullptr;
  uint8_t i = Jft()[handle];
  if (i >= SystemFileTableSize || sft[i].refs == 0) return nullptr;
  return &sft[i];
}

int FreeHandle() {
  uint8_t* jft = Jft();
  for (uint16_t h = 0, n = JftLength(); h < n; ++h)
    if (jft[h] == UnusedHandle) return h;
  return -1;
}

int FreeSft() {
  for (int i = 0; i < SystemFileTableSize; ++i)
    if (sft[i].refs == 0) return i;
  return -1;
}

DosResult Install(SftEntry entry) {
  int h = FreeHandle(), s = FreeSft();
  if (h < 0 || s < 0) return DosFail(DosError::TooManyOpenFiles);
  sft[s] = std::move(entry);
  Jft()[h] = uint8_t(s);
  return DosOk(uint32_t(h));
}

DosResult OpenHandle(int fd, uint8_t mode, const std::string& host) {
  DosResult r = Install(SftEntry{1, Kind::File, fd, mode, host});
  if (!r.ok()) close(fd);
  return r;
}

// A device name opens the device, whatever the host has under that name.
// clang-format off
DosResult OpenDevice(DosDevice device, uint8_t mode) { return Install(SftEntry{1, Kind::Device, -1, mode, {}, device}); }

// clang-format on
// Drops one reference; the host file closes with the last.
uint16_t Release(uint16_t handle) {
  uint8_t* jft = Jft();
  SftEntry& e = sft[jft[handle]];
  jft[handle] = UnusedHandle;
  if (--e.refs > 0) return 0;
  int fd = e.fd;
  Kind kind = e.kind;
  e = SftEntry{};
  if (kind == Kind::File && close(fd) != 0) return DosErrorFromErrno(errno);
  return 0;
}

bool IsReadOnly(const std::string& host) {
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  return IsReadOnlyHostFile(host, st);
}

bool OnNetwork(int fd, const std::string& host) {
  if (!remoteDir.empty() && host.compare(0, remoteDir.size(), remoteDir) == 0 &&
      (host.size() == remoteDir.size() || host[remoteDir.size()] == '/'))
    return true;
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (uint32_t(fs.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x01021997u:  // 9P
    case 0x5346414Fu:  // AFS
      return true;
    default: return false;
  }
}

// A write behind the end of the file: DOS gives the gap clusters of its
// own, where the host would leave a hole. So the space up to the end of
// the write is taken now, and a disk too full for it says so before
// anything is written (false), as a program that extends a file to test
// the room expects.
bool ReserveGapBefore(int fd, off_t at, uint32_t count) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || at <= st.st_size) return true;
  return posix_fallocate(fd, st.st_size, at + off_t(count) - st.st_size) != ENOSPC;
}

DosResult CreateFile(std::string_view name, uint16_t attributes, bool mustBeNew, mode_t mode = 0666) {
  EnsureReady();
  if (attributes & (AttrVolume | AttrDirectory)) return DosFail(DosError::AccessDenied);
  if (uint16_t f = TakeFault(FaultOp::Create)) return DosFail(f);
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  if (p.device != DosDevice::None)
    return mustBeNew ? DosFail(DosError::FileExists) : OpenDevice(p.device, OpenReadWrite);
  if (p.drive == DriveZ) return DosFail(DosError::AccessDenied);
  if (p.exists) {
    if (mustBeNew) return DosFail(DosError::FileExists);
    if (p.isDir || IsReadOnly(p.host)) return DosFail(DosError::AccessDenied);
    // Only a file DOS could have is truncated: not a pipe or a device, not
    // a file longer than DOS can say, not a link that leads nowhere.
    struct stat st;
    if (stat(p.host.c_str(), &st) != 0) return DosFail(DosError::AccessDenied);
    if (uint16_t kind = DosFileKindError(st)) return DosFail(kind);
  }
  // A new file is made where the name is, never through a link: O_EXCL
  // refuses any entry that appeared there meanwhile, a dangling link too.
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (mustBeNew || !p.exists ? O_EXCL | O_NOFOLLOW : 0);
  BeforeCreate(p.host);
  int fd = open(p.host.c_str(), flags, mode);
  if (fd < 0) return DosFail(DosErrorFromErrno(errno, DosError::PathNotFound));
  struct stat made;
  uint16_t kind = fstat(fd, &made) == 0 ? DosFileKindError(made) : DosErrorFromErrno(errno);
  int fl = kind ? -1 : fcntl(fd, F_GETFL);
  if (!kind && (fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0)) kind = DosErrorFromErrno(errno);
  if (kind) {
    close(fd);
    return DosFail(kind);
  }
  // A file open in another program is refused, and left uncut.
  if (uint16_t busy = ShareCreatedFile(fd, p.host, p.exists)) {
    close(fd);
    return DosFail(busy);
  }
  if (attributes & AttrReadOnly) {
    struct stat st;
    if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~mode_t(0222));
  }
  RememberAttributes(p.host, uint8_t((attributes & (AttrHidden | AttrSystem)) | AttrArchive));
  ++hostWrites;  // an existing file was cut to nothing
  return OpenHandle(fd, OpenReadWrite, p.host);
}
}  // namespace

void InitDosFiles() {
  LetGoOfReplacedFiles();
  for (auto& e : sft)
    if (e.refs > 0 && e.kind == Kind::File) close(e.fd);
  for (auto& e : sft) e = SftEntry{};
  sft[0] = SftEntry{1, Kind::HostStd, 0, OpenRead, {}};
  sft[1] = SftEntry{1, Kind::HostStd, 1, OpenWrite, {}};
  sft[2] = SftEntry{1, Kind::HostStd, 2, OpenWrite, {}};
  sft[3] = SftEntry{1, Kind::Device, -1, OpenReadWrite, {}, DosDevice::Aux};
  sft[4] = SftEntry{1, Kind::Device, -1, OpenWrite, {}, DosDevice::Prn};
  uint16_t psp = CurrentPsp();
  SetJobFileTable(FarPtr{PspHandleTable, psp}, JobFileTableSize);
  uint8_t* own = MemoryAt(psp, PspHandleTable);
  std::fill(own, own + JobFileTableSize, UnusedHandle);
  for (uint8_t h = 0; h < 5; ++h) own[h] = h;
  remoteDir.clear();
  rememberedAttributes.clear();
  ResetDosNames();
  ClearFaults();
  Int21_440B_SetSharingRetry(DefaultSharingPause, DefaultSharingRetries);
  ready = true;
}

DosResult Int21_3C_Create(std::string_view name, uint16_t attributes) { return CreateFile(name, attributes, false); }

DosResult Int21_5B_CreateNew(std::string_view name, uint16_t attributes) { return CreateFile(name, attributes, true); }

DosResult CreateNewPrivate(std::string_view name, uint16_t attributes) {
  return CreateFile(name, attributes, true, 0600);
}

DosResult Int21_5A_CreateUnique(std::string& path, uint16_t attributes) {
  EnsureReady();
  if (attributes & (AttrVolume | AttrDirectory)) return DosFail(DosError::AccessDenied);
  if (uint16_t f = TakeFault(FaultOp::Create)) return DosFail(f);
  std::string dir = path;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/' && dir.back() != ':') dir += '\\';
  DosPath d = ResolveDosName(dir + ".");
  if (d.error) return DosFail(d.error == DosError::FileNotFound ? DosError::PathNotFound : d.error);
  if (!d.exists || !d.isDir) return DosFail(DosError::PathNotFound);
  if (d.drive == DriveZ) return DosFail(DosError::AccessDenied);
  auto now = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int attempt = 0; attempt < 4096; ++attempt) {
    char name[9];
    std::snprintf(name, sizeof name, "%08X", (now ^ uint32_t(getpid()) * 2654435761u) + ++uniqueCounter * 40503u);
    std::string host = JoinHostPath(d.host, name);
    // A scratch file of this program alone, as mkstemp makes one: in a
    // shared temporary directory no one else may read what it holds.
    BeforeCreate(host);
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return DosFail(DosErrorFromErrno(errno, DosError::PathNotFound));
    if (attributes & AttrReadOnly) fchmod(fd, 0444);
    RememberAttributes(host, uint8_t((attributes & (AttrHidden | AttrSystem)) | AttrArchive));
    DosResult r = OpenHandle(fd, OpenReadWrite, host);
    if (r.ok()) {
      path = dir + name;
    } else {
      unlink(host.c_str());
      ForgetAttributes(host);
    }
    return r;
  }
  return DosFail(DosError::AccessDenied);
}

namespace {
// 3Dh, with or without the sharing locks.
DosResult OpenExisting(std::string_view name, uint8_t mode, bool shared) {
  EnsureReady();
  uint8_t access = mode & 7;
  if (access > OpenReadWrite || (mode & 8) || ((mode >> 4) & 7) > 4) return DosFail(DosError::InvalidAccess);
  if (uint16_t f = TakeFault(FaultOp::Open)) return DosFail(f);
  DosPath p = ResolveDosName(name);
  if (p.error) return DosFail(p.error);
  if (p.device != DosDevice::None) return OpenDevice(p.device, mode);
  if (!p.exists) return DosFail(DosError::FileNotFound);
  // Drive Z:'s interpreter is a name for the launcher, not a file to read.
  if (p.drive == DriveZ || p.isDir) return DosFail(DosError::AccessDenied);
  if (access != OpenRead && IsReadOnly(p.host)) return DosFail(DosError::AccessDenied);
  uint16_t error;
  // For writing only the host file is opened for reading too where it may
  // be, so that it can hold its sharing locks.
  int fd = OpenDosHostFile(p.host, access == OpenRead ? O_RDONLY : O_RDWR, error);
  if (fd < 0 && access == OpenWrite && error == DosError::AccessDenied) fd = OpenDosHostFile(p.host, O_WRONLY, error);
  if (fd < 0) return DosFail(error);
  bool readOnlyFile = (mode & ShareModeMask) == ShareCompatibility && access == OpenRead && IsReadOnly(p.host);
  if (uint16_t busy = shared ? TakeSharingLocks(fd, mode, readOnlyFile) : 0) {
    close(fd);
    return DosFail(busy);
  }
  return OpenHandle(fd, mode, p.host);
}
}  // namespace

DosResult Int21_3D_Open(std::string_view name, uint8_t mode) { return OpenExisting(name, mode, true); }

DosResult OpenUnshared(std::string_view name) { return OpenExisting(name, OpenRead | ShareDenyNone, false); }

DosResult Int21_3E_Close(uint16_t handle) {
  if (!EntryOf(handle)) return DosFail(DosError::InvalidHandle);
  if (uint16_t f = TakeFault(FaultOp::Close)) return DosFail(f);
  uint16_t error = Release(handle);
  return error ? DosFail(error) : DosOk();
}

DosResult LargeRead(uint16_t handle, void* buffer, uint32_t count) {
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  if (Access(*e) == OpenWrite) return DosFail(DosError::AccessDenied);
  if (uint16_t f = TakeFault(FaultOp::Read)) return DosFail(f);
  int fd = e->kind == Kind::Device ? DeviceInput(e->device) : e->fd;
  if (fd < 0) return DosOk(0);
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (done > 0) break;
      return DosFail(errno == EIO ? DosError::ReadFault : DosErrorFromErrno(errno));
    }
    if (n == 0) break;
    done += uint32_t(n);
    if (e->kind != Kind::File) break;  // a device gives what it has
  }
  return DosOk(done);
}

DosResult Int21_3F_Read(uint16_t handle, void* buffer, uint16_t count) { return LargeRead(handle, buffer, count); }

DosResult LargeWrite(uint16_t handle, const void* buffer, uint32_t count) {
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  if (Access(*e) == OpenRead) return DosFail(DosError::AccessDenied);
  if (uint16_t f = TakeFault(FaultOp::Write)) return DosFail(f);
  int fd = e->kind == Kind::Device ? DeviceOutput(e->device) : e->fd;
  if (fd < 0) return DosOk(count);
  ++hostWrites;
  if (count == 0) {
    if (e->kind != Kind::File) return DosOk(0);
    off_t at = lseek(e->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(e->fd, at) != 0) return DosFail(DosErrorFromErrno(errno));
    return DosOk(0);
  }
  uint32_t want = count;
  if (e->kind == Kind::File) {
    // Nothing is written past the last position a DOS file length can
    // reach: the write comes up short there, as on a full disk.
    off_t at = lseek(e->fd, 0, SEEK_CUR);
    if (at < 0) return DosFail(DosErrorFromErrno(errno));
    uint64_t room = uint64_t(at) >= MaxDosFileLength ? 0 : MaxDosFileLength - uint64_t(at);
    want = uint32_t(std::min<uint64_t>(WriteRoom(count), room));
    if (want > 0 && !ReserveGapBefore(e->fd, at, want)) return DosOk(0);
  }
  auto* in = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < want) {
    ssize_t n = write(fd, in + done, want - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == ENOSPC) break;  // a full disk is a short count, not an error
    if (n < 0) {
      if (done > 0) break;
      return DosFail(errno == EIO ? DosError::WriteFault : DosErrorFromErrno(errno));
    }
    if (n == 0) break;
    done += uint32_t(n);
  }
  return DosOk(done);
}

DosResult Int21_40_Write(uint16_t handle, const void* buffer, uint16_t count) {
  return LargeWrite(handle, buffer, count);
}

uint64_t HostWriteCount() { return hostWrites; }

DosResult Int21_42_Seek(uint16_t handle, uint8_t origin, int32_t offset) {
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  if (origin > SeekEnd) return DosFail(DosError::InvalidFunction);
  if (e->kind == Kind::Device) return DosOk(0);
  // The common ask for a file's length: one call of the host.
  if (e->kind == Kind::File && origin == SeekEnd && offset >= 0) {
    off_t at = lseek(e->fd, off_t(offset), SEEK_END);
    if (at < 0) return DosFail(DosErrorFromErrno(errno));
    return DosOk(uint32_t(at));
  }
  int64_t base = 0;
  if (origin == SeekCurrent) {
    base = lseek(e->fd, 0, SEEK_CUR);
  } else if (origin == SeekEnd) {
    struct stat st;
    base = fstat(e->fd, &st) == 0 ? int64_t(st.st_size) : -1;
  }
  if (base < 0) return e->kind == Kind::File ? DosFail(DosErrorFromErrno(errno)) : DosOk(0);
  // From the start, CX:DX is unsigned; from elsewhere it is signed.
  int64_t target = origin == SeekStart ? int64_t(uint32_t(offset)) : base + offset;
  if (target < 0) return DosFail(DosError::SeekError);
  off_t at = lseek(e->fd, off_t(target), SEEK_SET);
  if (at < 0) return e->kind == Kind::File ? DosFail(DosErrorFromErrno(errno)) : DosOk(0);
  return DosOk(uint32_t(at));
}

DosResult Int21_4400_DeviceInfo(uint16_t handle) {
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  switch (e->kind) {
    case Kind::File: return DosOk(DriveC);
    case Kind::HostStd: {
      struct stat st;
      if (fstat(e->fd, &st) == 0 && S_ISREG(st.st_mode)) return DosOk(DriveC);  // redirected to a file
      return DosOk(isatty(e->fd) ? 0x80u | (e->fd == 0 ? 0x01u : 0x02u) : 0x80u);
    }
    case Kind::Device: return DosOk(DeviceInfoWord(e->device));
    default: return DosOk(0x80);
  }
}

DosResult Int21_440A_IsHandleRemote(uint16_t handle) {
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  if (e->kind != Kind::File) return DosOk(0);
  return DosOk(OnNetwork(e->fd, e->host) ? 0x8000u : 0u);
}

DosResult Int21_45_Dup(uint16_t handle) {
  if (!EntryOf(handle)) return DosFail(DosError::InvalidHandle);
  uint8_t* jft = Jft();
  int h = FreeHandle();
  if (h < 0) return DosFail(DosError::TooManyOpenFiles);
  jft[h] = jft[handle];
  ++sft[jft[h]].refs;
  return DosOk(uint32_t(h));
}

DosResult Int21_46_ForceDup(uint16_t handle, uint16_t newHandle) {
  if (!EntryOf(handle) || newHandle >= JftLength()) return DosFail(DosError::InvalidHandle);
  if (newHandle == handle) return DosOk(newHandle);
  uint8_t* jft = Jft();
  if (EntryOf(newHandle)) Release(newHandle);
  jft[newHandle] = jft[handle];
  ++sft[jft[newHandle]].refs;
  return DosOk(newHandle);
}

DosResult Int21_68_Commit(uint16_t handle) {
  if (uint16_t f = TakeFault(FaultOp::Commit)) return DosFail(f);
  SftEntry* e = EntryOf(handle);
  if (!e) return DosFail(DosError::InvalidHandle);
  if (e->kind == Kind::File && fsync(e->fd) != 0) return DosFail(DosErrorFromErrno(errno));
  return DosOk();
}

// Only a hint: a failure of the writing shows at the commit or the close.
void StartWriteBack(uint16_t handle) {
  SftEntry* e = EntryOf(handle);
  if (e && e->kind == Kind::File) sync_file_range(e->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

uint8_t* JobFileTable() {
  EnsureReady();
  return Jft();
}
uint16_t JobFileTableLength() {
  EnsureReady();
  return JftLength();
}
void SetJobFileTable(FarPtr table, uint16_t length) {
  uint16_t psp = CurrentPsp();
  PokeWord(psp, PspHandleCount, length);
  PokeFar(psp, PspHandlePointer, table);
}

uint16_t SftReferenceCount(uint8_t index) {
  EnsureReady();
  return index < SystemFileTableSize ? sft[index].refs : 0;
}
void SftAddReference(uint8_t index) {
  EnsureReady();
  if (index < SystemFileTableSize && sft[index].refs > 0) ++sft[index].refs;
}

int HostDescriptor(uint16_t handle) {
  SftEntry* e = EntryOf(handle);
  if (e && e->kind == Kind::Device) return Access(*e) == OpenRead ? DeviceInput(e->device) : DeviceOutput(e->device);
  return e ? e->fd : -1;
}

FileIdentity IdentityOfHandle(uint16_t handle) {
  SftEntry* e = EntryOf(handle);
  struct stat st;
  if (!e || e->kind != Kind::File || fstat(e->fd, &st) != 0) return {};
  return IdentityOf(st);
}

uint8_t HostAttributes(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return 0;
  auto it = rememberedAttributes.find(hostPath);
  uint8_t attr;
  if (S_ISDIR(st.st_mode)) {
    attr = AttrDirectory | (it == rememberedAttributes.end() ? 0 : (it->second & (AttrHidden | AttrSystem)));
  } else {
    attr = it == rememberedAttributes.end() ? AttrArchive : it->second;
  }
  if (IsReadOnly(hostPath)) attr |= AttrReadOnly;
  return attr;
}

void RememberAttributes(const std::string& hostPath, uint8_t attributes) {
  rememberedAttributes[hostPath] = attributes & KeptAttributes;
}

void ForgetAttributes(const std::string& hostPath) { rememberedAttributes.erase(hostPath); }

void MoveAttributes(const std::string& fromHost, const std::string& toHost) {
  auto it = rememberedAttributes.find(fromHost);
  if (it == rememberedAttributes.end()) {
    rememberedAttributes.erase(toHost);
    return;
  }
  uint8_t a = it->second;
  rememberedAttributes.erase(it);
  rememberedAttributes[toHost] = a;
}

void SetRemoteDirectoryForTests(std::string hostDir) { remoteDir = std::move(hostDir); }

}  // namespace platform
