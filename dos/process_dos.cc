#include "dos/process_dos.h"

#include "platform/files/posix_environment.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/read_ahead_file_system.h"

namespace zonefix::dos {

ProcessDos::ProcessDos(std::span<uint8_t> dataSegment)
    : fs_(std::make_unique<platform::ReadAheadFileSystem>(
          std::make_unique<platform::PosixFileSystem>())),
      environment_(std::make_unique<platform::PosixEnvironment>()),
      machine_(std::make_unique<DosMachine>(*fs_, *environment_, dataSegment)) {}

ProcessDos::~ProcessDos() = default;

}  // namespace zonefix::dos
