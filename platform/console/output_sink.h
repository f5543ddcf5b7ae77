// Where a renderer's bytes go: the process's standard output, or a recorder in tests.
#pragma once

#include <string_view>

namespace zonefix::platform {

class OutputSink {
 public:
  virtual ~OutputSink() = default;

  // Writes all of `bytes` as one piece of output, after any queued before, waiting for room.
  virtual void Write(std::string_view bytes) = 0;
  // Starts `bytes` on their way without waiting: what the output does not take now stays
  // queued behind what was queued before. An output that never waits writes them at once.
  virtual void Queue(std::string_view bytes) { Write(bytes); }
  // Sends what the output takes now of the queued bytes, without waiting; true while some
  // are still queued.
  virtual bool Busy() { return false; }
};

}  // namespace zonefix::platform
