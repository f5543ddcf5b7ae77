// The screen's bytes on a file descriptor of the host.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/output_sink.h"
#include "platform/console/posix_signal_stop.h"
#include "platform/files/posix_syscalls.h"

namespace zonefix::platform {

// Writes to a file descriptor, retrying interrupted and partial writes. Bytes go out in
// order through one queue: Queue sends what the descriptor takes at once and keeps the rest
// for later (Busy, or the next Write), so that a slow terminal never holds up the work;
// Write waits until the queue has gone. Once a write fails (the terminal or pipe has gone;
// SIGPIPE is ignored), or a stop is pending and the descriptor has not taken the output by the
// stop's wait deadline (a stalled terminal), later output is dropped. After a job stop the
// stop's resume hook repaints in place of the next write.
class PosixOutput : public OutputSink {
 public:
  explicit PosixOutput(int fd, PosixSignalStop* stop = nullptr,
                       const PosixSyscalls& sys = RealPosixSyscalls())
      : sys_(sys), fd_(fd), stop_(stop) {}

  void Write(std::string_view bytes) override;
  void Queue(std::string_view bytes) override;
  bool Busy() override;
  // True once a write has failed or output was dropped.
  bool failed() const { return failed_; }

 private:
  // Appends `bytes` to the queue, unless output is dropped or the resume hook repaints in
  // their place; false then.
  bool Enqueue(std::string_view bytes);
  // Writes the queued bytes, waiting for room when `wait`, else only while the descriptor
  // takes them at once.
  void Send(bool wait);

  const PosixSyscalls& sys_;
  int fd_;                 // descriptor written to
  PosixSignalStop* stop_;  // may be null
  bool failed_ = false;    // a write failed; output is dropped
  std::string queued_;     // bytes not yet written
};

// A descriptor of its own on the terminal that `fd` writes to, opened non-blocking, so that
// a write takes what the terminal has room for and never waits; -1 when it has none.
int OpenNonBlockingTerminal(int fd, const PosixSyscalls& sys = RealPosixSyscalls());

// Writes `bytes` to `fd` without a console around it, as the lines after the screen are,
// dropping what the descriptor has not taken within `seconds` or by `deadline` (monotonic
// seconds; after a stop, the stop's wait deadline), whichever comes first, so that a
// terminal that takes no output never holds up the end of the process. Gives the errno of a
// write that failed, 0 when every byte was written or the time ran out.
int WriteWithin(int fd, std::string_view bytes, double seconds, double deadline = kNoDeadline,
                const PosixSyscalls& sys = RealPosixSyscalls());

}  // namespace zonefix::platform
