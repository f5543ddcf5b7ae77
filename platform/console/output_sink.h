// Where a renderer's bytes go: the process's standard output, or a recorder in tests.
#pragma once

#include <string_view>

namespace zonefix::platform {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Writes all of `bytes` as one piece of output.
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace zonefix::platform
