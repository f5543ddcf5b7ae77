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

// Writes to a file descriptor, retrying interrupted and partial writes. Once a write fails
// (the terminal or pipe has gone away) later output is dropped.
class FdOutput : public OutputSink {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}

  void Write(std::string_view bytes) override;
  // True once a write has failed.
  bool Failed() const { return failed_; }

 private:
  int fd_;               // descriptor written to
  bool failed_ = false;  // a write failed; output is dropped
};

}  // namespace zonefix::platform
