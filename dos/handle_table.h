// DOS file handles of this host: 16-bit numbers from 5 up, each standing for a host
// descriptor and the handle's own file pointer (0 to 4 are DOS's standard devices and are
// not mapped).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zonefix::dos {

// One open handle.
struct OpenHandle {
  int fd = -1;           // the host descriptor; -1 while the handle is free
  int64_t position = 0;  // the file pointer, kept here: transfers name it to the host
  bool device = false;   // a device, pipe or socket rather than a file on disk
};

class HandleTable {
 public:
  static constexpr uint16_t kFirstHandle = 5;   // below: the standard devices
  static constexpr uint16_t kHandleLimit = 20;  // DOS's FILES=20

  // Whether a handle is free for one more open file.
  bool HasRoom() const;
  // Gives the lowest free handle to `fd`, its pointer at 0; nothing when none is free.
  std::optional<uint16_t> Add(int fd);
  // The open handle `handle`, or nullptr when it is not open.
  OpenHandle* Find(uint16_t handle) {
    if (handle < kFirstHandle || handle >= kHandleLimit || handles_[handle].fd < 0) return nullptr;
    return &handles_[handle];
  }
  // Frees `handle`.
  void Remove(uint16_t handle);
  // Every descriptor still open.
  std::vector<int> OpenDescriptors() const;

 private:
  std::array<OpenHandle, kHandleLimit> handles_{};  // indexed by handle number
};

}  // namespace zonefix::dos
