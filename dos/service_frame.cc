/*
 * Keeps the latest device code in the frame state, where DosCallResult finds it.
 */
#include "dos/service_frame.h"

#include "dos/dos_machine.h"

namespace zonefix::dos {

int CriticalErrorHandler::OnCriticalError(uint8_t deviceCode) {
  frame_.CriticalErrorCode = deviceCode;
  return platform::kActionFail;
}

}  // namespace zonefix::dos
