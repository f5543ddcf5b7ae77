/*
 * Puts the DOS machine together from POSIX host pieces and prints its notes when it goes.
 */
#include "dos/process_dos.h"

#include <cstdio>

#include "platform/files/posix_environment.h"
#include "platform/files/posix_file_system.h"

namespace zonefix::dos {

// Members are initialised in the order they are declared, so the file system and environment must
// stay declared before the machine.
ProcessDos::ProcessDos(std::span<uint8_t> dataSegment)
    : fs_(std::make_unique<platform::PosixFileSystem>()),
      environment_(std::make_unique<platform::PosixEnvironment>()),
      machine_(std::make_unique<DosMachine>(*fs_, *environment_, dataSegment)) {}

ProcessDos::~ProcessDos() {
  for (const std::string& note : machine_->notes()) std::fprintf(stderr, "%s\n", note.c_str());
}

}  // namespace zonefix::dos
