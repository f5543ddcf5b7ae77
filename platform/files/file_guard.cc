#include "platform/files/file_guard.h"

namespace zonefix::platform {

BackupResult BackupFailure(const std::string& message, int error) {
  return {"", "", message, error, "", false};
}

std::string DescribeHolder(const FileHolder& holder) {
  if (holder.pid <= 0) return holder.program.empty() ? "a process" : holder.program;
  const std::string pid = "pid " + std::to_string(holder.pid);
  if (holder.program.empty()) return "a process (" + pid + ")";
  return holder.program + " (" + pid + ")";
}

}  // namespace zonefix::platform
