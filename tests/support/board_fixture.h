// A whole board for tests of the program: drive C is a scratch directory holding
// C:\WC30\RODEDEZU.DAT (data directory C:\WC30\DATA\) and C:\WC30\DATA\ALLUSERS.DAT, the
// working directory is C:\WC30, and the screen, keyboard, clock, tone and stop are doubles.
//
//   BoardFixture board;
//   board.WriteUsers(users.Bytes());
//   board.console.keyboard.Type('Y');
//   EXPECT_EQ(board.Run(), 0);
//   EXPECT_EQ(board.Users(), expected);
#pragma once

#include <string>

#include "platform/console/screen.h"
#include "state/program_state.h"
#include "support/dos_fixture.h"
#include "support/fake_host.h"
#include "support/recording_output.h"
#include "update/run/run_objects.h"

namespace zonefix::testing {

class BoardFixture {
 public:
  static constexpr const char* kConfigFile = "WC30/RODEDEZU.DAT";
  static constexpr const char* kUserFile = "WC30/DATA/ALLUSERS.DAT";

  // An empty board directory C:\WC30 with C:\WC30\DATA below it, and no files yet; in
  // memory unless the test needs the real disk.
  explicit BoardFixture(Storage storage = Storage::kMemory);

  // Writes RODEDEZU.DAT; by default the system "SUNSET BBS" with data in C:\WC30\DATA\.
  void WriteConfig(const std::string& bytes);
  void WriteConfig();
  // Writes the standard RODEDEZU.DAT and `bytes` as ALLUSERS.DAT.
  void WriteBoard(const std::string& users);
  // The content of ALLUSERS.DAT now.
  std::string Users() const;

  // Runs the whole program with `run`'s plan, backup and report and returns its exit status;
  // the DOS machine writes to the host's standard error, as the run does.
  int Run();

  // The presentation made last for `reason`; the screen as it is when there was none.
  platform::CellGrid LastPresented(platform::PresentReason reason) const;
  // Columns 1-80 of a row of `cells`, trailing blanks removed.
  static std::string RowOf(const platform::CellGrid& cells, int row);

  ProgramState& state() { return dos.state(); }
  FakeScreen& screen() { return console.screen; }

  DosFixture dos;          // drive C and the DOS machine
  FakeConsole console;     // screen, keyboard, clock, tone, stop
  RunObjects run;          // the plan, the backup of an undo and the report the run is given
  RecordingOutput errors;  // standard error, unless a test wires its own
};

}  // namespace zonefix::testing
