// A FAT file system inside a disk image file, reached through the host's file system: where
// the volume lies (the whole image, the first FAT partition of an MBR, a fixed VHD with its
// footer), its directories as DOS sees them (the short 8.3 entries) and the places of a
// file's bytes within the clusters it has. Every read of the volume's own structures is
// checked (cluster numbers in range, no chain that loops, crosses another or is too short
// for its file), so that a damaged volume is refused with what is wrong and never written.
// Nothing is ever allocated: the only write of the volume's structures is a file's date,
// time and archive bit in its directory entry.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_guard.h"
#include "platform/files/host_file_system.h"

namespace zonefix::platform::fat {

enum class FatType { kFat12, kFat16, kFat32 };

inline constexpr uint8_t kReadOnlyBit = 0x01;
inline constexpr uint8_t kDirectoryBit = 0x10;

// One short directory entry, or the root directory.
struct FatEntry {
  std::string name;             // "NAME.EXT" as DOS shows it; empty for the root
  uint8_t attributes = 0;       // the DOS attribute bits
  uint32_t first_cluster = 0;   // 0: no cluster (an empty file, the FAT12/16 root)
  uint32_t size = 0;            // bytes, for a file
  uint64_t entry_position = 0;  // image byte of the 32-byte entry; 0 for the root
  bool root = false;            // the root directory

  bool directory() const { return root || (attributes & kDirectoryBit) != 0; }
};

class FatVolume {
 public:
  // Finds and reads the FAT volume of the image open as `fd` in `files`, whose size it asks.
  // Nothing when there is none, with what was found instead in `problem` ("an MBR with no
  // FAT partition (types 83)").
  static std::unique_ptr<FatVolume> Open(HostFileSystem& files, int fd, std::string& problem);

  // "FAT16", "FAT32" or "FAT12".
  const char* TypeName() const;
  // Where the volume lies, as the operator reads it: "FAT16 volume" or "FAT32 volume in
  // partition 1 (type 0C)", with "of a fixed VHD" after it for one.
  const std::string& Description() const { return description_; }

  // The entry `path` names (short names below the root, matched without case); nothing
  // when it is not there. A damaged directory on the way leaves `problem` set.
  std::optional<FatEntry> Find(const std::vector<std::string>& path, std::string& problem);
  // The entries of directory `directory`, without ".", "..", long-name parts, deleted
  // entries and the volume label; false with `problem` on damage.
  bool List(const FatEntry& directory, std::vector<FatEntry>& entries, std::string& problem);
  // Where the bytes of file `file` (named `what` in messages) lie in the image, in order,
  // adjacent clusters joined; false with `problem` when its chain is damaged.
  bool PiecesOf(const FatEntry& file, const std::string& what, std::vector<FilePiece>& pieces,
                std::string& problem);
  // Walks every directory and file chain of the volume, as a check before anything is
  // written; the first damage found, or empty.
  std::string CheckAll();
  // Reads and writes the image through `fd` from now on (the same image opened again).
  void set_descriptor(int fd) {
    fd_ = fd;
    fat_window_.clear();
  }
  // Sets the entry's date and time (DOS's packed forms) and its archive bit, as DOS does
  // when a written file is closed.
  HostResult StampWritten(const FatEntry& entry, uint16_t date, uint16_t time);

 private:
  FatVolume(HostFileSystem& files, int fd) : files_(files), fd_(fd) {}
  // Reads the boot sector at image byte `base`; what is wrong with it, or empty.
  std::string ReadBootSector(uint64_t base, uint64_t image_size);
  // The FAT's entry for cluster `cluster`; false with `problem` when it cannot be read.
  bool NextCluster(uint32_t cluster, uint32_t& next, std::string& problem);
  // Follows the chain from `first`: `wanted` clusters for a file, or up to its end for a
  // directory (`wanted` 0), no longer than a directory can be; false with `problem`.
  bool Chain(uint32_t first, uint64_t wanted, const std::string& what, std::vector<uint32_t>& chain,
             std::string& problem);
  // The bytes of directory `directory` (named `what`); false with `problem`.
  bool ReadDirectory(const FatEntry& directory, const std::string& what,
                     std::vector<uint8_t>& bytes, std::vector<uint64_t>& places,
                     std::string& problem);
  // List for directory `directory`, named `what` in messages.
  bool List(const FatEntry& directory, const std::string& what, std::vector<FatEntry>& entries,
            std::string& problem);
  // Reads `count` bytes at image byte `position`; false with `problem` on a short read.
  bool ReadImage(uint8_t* buffer, std::size_t count, uint64_t position, std::string& problem);
  // Image byte of cluster `cluster`.
  uint64_t ClusterPlace(uint32_t cluster) const {
    return base_ + (first_data_sector_ + uint64_t{cluster - 2} * sectors_per_cluster_) * kSector;
  }
  // The clusters of every chain CheckAll has followed, each with the index of its owner.
  struct UsedClusters {
    std::vector<std::pair<uint32_t, uint32_t>> clusters;  // 8 bytes a cluster
    std::vector<std::string> owners;  // the files and directories, as messages name them
  };
  // Walks `directory` (named `what`) and everything below it for CheckAll, adding the
  // clusters of every chain to `used`; the damage found, or empty.
  std::string CheckTree(const FatEntry& directory, const std::string& what, int depth,
                        UsedClusters& used);

  static constexpr uint64_t kSector = 512;

  HostFileSystem& files_;
  int fd_;
  std::string description_;
  FatType type_ = FatType::kFat16;
  uint64_t base_ = 0;  // image byte of the volume's boot sector
  uint32_t sectors_per_cluster_ = 1;
  uint32_t reserved_sectors_ = 1;
  uint32_t fat_sectors_ = 0;
  uint32_t root_entries_ = 0;  // FAT12/16: entries of the fixed root directory
  uint32_t root_cluster_ = 0;  // FAT32: the root directory's first cluster
  uint64_t root_place_ = 0;    // FAT12/16: image byte of the root directory
  uint64_t first_data_sector_ = 0;
  uint32_t cluster_count_ = 0;  // clusters 2 .. cluster_count_ + 1 exist
  // A window of the first FAT, kept as chains are followed.
  std::vector<uint8_t> fat_window_;
  uint64_t fat_window_start_ = 0;  // byte of the FAT where the window starts
};

// DOS's packed date and time of a local time: ((year - 1980) << 9 | month << 5 | day) and
// (hour << 11 | minute << 5 | second / 2).
struct DosStamp {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The DOS stamp of the wall-clock time `now`, in local time.
DosStamp DosStampOf(std::chrono::system_clock::time_point now);

}  // namespace zonefix::platform::fat
