#include "dos/handle_table.h"

namespace zonefix::dos {

std::array<int, HandleTable::kHandleLimit> HandleTable::Unused() {
  std::array<int, kHandleLimit> fds{};
  fds.fill(-1);
  return fds;
}

bool HandleTable::HasRoom() const {
  for (uint16_t h = kFirstHandle; h < kHandleLimit; ++h) {
    if (fds_[h] < 0) return true;
  }
  return false;
}

std::optional<uint16_t> HandleTable::Add(int fd) {
  for (uint16_t h = kFirstHandle; h < kHandleLimit; ++h) {
    if (fds_[h] < 0) {
      fds_[h] = fd;
      return h;
    }
  }
  return std::nullopt;
}

std::optional<int> HandleTable::Find(uint16_t handle) const {
  if (handle < kFirstHandle || handle >= kHandleLimit || fds_[handle] < 0) return std::nullopt;
  return fds_[handle];
}

void HandleTable::Remove(uint16_t handle) {
  if (handle < kHandleLimit) fds_[handle] = -1;
}

std::vector<int> HandleTable::OpenDescriptors() const {
  std::vector<int> open;
  for (int fd : fds_) {
    if (fd >= 0) open.push_back(fd);
  }
  return open;
}

}  // namespace zonefix::dos
