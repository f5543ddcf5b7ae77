// Doubles that end a whole run the hard ways, and the small board of the run-end tests.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/console/stop_signal.h"
#include "state/program_state.h"
#include "support/fake_keyboard.h"
#include "support/user_file_builder.h"
#include "update/report/run_summary.h"

namespace zonefix::testing {

// The run's summary lines under `rule`, one after another with a line end between two.
inline std::string SummaryLines(const ProgramState& state, MoveRule rule = MoveRule::kPositional) {
  std::string text;
  for (const std::string& line : RunSummaryLines(state, rule)) {
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

// Three users: the first and the third move.
inline std::string ThreeUsers() {
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .voice = "213-555-0100"})
      .Add({.name = "CY DEE", .data = "714-989-0000"});
  return users.Bytes();
}

// A keyboard that faults when asked for a key.
class FaultingKeyboard : public FakeKeyboard {
 public:
  using FakeKeyboard::FakeKeyboard;
  std::optional<platform::KeyStroke> ReadKey() override { throw std::out_of_range("keys"); }
};

// A stop signal (SIGTERM) that arrives once record 2 has been handled.
class StopAfterSecondRecord : public platform::StopSignal {
 public:
  explicit StopAfterSecondRecord(const ProgramState& state) : state_(state) {}
  int Pending() override { return state_.RecordNumber >= 2 ? 15 : 0; }

 private:
  const ProgramState& state_;
};

}  // namespace zonefix::testing
