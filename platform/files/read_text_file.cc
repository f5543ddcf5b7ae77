/*
 * Pulls a file into memory in fixed chunks at explicit positions, stops at the first short read or
 * once the limit is passed, and answers with either the bytes or a reason.
 */
#include "platform/files/read_text_file.h"

#include <cstdint>

namespace zonefix::platform {

namespace {

constexpr std::size_t kChunk = 16384;

}  // namespace

TextFileRead ReadTextFile(HostFileSystem& files, const std::string& path, std::size_t limit) {
  const HostResult opened = files.Open(path, HostAccess::kRead);
  if (!opened.ok()) return {std::nullopt, opened.ErrorText()};
  const int fd = static_cast<int>(opened.value);

  std::string text;
  std::optional<HostResult> failed;
  for (;;) {
    const std::size_t start = text.size();
    text.resize(start + kChunk);
    const HostResult read = files.ReadAt(fd, reinterpret_cast<uint8_t*>(text.data() + start),
                                         kChunk, static_cast<int64_t>(start));
    if (!read.ok()) {
      failed = read;
      break;
    }
    text.resize(start + static_cast<std::size_t>(read.value));
    // A 32768-byte file takes three reads, the last giving 0 bytes; an oversized one stops at most
    // one chunk past the limit.
    if (read.value < static_cast<int64_t>(kChunk) || text.size() > limit) break;
  }
  files.Close(fd);
  if (failed) return {std::nullopt, failed->ErrorText()};
  if (text.size() > limit) {
    return {std::nullopt, "larger than " + std::to_string(limit >> 20) + " MiB"};
  }
  return {std::move(text), {}};
}

}  // namespace zonefix::platform
