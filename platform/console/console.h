// The real console of the process: screen on standard output, keyboard on standard input,
// clock, tone and stop signals, decided once at start and put back when it ends. The
// decisions, the hand-out of the devices and the end are host-neutral (console.cc); each host
// builds the devices in its own file (posix_console.cc, windows_console.cc).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/console/stop_signal.h"
#include "platform/console/terminal_abilities.h"
#include "platform/files/environment.h"
#include "platform/host.h"

namespace zonefix::platform {

// What the process has, from its descriptors and environment.
struct ConsoleTraits {
  bool terminal_input = false;   // standard input is a terminal: raw mode, key sequences
  bool terminal_output = false;  // standard output is a usable terminal: drawn with sequences
  bool colour = false;           // the terminal shows colours
  std::string charset;           // the output's character set, as the locale gives it; empty: UTF-8
  TerminalAbilities abilities;   // the sequences the output terminal takes
  std::string notice;            // a line for standard error about the terminal; empty: none
};

// A terminal counts for the screen only with TERM set and not "dumb"; NO_COLOR, when set and
// not empty, turns the colours off (an empty NO_COLOR leaves them on, as its convention says).
ConsoleTraits DecideConsole(bool stdin_is_terminal, bool stdout_is_terminal,
                            const std::optional<std::string>& term,
                            const std::optional<std::string>& no_colour);

// The message refusing a terminal smaller than 80 x 24, or empty when it is large enough
// (or its size is not known).
std::string TerminalSizeProblem(int columns, int rows);

// The devices a console builds on its host, as the console hands them out and ends them.
class ConsoleDevices {
 public:
  virtual ~ConsoleDevices() = default;
  // Ends the output once the last screen is shown: attributes, cursor and the terminal.
  virtual void Finish() = 0;
  // When the waits for output after a stop give up (monotonic seconds), kNoDeadline while
  // none came or when output is never waited for.
  virtual double StopWaitDeadline() const { return kNoDeadline; }

  // The devices Attach points the host at, set by the host's devices once built.
  struct Handout {
    CellScreen* screen = nullptr;
    Keyboard* keyboard = nullptr;
    Clock* clock = nullptr;
    Tone* tone = nullptr;
    StopSignal* stop = nullptr;
  };
  Handout handout;
};

// What the host's standard input and output are, from their descriptors and `environment`.
ConsoleTraits HostConsoleTraits(const Environment& environment);
// The size of the output terminal; false when it is not known.
bool HostTerminalSize(int& columns, int& rows);
// Builds the host's devices for a console of `traits`, in the order they need each other.
std::unique_ptr<ConsoleDevices> MakeConsoleDevices(const ConsoleTraits& traits);

class Console {
 public:
  // Builds the console for standard input and output. When the output terminal is too
  // small it changes nothing, sets `error` to a message for standard error and gives null.
  static std::unique_ptr<Console> Open(const Environment& environment, std::string& error);

  // Shows the last screen, resets attributes, shows the cursor and gives back the
  // terminal mode and signal handlers.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Points the host's screen, keyboard, clock, tone and stop at this console.
  void Attach(Host& host);

  const ConsoleTraits& Traits() const { return traits_; }
  // When the waits after a stop give up (monotonic seconds), kNoDeadline while none came:
  // the lines written after the console has gone keep it too.
  double StopWaitDeadline() const;

 private:
  explicit Console(const ConsoleTraits& traits);

  ConsoleTraits traits_;
  std::unique_ptr<ConsoleDevices> devices_;  // the real host devices, built in order
};

}  // namespace zonefix::platform
