// Operator stop requests from the host (SIGINT, SIGTERM, SIGHUP and the other signals that
// would end the process).
#pragma once

namespace zonefix::platform {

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
