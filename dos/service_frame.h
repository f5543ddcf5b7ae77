// The state of the frame around every framed DOS service: while it runs, device faults are
// recorded instead of prompting. The frame's routines are DosMachine's (dos/dos_machine.h):
// EnterServiceFrame, LeaveServiceFrame, DosCallResult and FramedService over them.
#pragma once

#include <cstdint>

#include "platform/files/host_file_system.h"

namespace zonefix::dos {

// The critical-error handler in force when the frame was installed.
struct SavedHandler {
  platform::CriticalErrorHook* handler = nullptr;  // may itself be none
  bool installed = false;                          // false: the frame is not installed
};

// The one frame state of the program.
struct ServiceFrameState {
  SavedHandler SavedCriticalHandler;  // what LeaveServiceFrame puts back
  uint16_t CriticalErrorCode = 0;     // device code recorded since the service began; 0: none
};

// Installed on the critical-error call while a framed service runs.
class CriticalErrorHandler : public platform::CriticalErrorHook {
 public:
  explicit CriticalErrorHandler(ServiceFrameState& frame) : frame_(frame) {}

  // Records the low 8 bits of the device code and tells the host to fail the call.
  int OnCriticalError(uint8_t device_code) override;

 private:
  ServiceFrameState& frame_;  // where the code is recorded
};

}  // namespace zonefix::dos
