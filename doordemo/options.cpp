/*
 * Turns the argument list into an Options record, or into a refusal text that says what is wrong
 * with it. ReadOptions looks each argument up in a table, takes the operand the entry asks for and
 * checks its form; rules that concern several options together are tested after the loop. Whether
 * files and directories exist is left to Prepare, which works from the finished record.
 */
#include "doordemo/options.h"

#include <algorithm>
#include <cstdio>

#include "runtime/program_options.h"

namespace doordemo {

namespace {

// Two spellings may share one action, as --help and -h do. The action is also what the check for
// repeated options compares.
enum Action : int {
  // clang-format off
  Help = 1, ShowVersionAction, Door32, Handle, Listen, Device, Stdio, Node, SystemDir, DropFile, LogFile, Language,
  Terminal
};
// clang-format on

constexpr rt::ProgramOption kOptions[] = {
    // clang-format off
    {"--help", Help},          {"-h", Help},
    {"--version", ShowVersionAction},    {"-D", Door32, 1, "DOOR32.SYS"},
    {"-H", Handle, 1, "N"},    {"-P", Listen, 1, "127.0.0.1:PORT"},
    {"-C", Device, 1, "DEVICE"}, {"-I", Stdio},
    {"-N", Node, 1, "NODE"},
    {"-S", SystemDir, 1, "DIR"}, {"-E", DropFile, 1, "EXITINFO.BBS"},
    {"-L", LogFile, 1, "LOG"}, {"-G", Language, 1, "LANGUAGE.RAL"},
    {"-T", Terminal, 1, "TERM"},
};
// clang-format on

bool Digits(const std::string& s, std::size_t maxLength) {
  // The length limit keeps the later number conversions from overflowing or throwing, so test with
  // this before converting. Signs, spaces and an empty text fail.
  return !s.empty() && s.size() <= maxLength && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// The last colon divides the text, so an IPv6 address keeps its own: "[::1]:2323" gives "::1" and
// 2323. The address itself is not checked beyond being non-empty. On failure address may already
// have been changed, while port is set only on success.
bool SplitAddress(const std::string& text, std::string& address, uint16_t& port) {
  std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  address = text.substr(0, colon);
  std::string digits = text.substr(colon + 1);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
    address = address.substr(1, address.size() - 2);
  if (address.empty() || !Digits(digits, 5) || std::stol(digits) > 65535) return false;
  port = uint16_t(std::stol(digits));
  return true;
}

// Stops at the first refusal, and the record is then only partly filled, so the caller must look
// at refusal before using the result.
Options ReadOptions(const std::vector<std::string>& args, std::string& refusal) {
  Options o;
  refusal.clear();
  std::vector<int> seen;
  int connections = 0;
  for (std::size_t i = 0; i < args.size() && refusal.empty(); ++i) {
    const std::string& arg = args[i];
    const rt::ProgramOption* option = arg.starts_with("-") ? rt::FindOption({"doordemo", kOptions}, arg) : nullptr;
    if (!option) {
      refusal =
          arg.starts_with("-") ? "unknown option \"" + arg + "\"" : "takes no arguments, but was given \"" + arg + "\"";
      break;
    }
    // Compares actions and not spellings, so "--help -h" counts as the same option given twice.
    if (std::find(seen.begin(), seen.end(), option->action) != seen.end()) {
      refusal = std::string(option->name) + " is given twice";
      break;
    }
    seen.push_back(option->action);
    std::string value;
    if (option->operandCount > 0) {
      if (i + 1 >= args.size()) {
        refusal = std::string(option->name) + " needs " + std::string(option->operands);
        break;
      }
      // Moves past the operand so that the loop does not read it as an option. It is taken
      // whatever it looks like: in "-S -N" the directory is "-N".
      value = args[++i];
    }
    switch (option->action) {
      case Help: o.help = true; break;
      case ShowVersionAction: o.version = true; break;
      // clang-format off
      case Door32: o.door32 = value; ++connections; break;
      // clang-format on
      case Handle:
        // Digits only, so a negative number is refused and -1 keeps its meaning of no handle
        // given. Nine digits fit a 32-bit long.
        if (!Digits(value, 9)) refusal = "-H needs a handle number, not \"" + value + "\"";
        else o.handle = std::stol(value);
        ++connections;
        break;
      case Listen: {
        std::string address;
        uint16_t port;
        // The split parts are used only for this check and the text is stored whole. Prepare
        // splits it again without testing the result, so it relies on a bad address being refused
        // here.
        if (!SplitAddress(value, address, port)) refusal = "-P needs ADDRESS:PORT, not \"" + value + "\"";
        o.listen = value;
        ++connections;
        break;
      }
      // clang-format off
      case Device: o.device = value; ++connections; break;
      case Stdio: o.stdio = true; ++connections; break;
      // clang-format on
      case Node:
        // 0 is refused because the record uses it for no node given, and 255 is the most that fits
        // the byte Prepare stores the node in. Leading zeros pass: "007" is node 7.
        if (value == "auto") o.autoNode = true;
        else if (!Digits(value, 3) || std::stoi(value) < 1 || std::stoi(value) > 255)
          refusal = "-N needs a node number from 1 to 255 or auto, not \"" + value + "\"";
        else o.node = std::stoi(value);
        break;
      // This and the next three are stored unchecked. Prepare tests them for being empty, so an
      // empty operand has the same effect as leaving the option out.
      case SystemDir: o.systemDir = value; break;
      case DropFile: o.dropFile = value; break;
      case LogFile: o.logFile = value; break;
      case Language: o.languageFile = value; break;
      case Terminal:
        if (value == "auto") o.charset = platform::CallerCharset::Detect;
        else if (value == "cp437") o.charset = platform::CallerCharset::Cp437;
        else if (value == "utf8") o.charset = platform::CallerCharset::Utf8;
        else refusal = "-T needs auto, cp437 or utf8, not \"" + value + "\"";
        break;
      default: break;
    }
  }
  // The same connection given twice was refused in the loop, so a count above 1 means different
  // ones, such as -I with -C. A count of 0 is allowed.
  if (refusal.empty() && connections > 1) refusal = "only one of -D, -H, -P, -C and -I";
  // Counts all arguments, so "--version -N 3" is refused, and so is "--help --version", with
  // --help named in the message.
  if (refusal.empty() && (o.help || o.version) && args.size() > 1)
    refusal = std::string(o.help ? "--help" : "--version") + " goes alone";
  return o;
}

// The result serves as the exit code: main returns it directly, without starting the door.
int ShowHelp() {
  std::fputs(
      "usage: doordemo [-D DOOR32.SYS | -H N | -P 127.0.0.1:PORT | -C DEVICE | -I]\n"
      "                [-N NODE|auto] [-S DIR] [-E FILE] [-L LOG] [-G FILE] [-T TERM]\n"
      "       doordemo --help | --version\n"
      "A sample door for BBS software: shows WELCOME, asks for the name of the\n"
      "caller's snack stand, shows NEWS page by page and goes back to the BBS.\n"
      "  -D FILE  the caller's connection from DOOR32.SYS (comm type 0 local, 2 telnet)\n"
      "  -H N     the connected telnet socket the BBS handed over as handle N\n"
      "           (-H 0: on standard input, as inetd and systemd hand it over)\n"
      "  -P A:P   wait on a loopback address for one telnet caller\n"
      "  -C DEV   a serial line (modem)\n"
      "  -I       the caller on standard input and output, no telnet (a BBS's\n"
      "           pseudo-terminal, ssh with a forced command)\n"
      "  none     a connection from systemd's socket activation (Accept=yes),\n"
      "           else the sysop tries the door at the keyboard\n"
      "  -N NODE  the node (line) number; auto: the lowest one no other door holds\n"
      "  -T TERM  the caller's terminal: auto (found out), cp437 or utf8 (forced)\n"
      "  -S the BBS's system directory (default: the current one); -E the drop file\n"
      "  (default EXITINFO.BBS there, made from DOOR32.SYS when missing); -L the log\n"
      "  (default DOORDEMO.LOG there); -G the language file; *N in -D, -E and -L\n"
      "  stands for the node number. Started for a caller (-H 0, -I, activation)\n"
      "  the door draws no local screen: standard output may be the caller's.\n"
      "Exit code 0 back to the BBS (also after carrier loss), 2 a refused command\n"
      "line or a missing drop file.\n"
      "The manual page: man doordemo (in the source tree: man -l man/doordemo.1)\n",
      stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace doordemo
