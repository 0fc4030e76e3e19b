// promo: the intro in a window when there is a display, in the terminal
// otherwise, or frame-exact into a PNG file (PROMO_CAPTURE, PROMO_FRAMES).
#include <cstdio>
#include <cstdlib>

#include "platform/hardware/vga.h"
#include "platform/host/halfblock_terminal.h"
#include "platform/host/png_capture.h"
#include "platform/host/sdl_window.h"
#include "promo/capture_mode.h"
#include "promo/intro.h"
#include "runtime/program_end.h"
#include "runtime/program_options.h"

namespace {

// Values start at 1; main passes a choice that matches neither action on to RunProgram.
enum PromoAction : int { ActionHelp = 1, ActionVersion };
constexpr rt::ProgramOption kOptions[] = {
    {"--help", ActionHelp},
    {"-h", ActionHelp},
    {"--version", ActionVersion},
};
constexpr rt::ProgramOptions kPromoOptions{"promo", kOptions, false};

int ShowHelp() {
  std::fputs(
      "usage: promo [--help | --version]\n"
      "Shows the intro in a window or in the terminal until a key is pressed.\n"
      "PROMO_CAPTURE=FILE.PNG PROMO_FRAMES=N write the picture after N frames instead.\n"
      "The manual page: man promo (in the source tree: man -l man/promo.1)\n",
      stdout);
  std::fflush(stdout);
  return 0;
}

// Settles where the picture goes before StartUp draws anything. Status 2 reports a capture request
// that cannot be carried out; status 1 reports a missing display or a PNG that could not be
// written.
void Body() {
  promo::CaptureRequest capture = promo::CaptureFromEnvironment();
  if (!capture.error.empty()) {
    std::fprintf(stderr, "promo: %s\n", capture.error.c_str());
    rt::Halt(2);
  }
  // Capture opens neither window nor terminal and turns off retrace pacing. Otherwise the terminal
  // is tried only when the window does not start.
  if (capture.active) {
    platform::SetRetracePacing(false);
  } else if (!platform::host::StartSdlWindow() && !platform::host::StartHalfblockTerminal()) {
    std::fprintf(stderr, "promo: no display and no terminal to show the intro on\n");
    rt::Halt(1);
  }

  promo::StartUp();
  if (capture.active) {
    // A key already waiting ends this run early too, since RunFrames checks after each frame.
    promo::RunFrames(capture.frames);
    // The picture must be taken before End, which switches back to text mode.
    std::string error = platform::host::WriteVgaPng(capture.file);
    if (!error.empty()) {
      std::fprintf(stderr, "promo: %s\n", error.c_str());
      rt::Halt(1);
    }
  } else {
    promo::RunFrames();
  }
  promo::End();
}

}  // namespace

int main(int argc, char** argv) {
  rt::OptionChoice choice = rt::ChooseOption(kPromoOptions, argc, argv);
  // A refused command line returns before any action is looked at.
  if (!choice.refusal.empty()) return rt::RefuseCommandLine(kPromoOptions, choice);
  if (choice.action == ActionHelp) return ShowHelp();
  if (choice.action == ActionVersion) return rt::ShowVersion("promo", "1.0");
  return rt::RunProgram(argc, argv, Body);
}
