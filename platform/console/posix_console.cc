// The console of a POSIX process: standard input and output, termios and signals.
#include <unistd.h>

#include "platform/console/bell_tone.h"
#include "platform/console/cell_screen.h"
#include "platform/console/console.h"
#include "platform/console/headless_renderer.h"
#include "platform/console/posix_clock.h"
#include "platform/console/posix_keyboard.h"
#include "platform/console/posix_locale.h"
#include "platform/console/posix_output.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/console/posix_terminal_mode.h"
#include "platform/console/posix_terminfo.h"
#include "platform/console/terminal_renderer.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

// The descriptor the screen is written to: on a terminal one of its own that never blocks,
// so that a frame the terminal takes in part stays queued and the work goes on; standard
// output where there is none.
class ScreenDescriptor {
 public:
  explicit ScreenDescriptor(bool terminal)
      : own_(terminal ? OpenNonBlockingTerminal(kOutputFd) : -1) {}
  ~ScreenDescriptor() {
    if (own_ >= 0) RealPosixSyscalls().close(own_);
  }
  ScreenDescriptor(const ScreenDescriptor&) = delete;
  ScreenDescriptor& operator=(const ScreenDescriptor&) = delete;

  int fd() const { return own_ >= 0 ? own_ : kOutputFd; }

 private:
  int own_;  // the descriptor of its own, -1 when none
};

}  // namespace

// Declared in the order they are built; destroyed in reverse, the signal handlers last.
struct PosixConsoleDevices final : ConsoleDevices {
  explicit PosixConsoleDevices(const ConsoleTraits& traits)
      : raw_mode(traits.terminal_input ? kInputFd : -1),
        screen_fd(traits.terminal_output),
        output(screen_fd.fd(), &stop),
        keyboard(kInputFd, traits.terminal_input ? KeyInput::kTerminal : KeyInput::kBytes, &stop),
        clock(&stop),
        glyphs(GlyphsInCharset(traits.charset.empty() ? "UTF-8" : traits.charset)) {
    if (traits.terminal_output) {
      auto terminal =
          std::make_unique<TerminalRenderer>(output, traits.colour, glyphs, traits.abilities);
      terminal_renderer = terminal.get();
      renderer = std::move(terminal);
      SetRescueOutput(kOutputFd, traits.abilities.cursor_visibility);
    } else {
      renderer = std::make_unique<HeadlessRenderer>(output, glyphs);
    }
    screen = std::make_unique<CellScreen>(*renderer);
    if (terminal_renderer == nullptr) {
      tone = std::make_unique<SilentTone>();
    } else {
      tone = std::make_unique<BellTone>(*screen, *terminal_renderer);
      // Back from a job stop the terminal shows what others left, and after a resize the
      // screen must fit anew: repaint every cell.
      FitTerminal();
      stop.set_on_resume([this] {
        FitTerminal();
        screen->Present(PresentReason::kBeforeKey);
      });
    }
    handout = {screen.get(), &keyboard, &clock, tone.get(), &stop};
  }

  void Finish() override {
    if (terminal_renderer != nullptr) terminal_renderer->Finish();
    SetRescueOutput(-1);
  }
  double StopWaitDeadline() const override { return stop.WaitDeadline(); }

  // Gives the terminal renderer the terminal's size, which makes it repaint every cell.
  void FitTerminal() {
    int columns = 0;
    int rows = 0;
    if (HostTerminalSize(columns, rows) && columns > 0 && rows > 0) {
      terminal_renderer->set_terminal_size(columns, rows);
    } else {
      terminal_renderer->Invalidate();
    }
  }

  PosixSignalStop stop;
  PosixRawMode raw_mode;  // of the keyboard's terminal, when it is one
  ScreenDescriptor screen_fd;
  PosixOutput output;
  PosixKeyboard keyboard;
  PosixClock clock;
  GlyphSet glyphs;  // the screen's glyphs in the locale's character set
  std::unique_ptr<Renderer> renderer;
  TerminalRenderer* terminal_renderer = nullptr;  // the renderer when it is a terminal one
  std::unique_ptr<CellScreen> screen;
  std::unique_ptr<Tone> tone;  // rings after the frame the screen holds back
};

ConsoleTraits HostConsoleTraits(const Environment& environment) {
  const PosixSyscalls& sys = RealPosixSyscalls();
  ConsoleTraits traits = DecideConsole(sys.isatty(kInputFd) == 1, sys.isatty(kOutputFd) == 1,
                                       environment.Get("TERM"), environment.Get("NO_COLOR"));
  traits.charset = LocaleCharset(environment);
  // What the terminal takes is asked once, here; one that cannot be drawn on gets snapshots.
  if (traits.terminal_output) {
    const std::optional<TerminalAbilities> abilities =
        TerminalAbilitiesOf(environment.Get("TERM").value_or(""), traits.notice);
    traits.terminal_output = abilities.has_value();
    traits.colour = traits.colour && abilities && abilities->colours;
    if (abilities) traits.abilities = *abilities;
  }
  return traits;
}

bool HostTerminalSize(int& columns, int& rows) {
  winsize size{};
  if (RealPosixSyscalls().window_size(kOutputFd, &size) != 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

std::unique_ptr<ConsoleDevices> MakeConsoleDevices(const ConsoleTraits& traits) {
  return std::make_unique<PosixConsoleDevices>(traits);
}

}  // namespace zonefix::platform
