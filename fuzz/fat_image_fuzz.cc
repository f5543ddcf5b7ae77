// Fuzzes the FAT reader on arbitrary disk images: a mount either refuses the image and leaves
// it as it was, or serves every file of it (as far as a bounded walk reaches) with exactly as
// many bytes as its entry gives, takes them written back, and leaves the image's length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_board.h"
#include "platform/files/fat/image_file_system.h"
#include "support/fake_host_file_system.h"

using zonefix::fuzzing::Require;
namespace platform = zonefix::platform;

namespace {

// Reads every file below `directory` and writes it back with its own bytes; `budget` bounds
// the walk.
void Walk(platform::fat::ImageFileSystem& images, const std::string& directory, int depth,
          int& budget) {
  std::vector<platform::HostDirEntry> entries;
  if (depth > 4 || !images.ListDirectory(directory, entries).ok()) return;
  for (const platform::HostDirEntry& entry : entries) {
    if (--budget < 0) return;
    const std::string path = directory + "/" + entry.name;
    if (entry.kind == platform::HostFileKind::kDirectory) {
      Walk(images, path, depth + 1, budget);
      continue;
    }
    platform::HostFileInfo info;
    Require(images.Stat(path, info).ok(), "a listed file cannot be found");
    const platform::HostResult opened = images.Open(path, platform::HostAccess::kReadWrite);
    if (!opened.ok()) continue;  // a read-only file
    const int fd = static_cast<int>(opened.value);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(info.size) + 1);
    const platform::HostResult read = images.ReadAt(fd, bytes.data(), bytes.size(), 0);
    Require(read.ok() && read.value == info.size, "a file reads other than its size");
    Require(
        images.WriteAt(fd, bytes.data(), static_cast<std::size_t>(info.size), 0).value == info.size,
        "a file takes fewer bytes than its size");
    images.Close(fd);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 128 * 1024) return -1;
  const std::string image(reinterpret_cast<const char*>(data), size);
  zonefix::testing::FakeHostFileSystem host(zonefix::testing::Storage::kMemory);
  host.memory_scratch().WriteFile("board.img", image);
  const std::string path = host.memory_scratch().Path("board.img");
  {
    platform::fat::ImageFileSystem images(host,
                                          [] { return std::chrono::system_clock::time_point{}; });
    if (!images.Mount(path, true).empty()) {
      Require(host.memory_scratch().ReadFile("board.img") == image, "a refused image was written");
      return 0;
    }
    int budget = 64;
    Walk(images, path, 0, budget);
  }
  Require(host.memory_scratch().ReadFile("board.img").size() == image.size(),
          "the image changed its length");
  return 0;
}
