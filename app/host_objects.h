// The host objects of this process, each built once by main: one implementation per host
// (posix_host_objects.cc, windows_host_objects.cc), chosen by the CMake file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/environment.h"
#include "platform/files/file_guard.h"
#include "platform/files/host_file_system.h"

namespace zonefix {

struct HostObjects {
  std::unique_ptr<platform::HostFileSystem> files;     // the host's own file system
  std::unique_ptr<platform::Environment> environment;  // the process environment
  std::unique_ptr<platform::FileGuard> guard;          // over the descriptors of `files`
};

// Makes the process safe to run before anything is opened: standard streams that cannot be
// taken by a later file, writes that fail instead of ending the process.
void PrepareHostProcess();

// The program's arguments, without its own name, in UTF-8.
std::vector<std::string> HostArguments(int argc, char** argv);

enum class StandardStream { kOutput, kError };

// True when the standard stream is the console's terminal.
bool StandardIsTerminal(StandardStream stream);

// Writes `bytes` to standard output or error without a console around it (the lines after
// the screen), dropping what the stream has not taken within `seconds`, so that an output
// that takes nothing never holds up the end of the process. Gives the host's reason for a
// write that failed, empty when the bytes were written or the time ran out.
std::string WriteStandard(StandardStream stream, std::string_view bytes, double seconds);

// Builds the host's file system, environment and file guard.
HostObjects MakeHostObjects();

// At the very end of the process: where its console closes with it (a Windows program
// started by a double click has one of its own), asks for a key and waits for it, so that
// the last screen and the lines after it can be read; elsewhere does nothing.
void HoldClosingConsole();

}  // namespace zonefix
