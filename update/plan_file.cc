/*
 * Reads a host file whole in chunks and hands the text to ParsePlan; a failed open, a failed read
 * or too large a file gives a refusal instead.
 */
#include "update/plan_file.h"

#include <cstdint>
#include <optional>

namespace zonefix {

namespace {

constexpr std::size_t kChunk = 16384;

// The refusal of `path` for `reason`.
PlanOrError Unreadable(const std::string& path, const std::string& reason) {
  return {std::nullopt, "zonefix: cannot read plan file '" + path + "': " + reason};
}

}  // namespace

PlanOrError ReadPlanFile(platform::HostFileSystem& files, const std::string& path) {
  const platform::HostResult opened = files.Open(path, platform::HostAccess::kRead);
  if (!opened.ok()) return Unreadable(path, opened.ErrorText());
  const int fd = static_cast<int>(opened.value);

  // Reads by chunks up to a short one, so that the file's size as read is what counts.
  std::string text;
  std::optional<platform::HostResult> failed;
  for (;;) {
    const std::size_t start = text.size();
    text.resize(start + kChunk);
    const platform::HostResult read = files.ReadAt(
        fd, reinterpret_cast<uint8_t*>(text.data() + start), kChunk, static_cast<int64_t>(start));
    if (!read.ok()) {
      failed = read;
      break;
    }
    text.resize(start + static_cast<std::size_t>(read.value));
    // A full chunk may have more after it: a file of exactly 16384 bytes takes a second read,
    // which gives 0 bytes and ends the loop. One of exactly 1048576 bytes passes; one byte more is
    // refused.
    if (read.value < static_cast<int64_t>(kChunk) || text.size() > kPlanFileLimit) break;
  }
  // Closed before the outcomes are told apart, so that no return below leaves the file open.
  files.Close(fd);
  if (failed) return Unreadable(path, failed->ErrorText());
  if (text.size() > kPlanFileLimit) {
    return Unreadable(
        path, "larger than " + std::to_string(kPlanFileLimit >> 20) + " MiB, which no plan is");
  }
  return ParsePlan(text, path);
}

}  // namespace zonefix
