#include "dos/service_frame.h"

#include "dos/dos_machine.h"
#include "dos/error_codes.h"

namespace zonefix::dos {

int CriticalErrorHandler::OnCriticalError(uint8_t deviceCode) {
  frame_.CriticalErrorCode = deviceCode;
  return platform::kActionFail;
}

void EnterServiceFrame(DosMachine& dos) {
  ServiceFrameState& frame = dos.frame();
  if (!frame.SavedCriticalHandler.installed) {
    frame.SavedCriticalHandler = {dos.GetCriticalErrorVector(), true};
    dos.SetCriticalErrorVector(&dos.critical_error_handler());
  }
  frame.CriticalErrorCode = 0;
}

void LeaveServiceFrame(DosMachine& dos) {
  ServiceFrameState& frame = dos.frame();
  if (!frame.SavedCriticalHandler.installed) return;
  dos.SetCriticalErrorVector(frame.SavedCriticalHandler.handler);
  frame.SavedCriticalHandler = SavedHandler{};
}

int16_t DosCallResult(const DosMachine& dos, const DosReply& reply) {
  if (reply.failed()) return ServiceErrorFor(reply.error);
  return static_cast<int16_t>(dos.frame().CriticalErrorCode);
}

}  // namespace zonefix::dos
