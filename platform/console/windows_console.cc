// The console of a Windows process: the standard handles, console modes and the control
// handler. A handle counts as a console only when GetConsoleMode accepts it; TERM means
// nothing on Windows, NO_COLOR still turns the colours off.
#include "platform/console/bell_tone.h"
#include "platform/console/cell_screen.h"
#include "platform/console/console.h"
#include "platform/console/headless_renderer.h"
#include "platform/console/terminal_renderer.h"
#include "platform/console/windows_clock.h"
#include "platform/console/windows_console_mode.h"
#include "platform/console/windows_keyboard.h"
#include "platform/console/windows_output.h"
#include "platform/console/windows_stop_signal.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// What DecideConsole takes for a terminal type: a console with virtual-terminal output
// draws the same screen as a POSIX terminal does.
const std::optional<std::string> kConsoleTerminal = "windows-console";

}  // namespace

// Declared in the order they are built; destroyed in reverse, the control handler last.
struct Console::Parts {
  explicit Parts(const ConsoleTraits& traits)
      : input(::GetStdHandle(STD_INPUT_HANDLE)),
        output_handle(::GetStdHandle(STD_OUTPUT_HANDLE)),
        mode(traits.terminalInput ? input : nullptr,
             traits.terminalOutput ? output_handle : nullptr),
        output(output_handle),
        clock(&stop, stop.event()) {
    if (traits.terminalInput) {
      keyboard = std::make_unique<WindowsConsoleKeyboard>(input, &stop, stop.event());
    } else {
      keyboard = std::make_unique<WindowsStreamKeyboard>(input, &stop, stop.event());
    }
    // A console that refuses virtual-terminal output (before Windows 10) gets the plain
    // snapshots, not escape sequences shown as text.
    if (traits.terminalOutput && mode.output_active()) {
      auto terminal = std::make_unique<TerminalRenderer>(output, traits.colour);
      // The console's size as it starts; Windows tells of a resize only through input
      // records, which the keyboard does not ask for.
      int columns = 0;
      int rows = 0;
      if (ConsoleWindowSize(output_handle, columns, rows))
        terminal->set_terminal_size(columns, rows);
      terminal_renderer = terminal.get();
      tone = std::make_unique<BellTone>(*terminal);
      renderer = std::move(terminal);
      SetWindowsRescueOutput(output_handle);
    } else {
      renderer = std::make_unique<HeadlessRenderer>(output);
      tone = std::make_unique<SilentTone>();
    }
    screen = std::make_unique<CellScreen>(*renderer);
  }

  WindowsStopSignal stop;
  HANDLE input;
  HANDLE output_handle;
  WindowsConsoleMode mode;  // of the consoles among the standard handles
  WindowsOutput output;
  WindowsClock clock;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Renderer> renderer;
  TerminalRenderer* terminal_renderer = nullptr;  // the renderer when it is a terminal one
  std::unique_ptr<Tone> tone;
  std::unique_ptr<CellScreen> screen;
};

std::unique_ptr<Console> Console::Open(const Environment& environment, std::string& error) {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const bool output_console = IsConsoleHandle(output);
  const ConsoleTraits traits = DecideConsole(IsConsoleHandle(input), output_console,
                                             kConsoleTerminal, environment.Get("NO_COLOR"));
  if (traits.terminalOutput) {
    int columns = 0;
    int rows = 0;
    if (ConsoleWindowSize(output, columns, rows)) {
      error = TerminalSizeProblem(columns, rows);
      if (!error.empty()) return nullptr;
    }
  }
  error.clear();
  return std::unique_ptr<Console>(new Console(traits));
}

Console::Console(const ConsoleTraits& traits)
    : traits_(traits), parts_(std::make_unique<Parts>(traits)) {}

Console::~Console() {
  parts_->screen->Present(PresentReason::kEnd);
  if (parts_->terminal_renderer != nullptr) parts_->terminal_renderer->Finish();
  SetWindowsRescueOutput(nullptr);
}

void Console::Attach(Host& host) {
  host.screen = parts_->screen.get();
  host.keyboard = parts_->keyboard.get();
  host.clock = &parts_->clock;
  host.tone = parts_->tone.get();
  host.stop = &parts_->stop;
}

}  // namespace zonefix::platform
