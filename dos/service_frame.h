// The frame around every framed DOS service: while it runs, device faults are recorded
// instead of prompting, and DosCallResult turns each DOS call into success or a code.
#pragma once

#include <cstdint>

#include "platform/files/host_file_system.h"

namespace zonefix::dos {

class DosMachine;
struct DosReply;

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

// The three routines below are inline, defined in dos/dos_machine.h (they need the machine):
// every framed service makes them.

// Installs CriticalErrorHandler unless the frame already is, and clears CriticalErrorCode.
inline void EnterServiceFrame(DosMachine& dos);

// Puts back the handler saved by EnterServiceFrame; does nothing when not installed.
inline void LeaveServiceFrame(DosMachine& dos);

// The code for one DOS call: 256 + n when DOS reported failure n, else the recorded device
// code, else 0 (success, and the call's own result stands).
inline int16_t DosCallResult(const DosMachine& dos, const DosReply& reply);

// Enters the frame for the lifetime of a service and leaves it on every path out.
class FramedService {
 public:
  explicit FramedService(DosMachine& dos) : dos_(dos) { EnterServiceFrame(dos_); }
  ~FramedService() { LeaveServiceFrame(dos_); }
  FramedService(const FramedService&) = delete;
  FramedService& operator=(const FramedService&) = delete;

 private:
  DosMachine& dos_;
};

}  // namespace zonefix::dos
