// Reading a small text file whole through the host file system: the one way the options'
// files (a plan, an emulator config) are read, on every host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/files/host_file_system.h"

namespace zonefix::platform {

// What reading a whole file gave: its bytes, or why there are none.
struct TextFileRead {
  std::optional<std::string> text;  // the file's bytes; nothing when it could not be read
  std::string reason;               // why not: the host's text, or "larger than N MiB"
};

// Reads the host file `path` whole, in chunks up to a short one, so that the size as read is
// what counts; a file larger than `limit` bytes is refused. The file is only read.
TextFileRead ReadTextFile(HostFileSystem& files, const std::string& path, std::size_t limit);

}  // namespace zonefix::platform
