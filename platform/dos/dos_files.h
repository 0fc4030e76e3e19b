// Interrupt 21h file services over the host file system, answering with
// DOS error numbers. Names are resolved as platform/dos/dos_names.h describes.
//
// Handles work as in DOS: the job file table of the running program maps a
// handle to an entry of the system file table, which holds the open host
// file and a reference count. Handles 0 to 2 are the host process's standard
// input, output and error, 3 the auxiliary device and 4 the printer. A
// device's name opens the device (platform/dos/dos_devices.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_errors.h"
#include "platform/dos/file_identity.h"
#include "platform/hardware/memory.h"
#include "platform/profile.h"

namespace platform {

// File attributes.
constexpr uint8_t AttrReadOnly = 0x01;
constexpr uint8_t AttrHidden = 0x02;
constexpr uint8_t AttrSystem = 0x04;
constexpr uint8_t AttrVolume = 0x08;
constexpr uint8_t AttrDirectory = 0x10;
constexpr uint8_t AttrArchive = 0x20;

// Open modes (AL of 3Dh): bits 0-2 access, 4-6 sharing, 7 not inherited.
constexpr uint8_t OpenRead = 0, OpenWrite = 1, OpenReadWrite = 2;
constexpr uint8_t OpenNoInherit = 0x80;

// Seek origins (AL of 42h).
constexpr uint8_t SeekStart = 0, SeekCurrent = 1, SeekEnd = 2;

// ---- Handles ----------------------------------------------------------
// Create or truncate; value = handle, open for reading and writing. The
// read-only attribute takes effect for later opens only; volume and
// directory attributes are refused (5).
DosResult Int21_3C_Create(std::string_view name, uint16_t attributes = 0);
// Open an existing file. Access 0, 1 or 2, else 12; sharing modes 0-4
// (else 12) are weighed against the file's other opens as
// platform/dos/dos_sharing.h describes (5 or 32 when refused). A directory
// or, for writing, a file with the read-only attribute gives 5. The creates
// open in compatibility mode, and cut an existing file only once no other
// open stands against them.
DosResult Int21_3D_Open(std::string_view name, uint8_t mode);
DosResult Int21_3E_Close(uint16_t handle);
// value = bytes read; 0 at the end of the file.
DosResult Int21_3F_Read(uint16_t handle, void* buffer, uint16_t count);
// value = bytes written, short when the disk is full. A write of 0 bytes
// cuts the file at the current position. A write behind the end takes the
// space in between for real, as DOS does (the host would leave a hole), so
// a disk too full for it writes nothing.
DosResult Int21_40_Write(uint16_t handle, const void* buffer, uint16_t count);
// value = the new position. A position before the start gives 25.
DosResult Int21_42_Seek(uint16_t handle, uint8_t origin, int32_t offset);
// Device information: value = DX (bit 7 a device; for a file the drive
// number in bits 0-5).
DosResult Int21_4400_DeviceInfo(uint16_t handle);
// value = DX; bit 15 set when the file lies on a network file system.
DosResult Int21_440A_IsHandleRemote(uint16_t handle);
DosResult Int21_45_Dup(uint16_t handle);
// newHandle is closed first if open.
DosResult Int21_46_ForceDup(uint16_t handle, uint16_t newHandle);
// Like 3Ch, but fails with 80 when the file exists (or the name is a
// device's).
DosResult Int21_5B_CreateNew(std::string_view name, uint16_t attributes = 0);
// Creates a file of a new name in the directory path (a missing trailing
// backslash is added); path receives the full name. value = handle. The
// host file is readable and writable by its owner only (as mkstemp makes
// one), since such files are scratch files in shared directories.
DosResult Int21_5A_CreateUnique(std::string& path, uint16_t attributes = 0);
// Writes the file's data through to the disk.
DosResult Int21_68_Commit(uint16_t handle);
// No DOS service does this: 5Bh for a scratch file in a shared directory,
// readable and writable by its owner only (as 5Ah makes its files).
DosResult CreateNewPrivate(std::string_view name, uint16_t attributes = 0);

// No DOS service does this: 3Dh for reading only, as a program outside DOS
// reads (cat): without sharing locks, so that it stands against no other
// open, however long it is held, and no open stands against it. What it
// reads may change meanwhile; SettledStampOf before the reading and StampOf
// after it tell whether it did (platform/dos/file_identity.h).
DosResult OpenUnshared(std::string_view name);

// No DOS service does these. 3Fh and 40h for counts beyond 64 KB, in one
// call of the host where it takes them; faults are counted as 3Fh and 40h.
DosResult LargeRead(uint16_t handle, void* buffer, uint32_t count);
DosResult LargeWrite(uint16_t handle, const void* buffer, uint32_t count);
// Starts the disk's writing of what was written to the file so far and
// returns without waiting for it, so that a commit later finds less to do.
void StartWriteBack(uint16_t handle);
// Goes up with every write, cut and truncating create through any handle:
// a file length taken while it stood still is still the file's length.
uint64_t HostWriteCount();

// The version (30h) is the machine's: platform/profile.h.

// ---- The tables ---------------------------------------------------------
constexpr uint16_t JobFileTableSize = 20;
constexpr uint8_t SystemFileTableSize = 40;
constexpr uint8_t UnusedHandle = 0xFF;

// The running program's job file table: one byte per handle, the index of
// its system file table entry or FFh. DOS finds it anew on every call
// through the current PSP: the count at PSP:32h and the far address at
// PSP:34h (normally PSP:18h, the PSP's own 20 entries).
uint8_t* JobFileTable();
uint16_t JobFileTableLength();
// Points PSP:32h-37h at another table of the arena (an enlarged one).
void SetJobFileTable(FarPtr table, uint16_t length);
// Reference counts of the system file table, for a child that inherits
// handles (and for tests).
uint16_t SftReferenceCount(uint8_t index);
void SftAddReference(uint8_t index);
// The host descriptor behind a handle, -1 for none or a device without one.
int HostDescriptor(uint16_t handle);
// The host file behind a handle, whatever name (or link) it was opened by;
// unknown for a device and the standard handles.
FileIdentity IdentityOfHandle(uint16_t handle);

// Closes every open file and starts afresh: the current PSP's own job
// file table with the five standard handles, no attributes remembered,
// current drive C:, no faults, DOS's own sharing retry.
void InitDosFiles();

// ---- Remembered attributes ------------------------------------------------
// The host keeps only read-only (no write permission) and directory; the
// hidden, system and archive bits are remembered here by host path.
uint8_t HostAttributes(const std::string& hostPath);
void RememberAttributes(const std::string& hostPath, uint8_t attributes);
void ForgetAttributes(const std::string& hostPath);
void MoveAttributes(const std::string& fromHost, const std::string& toHost);

// Tests: the directory below which handles count as on a network drive.
void SetRemoteDirectoryForTests(std::string hostDir);

}  // namespace platform
