// Finding the board configuration RODEDEZU.DAT and reading the system name and the data
// directory from it.
#pragma once

#include "dos/dos_machine.h"
#include "record/board_config.h"
#include "state/program_state.h"

namespace zonefix {

// Looks for RODEDEZU.DAT in the current directory, then along PATH; true when found, with
// its path in ConfigFilePath.
bool LocateConfigFile(ProgramState& state, dos::DosMachine& dos);

// Reads the first 256 bytes of ConfigFilePath: shows the system name on row 9 when there is
// one, and then takes UserFilePath from the data directory when that is set.
void ReadBoardConfig(ProgramState& state, dos::DosMachine& dos);

}  // namespace zonefix
