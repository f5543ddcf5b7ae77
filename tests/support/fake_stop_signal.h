// Test double of the stop signals: a test raises one by setting `pending`.
#pragma once

#include "platform/console/stop_signal.h"

namespace zonefix::testing {

class FakeStopSignal : public platform::StopSignal {
 public:
  int Pending() override {
    ++checks;
    if (raise_after_checks > 0 && checks >= raise_after_checks) pending = signal;
    return pending;
  }

  int pending = 0;              // signal reported as received, 0 for none
  long checks = 0;              // how often Pending was asked
  long raise_after_checks = 0;  // when > 0, `signal` becomes pending at that check
  int signal = 2;               // the signal raised by raise_after_checks
};

}  // namespace zonefix::testing
