// DOS file handles of this host: 16-bit numbers from 5 up, each standing for a host
// descriptor (0 to 4 are DOS's standard devices and are not mapped).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zonefix::dos {

class HandleTable {
 public:
  static constexpr uint16_t kFirstHandle = 5;   // below: the standard devices
  static constexpr uint16_t kHandleLimit = 20;  // DOS's FILES=20

  // Whether a handle is free for one more open file.
  bool HasRoom() const;
  // Gives the lowest free handle to `fd`; nothing when none is free.
  std::optional<uint16_t> Add(int fd);
  // The descriptor behind `handle`, or nothing when it is not open.
  std::optional<int> Find(uint16_t handle) const;
  // Frees `handle`.
  void Remove(uint16_t handle);
  // Every descriptor still open.
  std::vector<int> OpenDescriptors() const;

 private:
  std::array<int, kHandleLimit> fds_ = Unused();  // -1 where the handle is free

  static std::array<int, kHandleLimit> Unused();
};

}  // namespace zonefix::dos
