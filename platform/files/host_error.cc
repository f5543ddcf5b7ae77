/*
 * Gives fixed texts for failures that carry no host number.
 */
#include "platform/files/host_error.h"

namespace zonefix::platform {

const char* HostErrorText(HostError error) {
  switch (error) {
    case HostError::kNone:
      return "Success";
    case HostError::kNotFound:
      return "No such file or directory";
    case HostError::kExists:
      return "File exists";
    case HostError::kNoSpace:
      return "No space left on device";
    case HostError::kDeviceFault:
      return "Input/output error";
    // Kinds without a text of their own, such as kBusy, share this one.
    default:
      return "Host error";
  }
}

}  // namespace zonefix::platform
