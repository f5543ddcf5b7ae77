// The host objects of a POSIX process.
#include <unistd.h>

#include <cstring>

#include "app/host_objects.h"
#include "platform/console/posix_output.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_environment.h"
#include "platform/files/posix_file_guard.h"
#include "platform/files/posix_file_system.h"
#include "platform/files/posix_standard_descriptors.h"

namespace zonefix {

void PrepareHostProcess() {
  platform::FillStandardDescriptors();
  // A write to a closed pipe then comes back as an error code, which WriteStandard can put into
  // words.
  platform::IgnoreWriteSignals();
}

std::vector<std::string> HostArguments(int argc, char** argv) {
  // Skips argv[0], so argc must be at least 1; an argc of 3 gives two arguments, their bytes
  // unconverted.
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool StandardIsTerminal(StandardStream stream) {
  // isatty gives 0 for a pipe, a file or a closed descriptor, so ErrorLines holds nothing back
  // there.
  return isatty(stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

std::string WriteStandard(StandardStream stream, std::string_view bytes, double seconds,
                          double deadline) {
  const int error = platform::WriteWithin(
      stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO, bytes, seconds, deadline);
  // Callers test for empty to know nothing failed; strerror's shared buffer is copied into the
  // returned string.
  return error == 0 ? std::string() : std::strerror(error);
}

HostObjects MakeHostObjects() {
  HostObjects objects;
  objects.files = std::make_unique<platform::PosixFileSystem>();
  objects.environment = std::make_unique<platform::PosixEnvironment>();
  objects.guard = platform::MakePosixFileGuard();
  return objects;
}

// A terminal outlives the process: nothing to hold.
void HoldClosingConsole() {}

}  // namespace zonefix
