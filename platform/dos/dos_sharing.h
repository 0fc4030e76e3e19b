// DOS file sharing, as SHARE gives it: the sharing mode of every open
// (bits 4-6 of the open mode) is weighed against the other opens of the
// same file, in this program and in every other program of the host that
// opens files through these services.
//
// Each open is kept as locks of its open file description (F_OFD_SETLK)
// on bytes far beyond anything a DOS file can hold, so they never meet a
// lock on data: shared locks saying "opened for reading", "opened for
// writing", "denies reading", "denies writing", "opened in a sharing
// mode", and one byte per process for "opened in compatibility mode". An
// open first takes its own locks and then looks for the opposite ones of
// other opens: of two opens that meet at the same moment neither can miss
// the other (at worst both are refused). The locks go when the file is
// closed, or when the process ends however it ends.
//
// Compatibility mode is what DOS makes of it: any number of such opens by
// one process, but none beside an open of another process or beside an
// open in a sharing mode (a file with the read-only attribute opened for
// reading counts as deny write). A refusal because of compatibility mode is
// the sharing violation DOS reports as error 32; two sharing modes that
// exclude each other give error 5, as DOS gives it. A host file system
// without such locks shares without checks, as DOS without SHARE.
//
// A refusal is tried again a few times before it is reported, as SHARE
// did (440Bh sets how often): an open another program holds for a moment
// then succeeds.
//
// Programs that do not use these services (cat, an editor) take no locks
// and are not stopped, nor is a reader of ours that opens as they do
// (OpenUnshared): what they may have done to an open file shows in
// its stamp (platform/dos/file_identity.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_errors.h"

namespace platform {

// Sharing modes (bits 4-6 of 3Dh's AL).
constexpr uint8_t ShareCompatibility = 0x00;
constexpr uint8_t ShareDenyAll = 0x10;
constexpr uint8_t ShareDenyWrite = 0x20;
constexpr uint8_t ShareDenyRead = 0x30;
constexpr uint8_t ShareDenyNone = 0x40;
constexpr uint8_t ShareModeMask = 0x70;

constexpr uint16_t SharingViolation = 32;

// DOS's own: a refused open is tried 3 more times, with a pause of 1
// between the tries.
constexpr uint16_t DefaultSharingRetries = 3, DefaultSharingPause = 1;
// Sets how often an open or create that the sharing refuses is tried again
// (retries) and the pause before each try. A pause counts milliseconds
// here, where DOS counted rounds of an empty loop. Always succeeds.
DosResult Int21_440B_SetSharingRetry(uint16_t pause, uint16_t retries);

// Takes the sharing locks of a new open of fd: access 0-2 and the sharing
// mode from mode, readOnlyFile when the file has the read-only attribute.
// 0 when the open may stand (fd keeps its locks until it is closed), else
// the DOS error, and fd holds none of them; a refusal is tried again as
// 440Bh set. A descriptor open for writing only cannot hold a shared lock;
// its opening is then not seen by others.
uint16_t TakeSharingLocks(int fd, uint8_t mode, bool readOnlyFile);

// The sharing locks of a create (compatibility mode, reading and writing)
// on the fd it opened at host: an existing file is cut to nothing only once
// no other open stands against it, and a new one must still be the file
// under its name (a program that took it meanwhile for a left-over and
// removed it would otherwise share it). 0 or the DOS error.
uint16_t ShareCreatedFile(int fd, const std::string& host, bool existed);

// Deletes a file (as 41h) only when no other program has it open: 32 when
// one has, and the file stays. The file is held while it is deleted, so a
// program cannot open it in between and lose it. A holder is waited for as
// a refused open is (440Bh); one that takes the file away from the name
// meanwhile leaves the name free, which counts as done. Only the file held
// is ever deleted: one that another program puts under the name meanwhile
// stays, with 32.
uint16_t DeleteIfUnused(std::string_view name);

}  // namespace platform
