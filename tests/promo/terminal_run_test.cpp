// The program in a pseudo-terminal: the picture in half blocks, a typed key
// that ends it and is still there for the next program.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include "promo/intro.h"

namespace {

class PseudoTerminal {
 public:
  explicit PseudoTerminal(const std::string& command) {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PseudoTerminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0; }
  const std::string& output() const { return output_; }
  void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }

  // Reads until the output holds `what` or the program has ended; a failing
  // test gives up after a generous while instead of hanging.
  bool WaitFor(const std::string& what) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (output_.find(what) == std::string::npos) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      // clang-format off
      struct pollfd p{master_, POLLIN, 0};
      // clang-format on
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[65536];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return output_.find(what) != std::string::npos;  // the program has gone
      output_.append(buf, size_t(n));
    }
    return true;
  }

  int ExitCode() {
    int status = 0;
    WaitFor("\x01never\x01");  // drain until the terminal closes
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string output_;
};

// What the closing block looks like through the terminal's output
// processing (a line feed arrives as carriage return and line feed).
std::string OnTerminal(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(TerminalRun, KeyEndsTheIntroAndStaysForTheNextProgram) {
  for (bool typedFirst : {false, true}) {
    SCOPED_TRACE(typedFirst ? "key typed before the start" : "key typed while it runs");
    PseudoTerminal term("COLORTERM=truecolor " + std::string(PROMO_BINARY) +
                        "; echo \"exit:$?\"; read -r key; echo \"next got:[$key]\"");
    ASSERT_TRUE(term.started());
    if (typedFirst) {
      term.Type("q\n");
    } else {
      ASSERT_TRUE(term.WaitFor("\x1b[?1049h")) << "the intro takes the alternate screen";
      ASSERT_TRUE(term.WaitFor("\xe2\x96\x80")) << "and draws half blocks";
      ASSERT_TRUE(term.WaitFor("\x1b[38;2;")) << "in direct colour, which the terminal says it has";
      term.Type("q\n");
    }
    ASSERT_TRUE(term.WaitFor("next got:[")) << term.output();
    EXPECT_EQ(term.ExitCode(), 0);

    const std::string& out = term.output();
    size_t left = out.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << "the terminal is given back";
    EXPECT_NE(out.find(OnTerminal(promo::ContactBlock()), left), std::string::npos)
        << "the contact block follows, on the normal screen";
    EXPECT_NE(out.find("exit:0", left), std::string::npos);
    EXPECT_NE(out.find("next got:[q]"), std::string::npos) << "the key was left for the shell";
    size_t entered = out.find("\x1b[?1049h");
    ASSERT_LT(entered, left);
    EXPECT_EQ(out.substr(entered, left - entered).find('q'), std::string::npos) << "the intro did not echo the key";
  }
}

TEST(TerminalRun, ATerminalWithoutColoursGetsThePictureInGlyphsAlone) {
  // A vt100, and a terminal whose colours the user refuses; beside them
  // the same terminal with its colours, which do reach it.
  struct {
    const char* environment;
    bool colours;
  } cases[] = {{"TERM=vt100", false}, {"NO_COLOR=1 TERM=xterm-256color", false}, {"TERM=xterm-256color", true}};
  static const std::regex sgr(R"(\x1b\[([0-9;]*)m)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    PseudoTerminal term(std::string(c.environment) + " " + PROMO_BINARY);
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.WaitFor("\x1b[?1049h"));
    // The text scroller and the stars are lit half cells, also without colours.
    ASSERT_TRUE(term.WaitFor("\xe2\x96\x88")) << "full blocks";
    ASSERT_TRUE(term.WaitFor("\xe2\x96\x80")) << "upper halves";
    term.Type("q");
    EXPECT_EQ(term.ExitCode(), 0);
    const std::string& out = term.output();
    int coloured = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), sgr), end; it != end; ++it)
      coloured += (*it)[1].str() != "0" && !(*it)[1].str().empty();
    if (c.colours) EXPECT_GT(coloured, 100);
    else EXPECT_EQ(coloured, 0) << "no colour sequence at all";
  }
}

}  // namespace
