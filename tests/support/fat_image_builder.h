// Small FAT disk images built in memory for tests: a volume of FAT12, FAT16 or FAT32 with
// 512-byte clusters, its directories and files laid out one cluster after another, and ways
// to wrap it (an MBR partition, a VHD footer) or to damage its FAT.
//
//   FatImageBuilder image(platform::fat::FatType::kFat16);
//   image.AddFile("WC30/DATA/ALLUSERS.DAT", bytes);
//   std::string disk = image.Build();
//   image.SetNext(disk, image.FirstCluster("WC30/DATA/ALLUSERS.DAT"), 0);  // a broken chain
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/files/fat/fat_volume.h"

namespace zonefix::testing {

class FatImageBuilder {
 public:
  explicit FatImageBuilder(platform::fat::FatType type);

  // A file at `path` ("/"-separated short names below the root), its directories made too.
  void AddFile(const std::string& path, const std::string& bytes, uint8_t attributes = 0x20);
  // A directory at `path`, with its parents.
  void AddDirectory(const std::string& path);
  // Puts a long-name part, a deleted entry and a volume label into the root, as a real
  // volume holds them.
  void AddClutter() { clutter_ = true; }
  // The image's bytes: the volume alone.
  std::string Build();
  // The first cluster the last Build gave `path`.
  uint32_t FirstCluster(const std::string& path) const { return first_cluster_.at(path); }
  // Sets the FAT entry of `cluster` (in both FATs) to `next` in an image Build gave.
  void SetNext(std::string& image, uint32_t cluster, uint32_t next) const;
  // The image byte where the last Build put the directory entry of `path`.
  uint64_t EntryPlace(const std::string& path) const { return entry_place_.at(path); }

  // `volume` inside an MBR whose first partition has type `type` and starts at sector
  // `start`; further partitions of `others` types come first in the table when given.
  static std::string InPartition(const std::string& volume, uint8_t type, uint32_t start = 64,
                                 const std::vector<uint8_t>& others = {});
  // `image` with a VHD footer of disk type `disk_type` (2 fixed, 3 dynamic).
  static std::string WithVhdFooter(const std::string& image, uint32_t disk_type = 2);

 private:
  struct Node {
    std::string name;
    bool directory = false;
    std::string bytes;
    uint8_t attributes = 0x20;
    std::map<std::string, Node> children;
  };
  // Lays out `node` (at `path`) from cluster `next` on; writes its data and entries.
  void Place(Node& node, const std::string& path, uint32_t parent, std::string& image,
             uint32_t& next);
  // Writes the chain of `count` clusters from `first` into both FATs.
  void Chain(std::string& image, uint32_t first, uint32_t count) const;
  // Image byte of cluster `cluster`.
  uint64_t ClusterPlace(uint32_t cluster) const;

  platform::fat::FatType type_;
  Node root_;
  bool clutter_ = false;
  uint32_t total_sectors_ = 0;
  uint32_t reserved_ = 1;
  uint32_t fat_sectors_ = 0;
  uint32_t root_entries_ = 0;
  uint64_t data_sector_ = 0;
  std::map<std::string, uint32_t> first_cluster_;
  std::map<std::string, uint64_t> entry_place_;
};

}  // namespace zonefix::testing
