/*
 * Sets up a board directory, boots the DOS machine in it and wires the doubles and the error
 * recorder into the state's host, so that the whole program can run against files that a test
 * writes before and reads after.
 */
#include "support/board_fixture.h"

#include "support/user_file_builder.h"
#include "update/run/run_sequence.h"

namespace zonefix::testing {

BoardFixture::BoardFixture(Storage storage) : dos(storage) {
  dos.temp.MakeDirectory("WC30/DATA");
  dos.Boot("WC30");
  // The state already has the DOS fixture's host, so the doubles go into that one and the
  // console's own host stays unused.
  console.Attach(dos.state());
  dos.state().host->errors = &errors;
}

void BoardFixture::WriteConfig(const std::string& bytes) {
  dos.temp.WriteFile(kConfigFile, bytes);
}

void BoardFixture::WriteConfig() {
  WriteConfig(ConfigBytes("SUNSET BBS", "C:\\WC30\\DATA\\"));
}

void BoardFixture::WriteBoard(const std::string& users) {
  WriteConfig();
  dos.temp.WriteFile(kUserFile, users);
}

std::string BoardFixture::Users() const {
  return dos.temp.ReadFile(kUserFile);
}

int BoardFixture::Run() {
  // As main does: the DOS machine tells the operator through the run's standard error.
  dos.machine().set_error_stream(state().host->errors);
  return RunZonefix(state(), dos.machine(), run);
}

platform::CellGrid BoardFixture::LastPresented(platform::PresentReason reason) const {
  const auto& presented = console.screen.recorder.presented;
  for (auto it = presented.rbegin(); it != presented.rend(); ++it) {
    if (it->reason == reason) return it->cells;
  }
  return console.screen.Cells();
}

std::string BoardFixture::RowOf(const platform::CellGrid& cells, int row) {
  std::string text;
  // Rows count from 1, so row 1 is cells[0].
  for (const platform::Cell& cell : cells[row - 1])
    text.push_back(static_cast<char>(cell.character));
  // In an all-blank row nothing is found, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace zonefix::testing
