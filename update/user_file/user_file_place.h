// Where the files of the run are on the host, as the operator must see them: the user file
// that is to be rewritten, shown before the answer, and where a board file that is missing
// was looked for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dos/dos_machine.h"
#include "state/program_state.h"

namespace zonefix {

// The user file as the prompt screen names it.
struct UserFilePlace {
  std::string host_path;           // host path of UserFilePath; empty when it does not resolve
  std::optional<int64_t> records;  // its records after the header, when the header was read
  std::string board_directory;     // host directory in which RODEDEZU.DAT was found
  bool outside = false;            // the user file does not lie below board_directory
};

// Finds UserFilePath and ConfigFilePath on the host and counts the user file's records from
// its header's record length and its size (reading only), and names the file on standard
// error, with a warning when it lies outside the directory of RODEDEZU.DAT.
UserFilePlace FindUserFilePlace(ProgramState& state, dos::DosMachine& dos);

// Writes on the prompt screen the user file's host path and record count (row 17) and, for a
// file outside the board's directory, the warning that Enter answers N (row 19).
void ShowUserFilePlace(ProgramState& state, const UserFilePlace& place);

// Keeps in LookedAt where UserFilePath, which is not there, was looked for: " at HOST_PATH",
// or ": drive X is not mapped".
void NoteUserFileLookedAt(ProgramState& state, dos::DosMachine& dos);

// Keeps in LookedAt where RODEDEZU.DAT was looked for: the working directory and PATH.
void NoteConfigLookedAt(ProgramState& state, dos::DosMachine& dos);

}  // namespace zonefix
