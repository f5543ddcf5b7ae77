/*
 * Refuses a too-small terminal before any device is built, then builds the devices, lends them to
 * a Host and ends them in order on destruction.
 */
#include "platform/console/console.h"

#include "platform/console/screen.h"

namespace zonefix::platform {

ConsoleTraits DecideConsole(bool stdin_is_terminal, bool stdout_is_terminal,
                            const std::optional<std::string>& term,
                            const std::optional<std::string>& no_colour) {
  ConsoleTraits traits;
  traits.terminal_input = stdin_is_terminal;
  // The order matters: `*term` is read only once `term` is known to hold a value.
  traits.terminal_output = stdout_is_terminal && term && !term->empty() && *term != "dumb";
  traits.colour = traits.terminal_output && (!no_colour || no_colour->empty());
  return traits;
}

std::string TerminalSizeProblem(int columns, int rows) {
  // A size of zero or below counts as unknown and is accepted.
  if (columns <= 0 || rows <= 0) return {};
  if (columns >= kScreenColumns && rows >= kLeastTerminalRows) return {};
  return "the terminal is " + std::to_string(columns) + " columns by " + std::to_string(rows) +
         " rows; it needs at least " + std::to_string(kScreenColumns) + " columns and " +
         std::to_string(kLeastTerminalRows) + " rows";
}

std::unique_ptr<Console> Console::Open(const Environment& environment, std::string& error) {
  const ConsoleTraits traits = HostConsoleTraits(environment);
  int columns = 0;
  int rows = 0;
  error.clear();
  // When the size can't be had, `error` stays empty and opening goes on.
  if (traits.terminal_output && HostTerminalSize(columns, rows)) {
    error = TerminalSizeProblem(columns, rows);
  }
  if (!error.empty()) return nullptr;
  // The constructor is private, so std::make_unique could not call it.
  return std::unique_ptr<Console>(new Console(traits));
}

Console::Console(const ConsoleTraits& traits)
    : traits_(traits), devices_(MakeConsoleDevices(traits)) {}

Console::~Console() {
  // The last frame must go out before Finish ends the output; kEnd skips the progress pacing, so
  // it is not held back.
  devices_->handout.screen->Present(PresentReason::kEnd);
  devices_->Finish();
}

double Console::StopWaitDeadline() const {
  return devices_->StopWaitDeadline();
}

// The host gets plain pointers that `devices_` still owns, so it must not use them after this
// console is destroyed.
void Console::Attach(Host& host) {
  const ConsoleDevices::Handout& devices = devices_->handout;
  host.screen = devices.screen;
  host.keyboard = devices.keyboard;
  host.clock = devices.clock;
  host.tone = devices.tone;
  host.stop = devices.stop;
}

}  // namespace zonefix::platform
