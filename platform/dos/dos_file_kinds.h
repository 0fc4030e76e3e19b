// What DOS can have under a name of drive C:. The host keeps more kinds of
// files than DOS knows: pipes, sockets, device nodes, symbolic links, and
// files longer than a DOS file length can say. The DOS services work only
// on what DOS could have had; everything else is refused as DOS refuses a
// directory (error 5), and nothing is ever opened, truncated or waited on
// to find out.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace platform {

// DOS keeps a file's length and position in 32 bits.
constexpr uint64_t MaxDosFileLength = 0xFFFFFFFFu;

// 0 when DOS can hold the file, else the DOS error: a plain file (links
// followed) of at most MaxDosFileLength bytes.
uint16_t DosFileKindError(const struct stat& st);

// Opens an existing host file for the DOS layer: never waits on a pipe,
// and never keeps a descriptor on what DOS could not have. flags as for
// open(2), without O_CREAT. Returns the descriptor, or -1 with the DOS
// error in error.
int OpenDosHostFile(const std::string& host, int flags, uint16_t& error);

// The entry itself, links not followed: whether the name holds a plain file
// (not a link, a pipe, a device or a directory).
bool IsPlainHostFile(const std::string& host);

// Whether DOS sees the file (st its stat) as read-only: no write bit for
// its owner, or no writing allowed to this process.
bool IsReadOnlyHostFile(const std::string& host, const struct stat& st);

// What stands under a host name (links followed), for telling a user why
// DOS refused it.
enum class HostFileKind { Missing, Directory, Pipe, Socket, Device, TooLong, ReadOnly, Plain };
HostFileKind KindOfHostFile(const std::string& host);

}  // namespace platform
