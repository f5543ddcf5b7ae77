#include "platform/files/file_guard.h"

#include <algorithm>
#include <limits>

namespace zonefix::platform {

BackupResult FileGuard::MakeBackup(const std::string& host_path, const std::string& backup_dir,
                                   std::chrono::system_clock::time_point now,
                                   const std::string& kind, const BackupProgress& progress) {
  return MakeBackupOfPieces({host_path, "", {}}, backup_dir, now, kind, progress);
}

BackupResult BackupFailure(const std::string& message, int error) {
  return {"", "", message, error, "", false};
}

uint64_t PlaceOfByte(const std::vector<FilePiece>& pieces, uint64_t at, uint64_t& run) {
  if (pieces.empty()) {
    run = std::numeric_limits<uint64_t>::max();
    return at;
  }
  // The last piece starting at or before `at`.
  const auto after =
      std::upper_bound(pieces.begin(), pieces.end(), at,
                       [](uint64_t byte, const FilePiece& piece) { return byte < piece.offset; });
  if (after == pieces.begin() || at >= (after - 1)->offset + (after - 1)->length) {
    run = 0;
    return 0;
  }
  const FilePiece& piece = *(after - 1);
  run = piece.offset + piece.length - at;
  return piece.position + (at - piece.offset);
}

std::size_t BlockOfPieces(const std::vector<FilePiece>& pieces, uint64_t done, uint64_t size,
                          std::size_t block, uint64_t& from_at) {
  uint64_t run = 0;
  from_at = PlaceOfByte(pieces, done, run);
  return static_cast<std::size_t>(std::min<uint64_t>({block, size - done, run}));
}

uint64_t PiecedSize(const std::vector<FilePiece>& pieces) {
  return pieces.empty() ? 0 : pieces.back().offset + pieces.back().length;
}

std::string DescribeHolder(const FileHolder& holder) {
  if (holder.pid <= 0) return holder.program.empty() ? "a process" : holder.program;
  const std::string pid = "pid " + std::to_string(holder.pid);
  if (holder.program.empty()) return "a process (" + pid + ")";
  return holder.program + " (" + pid + ")";
}

}  // namespace zonefix::platform
