// The DOS machine of this process: the real file system and environment, with the drives
// from ZONEFIX_DRIVE_* and the process's working directory.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "dos/dos_machine.h"

namespace zonefix::dos {

// Owns the real host pieces and the machine over them; main builds one and hands
// machine() to ProgramState::host.dos.
class ProcessDos {
 public:
  explicit ProcessDos(std::span<uint8_t> dataSegment);
  // Writes the machine's notes to standard error: the console, built after this, is closed
  // by then, so the lines come after the screen.
  ~ProcessDos();

  DosMachine& machine() { return *machine_; }

 private:
  std::unique_ptr<platform::HostFileSystem> fs_;        // POSIX file system
  std::unique_ptr<platform::Environment> environment_;  // process environment
  std::unique_ptr<DosMachine> machine_;                 // built over the two
};

}  // namespace zonefix::dos
