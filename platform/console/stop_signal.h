// Operator stop requests from the host (SIGINT, SIGTERM, SIGHUP and the other signals that
// would end the process).
#pragma once

#include <limits>

namespace zonefix::platform {

// A deadline that never comes.
inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// Every wait after a stop (the screen's last output, the lines after the screen) ends this
// long after the stop was first seen, all of them together, so that a stop ends the run well
// within a second also on a slow machine.
inline constexpr double kStopWaitSeconds = 0.5;

// Thrown by the stop check when a stop signal has arrived; the outermost run function turns
// it into an orderly end with exit status 128 + signal.
struct StopSignalled {
  int signal = 0;
};

// Abstract so that tests can raise a stop without a real signal.
class StopSignal {
 public:
  virtual ~StopSignal() = default;

  // The number of a stop signal received and not yet handled, or 0.
  virtual int Pending() = 0;
};

// The one stop check: throws StopSignalled when `stop` (null: none) has a stop pending.
inline void ThrowIfStopRequested(StopSignal* stop) {
  if (stop == nullptr) return;
  if (const int signal = stop->Pending(); signal != 0) throw StopSignalled{signal};
}

}  // namespace zonefix::platform
