// The console of a Windows process: the standard handles, console modes and the control
// handler, a console's screen drawn through the console API, which every console takes.
// TERM means nothing on Windows; NO_COLOR still turns the colours off.
#include "platform/console/bell_tone.h"
#include "platform/console/cell_screen.h"
#include "platform/console/console.h"
#include "platform/console/headless_renderer.h"
#include "platform/console/windows_clock.h"
#include "platform/console/windows_console_mode.h"
#include "platform/console/windows_console_renderer.h"
#include "platform/console/windows_keyboard.h"
#include "platform/console/windows_output.h"
#include "platform/console/windows_screen_buffer.h"
#include "platform/console/windows_stop_signal.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// What DecideConsole takes for a terminal type: a console draws the same screen as a POSIX
// terminal does.
const std::optional<std::string> kConsoleTerminal = "windows-console";

// Sounds a tone through the console's Beep, at its pitch and for its length: the console
// has no bell to write, since a BEL in its buffer would show as a glyph where the console
// does not process output.
class ConsoleBeepTone : public Tone {
 public:
  void Sound(int frequency, int ticks) override {
    if (frequency <= 0 || ticks <= 0) return;
    ::Beep(static_cast<DWORD>(frequency),
           static_cast<DWORD>(ticks * (1000 / kTicksPerSecond) + 0.5));
  }
};

}  // namespace

// Declared in the order they are built; destroyed in reverse, the control handler last.
struct WindowsConsoleDevices final : ConsoleDevices {
  explicit WindowsConsoleDevices(const ConsoleTraits& traits)
      : input(::GetStdHandle(STD_INPUT_HANDLE)),
        output_handle(::GetStdHandle(STD_OUTPUT_HANDLE)),
        mode(traits.terminal_input ? input : nullptr,
             traits.terminal_output ? output_handle : nullptr),
        output(output_handle),
        buffer(output_handle),
        clock(&stop, stop.event()) {
    if (traits.terminal_output) {
      auto console = std::make_unique<WindowsConsoleRenderer>(buffer, traits.colour);
      console_renderer = console.get();
      renderer = std::move(console);
      tone = std::make_unique<ConsoleBeepTone>();
    } else {
      renderer = std::make_unique<HeadlessRenderer>(output);
      tone = std::make_unique<SilentTone>();
    }
    screen = std::make_unique<CellScreen>(*renderer);
    if (traits.terminal_input) {
      auto console_keyboard = std::make_unique<WindowsConsoleKeyboard>(input, &stop, stop.event());
      // A resized buffer is drawn anew at once, also while a key is awaited.
      if (console_renderer != nullptr) {
        console_keyboard->set_on_resize([this] {
          if (console_renderer->Refit()) screen->Present(PresentReason::kBeforeKey);
        });
      }
      keyboard = std::move(console_keyboard);
    } else {
      keyboard = std::make_unique<WindowsStreamKeyboard>(input, &stop, stop.event());
    }
    handout = {screen.get(), keyboard.get(), &clock, tone.get(), &stop};
  }

  // A Windows console takes output at once: nothing waits after a stop, and the deadline
  // stays the default's.
  void Finish() override {
    if (console_renderer != nullptr) console_renderer->Finish();
  }

  WindowsStopSignal stop;
  HANDLE input;
  HANDLE output_handle;
  WindowsConsoleMode mode;  // of the consoles among the standard handles
  WindowsOutput output;
  WindowsScreenBuffer buffer;  // the output console's cells, when it is a console
  WindowsClock clock;
  std::unique_ptr<Renderer> renderer;
  WindowsConsoleRenderer* console_renderer = nullptr;  // the renderer when it is the console's
  std::unique_ptr<Tone> tone;
  std::unique_ptr<CellScreen> screen;
  std::unique_ptr<Keyboard> keyboard;
};

ConsoleTraits HostConsoleTraits(const Environment& environment) {
  return DecideConsole(IsConsoleHandle(::GetStdHandle(STD_INPUT_HANDLE)),
                       IsConsoleHandle(::GetStdHandle(STD_OUTPUT_HANDLE)), kConsoleTerminal,
                       environment.Get("NO_COLOR"));
}

bool HostTerminalSize(int& columns, int& rows) {
  return ConsoleWindowSize(::GetStdHandle(STD_OUTPUT_HANDLE), columns, rows);
}

std::unique_ptr<ConsoleDevices> MakeConsoleDevices(const ConsoleTraits& traits) {
  return std::make_unique<WindowsConsoleDevices>(traits);
}

}  // namespace zonefix::platform
