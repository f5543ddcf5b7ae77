// A board for one fuzz input: a scratch drive C with the program's state wired to the test
// doubles (screen, keyboard, clock, tone, stop, and the recording host file system).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "state/program_state.h"
#include "support/dos_fixture.h"
#include "support/fake_host.h"

namespace zonefix::fuzzing {

// Where the board files lie below drive C, and the program's working directory.
inline constexpr const char* kBoardDirectory = "WC30";
inline constexpr const char* kConfigFile = "WC30/RODEDEZU.DAT";
inline constexpr const char* kUserFile = "WC30/DATA/ALLUSERS.DAT";
// UserFilePath of the files above, as the configuration names it.
inline constexpr const char* kUserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";

class FuzzBoard {
 public:
  // Writes both board files (either may be empty) and boots DOS in C:\WC30 with
  // the exchange table built.
  FuzzBoard(std::string_view config, std::string_view users);

  // Runs `step` until it returns (true) or the run ends (false), which then ends through
  // Shutdown as the outermost run function ends it. Any other way out is a finding and
  // aborts.
  bool Run(const std::function<void(ProgramState&)>& step);

  ProgramState& state() { return dos_.state(); }
  dos::DosMachine& machine() { return dos_.machine(); }
  testing::FakeHostFileSystem& fs() { return dos_.fs; }
  testing::FakeScreen& screen() { return console_.screen; }
  // The current bytes of a board file.
  std::string Read(const char* relative) const { return dos_.temp.ReadFile(relative); }

 private:
  testing::DosFixture dos_;
  testing::FakeConsole console_;
};

// Aborts with `what` on standard error when `holds` is false: a finding.
void Require(bool holds, const char* what);

}  // namespace zonefix::fuzzing
