/*
 * Keeps the latest device fault's code and fails the host call.
 */
#include "dos/service_frame.h"

namespace zonefix::dos {

int CriticalErrorHandler::OnCriticalError(uint8_t device_code) {
  frame_.CriticalErrorCode = device_code;
  return platform::kActionFail;
}

}  // namespace zonefix::dos
