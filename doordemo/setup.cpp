#include "doordemo/setup.h"

#include "door/door_files.h"
#include "door/drop_files.h"
#include "door/node_lock.h"
#include "platform/dos/dos_directory.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/drivers/socket_activation.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "strutil/strutil.h"

namespace doordemo {

namespace {

// A host name from the command line as the program's DOS layer takes it:
// the parts DOS cannot write under their aliases, as the run time gives
// the program's own arguments.
std::string Dos(const std::string& hostName) { return platform::HostArgumentToDos(hostName); }

// A file in a message: the host's name, never the DOS form.
std::string Shown(const std::string& dosName) { return platform::HostNameForMessage(dosName); }

bool IsDirectory(const std::string& name) {
  platform::DosResult r = platform::Int21_4300_GetAttributes(name);
  return r.ok() && (r.value & platform::AttrDirectory);
}

// -1 when the file is missing (or no file). Read from the directory, not
// by an open: another node may hold the file just now.
long FileSize(const std::string& name) {
  platform::DosResult r = platform::Int21_4300_GetAttributes(name);
  if (!r.ok() || (r.value & platform::AttrDirectory)) return -1;
  platform::FindData found;
  if (!platform::Int21_4E_FindFirst(name, platform::AttrHidden | platform::AttrSystem | platform::AttrReadOnly, found)
           .ok())
    return -1;
  return long(found.size);
}

// A file in a directory, with the directory's own kind of separator.
std::string Join(const std::string& dir, const std::string& name) {
  // Only a directory written with slashes alone gets a slash: /bbs gives /bbs/EXITINFO.BBS, while
  // C:\RA gives C:\RA\EXITINFO.BBS.
  if (dir.find('/') != std::string::npos && dir.find('\\') == std::string::npos)
    return dir.ends_with("/") ? dir + name : dir + "/" + name;
  return strutil::AddBackslash(dir) + name;
}

}  // namespace

bool Prepare(const Options& options, Setup& setup, std::string& error) {
  door::RemoteConfig& c = setup.config;
  // Taken out of the environment whatever the connection is.
  int activated = platform::TakeActivatedSocket(error);
  if (!error.empty()) return false;

  c.systemDir = options.systemDir.empty() ? rt::GetDir(0) : Dos(options.systemDir);
  if (!IsDirectory(c.systemDir)) {
    error = "the system directory " + options.systemDir + " does not exist";
    return false;
  }
  int node = options.node;
  if (options.autoNode && !(node = door::TakeFreeNode(c.systemDir, error, setup.passedOver))) return false;
  // A name of one node needs to know the node before DOOR32.SYS is read.
  auto forNode = [&](const std::string& given, const char* option, std::string& name) {
    name = Dos(given);
    if (door::NodeFileName(name, 1) == name) return true;
    if (node) {
      name = door::NodeFileName(name, unsigned(node));
      return true;
    }
    error = std::string(option) + " " + given + ": *N needs the node given with -N";
    return false;
  };
  if (options.dropFile.empty()) c.dropFile = Join(c.systemDir, "EXITINFO.BBS");
  else if (!forNode(options.dropFile, "-E", c.dropFile)) return false;

  // The drop file, or DOOR32.SYS to make one from.
  long size = FileSize(c.dropFile);
  std::string door32 = Join(c.systemDir, "DOOR32.SYS");
  if (!options.door32.empty() && !forNode(options.door32, "-D", door32)) return false;
  // A drop file shorter than one is either damaged or being written back
  // by a door that made it from DOOR32.SYS a moment ago: where DOOR32.SYS
  // is there, it serves for this caller too.
  bool whole = size >= long(door::DropFileSize);
  bool door32There = FileSize(door32) >= 0;
  bool needDoor32 = !options.door32.empty() || size < 0 || (!whole && door32There);
  if (needDoor32) {
    if (!door32There) {
      error = size < 0 ? "no drop file: neither " + Shown(c.dropFile) + " nor " + Shown(door32) + " exists"
                       : Shown(door32) + " does not exist";
      return false;
    }
    if (!door::ReadDoor32(door32, setup.door32, error)) return false;
  }
  if (size >= 0 && !whole && !door32There) {
    error = Shown(c.dropFile) + " is no EXITINFO.BBS (" + std::to_string(size) + " bytes)";
    return false;
  }
  setup.fromDoor32 = !whole;
  if (setup.fromDoor32) c.door32 = &setup.door32;

  c.node = uint8_t(node ? node : needDoor32 ? setup.door32.node : 1);
  c.userRecord = needDoor32 ? uint32_t(setup.door32.userRecord) : 0;
  c.charset = options.charset;
  c.logFile = options.logFile.empty() ? Join(c.systemDir, "DOORDEMO.LOG") : Dos(options.logFile);
  if (!options.languageFile.empty()) {
    c.languageFile = Dos(options.languageFile);
    if (FileSize(c.languageFile) < 0) {
      error = "the language file " + options.languageFile + " does not exist";
      return false;
    }
  }

  // The connection.
  door::RemoteLine& line = c.line;
  if (!options.door32.empty()) {
    switch (setup.door32.commType) {
      case 0: line.kind = door::RemoteLine::Local; break;
      case 2:
        line.kind = door::RemoteLine::Socket;
        line.socket = int(setup.door32.commHandle);
        break;
      default: error = Shown(door32) + " names a serial line; give it with -C DEVICE"; return false;
    }
  } else if (options.handle >= 0) {
    line.kind = door::RemoteLine::Socket;
    line.socket = int(options.handle);
    // inetd's way (and systemd's StandardInput=socket): the caller's
    // socket is standard input and output.
    setup.unattended = options.handle <= 2;
  } else if (options.stdio) {
    line.kind = door::RemoteLine::Stdio;
    setup.unattended = true;
  } else if (!options.listen.empty()) {
    line.kind = door::RemoteLine::Listen;
    SplitAddress(options.listen, line.address, line.port);
  } else if (!options.device.empty()) {
    line.kind = door::RemoteLine::Serial;
    line.device = options.device;
  } else if (activated >= 0) {
    line.kind = door::RemoteLine::Socket;
    line.socket = activated;
    setup.unattended = true;
  }
  return door::AttachLine(line, error, &setup.listenPort);
}

}  // namespace doordemo
