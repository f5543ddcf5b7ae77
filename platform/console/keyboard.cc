#include "platform/console/keyboard.h"

namespace zonefix::platform {

uint8_t ScanOf(std::span<const ScanRange> ranges, int code) {
  for (const ScanRange& range : ranges) {
    if (code >= range.first && code < range.first + range.count) {
      return static_cast<uint8_t>(range.scan + (code - range.first));
    }
  }
  return 0;
}

}  // namespace zonefix::platform
