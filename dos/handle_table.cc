/*
 * A slot is free exactly while its fd is negative, so adding, removing and listing handles all
 * work by testing or resetting that one field of a fixed array.
 */
#include "dos/handle_table.h"

namespace zonefix::dos {

bool HandleTable::HasRoom() const {
  for (uint16_t h = kFirstHandle; h < kHandleLimit; ++h) {
    if (handles_[h].fd < 0) return true;
  }
  return false;
}

std::optional<uint16_t> HandleTable::Add(int fd) {
  for (uint16_t h = kFirstHandle; h < kHandleLimit; ++h) {
    if (handles_[h].fd < 0) {
      handles_[h] = OpenHandle{fd, 0};
      return h;
    }
  }
  return std::nullopt;
}

void HandleTable::Remove(uint16_t handle) {
  // Only the slot is reset; the descriptor itself is not closed here.
  if (handle < kHandleLimit) handles_[handle] = OpenHandle{};
}

std::vector<int> HandleTable::OpenDescriptors() const {
  std::vector<int> open;
  for (const OpenHandle& handle : handles_) {
    if (handle.fd >= 0) open.push_back(handle.fd);
  }
  return open;
}

}  // namespace zonefix::dos
