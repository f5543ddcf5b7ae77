// Shows the screen routines on the real console, for the terminal checks: the title frame,
// a bright line, control bytes, a key prompt and a pause, then a plain end on row 23.
#include <iostream>

#include "platform/console/console.h"
#include "platform/console/screen.h"
#include "platform/console/stop_signal.h"
#include "platform/files/posix_environment.h"
#include "screen/colours.h"
#include "screen/frame.h"
#include "screen/prompt.h"
#include "state/program_state.h"

namespace {

using zonefix::ProgramState;

// Writes `text` centred on `row`.
void Centre(ProgramState& state, int row, const zonefix::Text& text) {
  state.host->screen->MoveCursor(row, 1);
  state.MessageText = text;
  zonefix::ShowMessage(state);
}

// Describes the key that ended the prompt.
zonefix::Text AnswerText(const ProgramState& state) {
  if (state.KeyboardEnded == zonefix::TRUE) return "end of input";
  if (state.KeyAnswer == "\r") return "Enter";
  if (state.KeyAnswer == "\x1b") return "Escape";
  return state.KeyAnswer;
}

void Run(ProgramState& state) {
  state.TitleLines = {"Telephone Area Code Updater", "Screen check", "Inland Empire Board"};
  zonefix::ShowTitleFrame(state);
  Centre(state, 7, "Telephone Area Code Updater: 714 = 714/909");
  state.ForeColour = 15;
  state.BackColour = 0;
  zonefix::SetColours(state);
  Centre(state, 9, "Bright line");
  Centre(state, 11, "Control bytes: \x01\x1b[31mred\x07");
  state.ForeColour = 7;
  state.BackColour = 0;
  zonefix::SetColours(state);
  Centre(state, 13, "OK to proceed [Y/n]: ");
  state.AllowedKeys = "YN\r";
  zonefix::PromptKey(state);
  Centre(state, 15, "Answer: " + AnswerText(state));
  state.BeepFrequency = 660;
  zonefix::Beep(state);
  state.PauseSeconds = 1;
  zonefix::Pause(state);
  state.host->screen->SetColourPair(7, 0);
  state.host->screen->MoveCursor(23, 1);
}

}  // namespace

int main() {
  zonefix::platform::PosixEnvironment environment;
  std::string error;
  auto console = zonefix::platform::Console::Open(environment, error);
  if (!console) {
    std::cerr << error << '\n';
    return 1;
  }
  zonefix::Host host;
  console->Attach(host);
  ProgramState state;
  state.host = &host;
  try {
    Run(state);
  } catch (const zonefix::platform::StopSignalled& stop) {
    return 128 + stop.signal;
  }
  return 0;
}
