// Operator stop requests from the host (SIGINT, SIGTERM, SIGHUP).
#pragma once

namespace zonefix::platform {

// Thrown by a host wait (keyboard, pause) when a stop signal arrives; the outermost run
// function turns it into an orderly end with exit status 128 + signal.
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

}  // namespace zonefix::platform
