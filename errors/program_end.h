// How a run ends: the exit statuses and the exception that carries control from Shutdown
// to the outermost run function.
#pragma once

namespace zonefix {

// Exit statuses of the program.
inline constexpr int kExitUpdated = 0;       // the update ran to its end
inline constexpr int kExitNothingDone = 1;   // nothing was written: cancel, missing or refused file
inline constexpr int kExitServiceError = 2;  // a DOS service failed ("ECode error:")
inline constexpr int kExitFault = 3;         // a run-time fault was reported by ErrorTrap
inline constexpr int kExitSignalBase = 128;  // plus the number of the stop signal

// Thrown by Shutdown once the program has ended; only the outermost run function catches
// it, and it then returns ProgramState::ExitStatus.
struct ProgramEnded {};

}  // namespace zonefix
