/*
 * Keeps a tree of named nodes and turns it into the bytes of a FAT volume. AddFile and
 * AddDirectory only grow the tree; Build writes the boot sector and the reserved FAT entries, then
 * has Place walk the tree from the root. Place hands out clusters in rising order through one
 * shared counter, links them with Chain and SetNext, and notes where things landed. FirstCluster
 * and EntryPlace answer from those notes, so they need a Build first. The two static wrappers take
 * finished bytes and know nothing of the tree.
 */
#include "support/fat_image_builder.h"

#include <cstring>

namespace zonefix::testing {
namespace {

using platform::fat::FatType;

constexpr uint32_t kSector = 512;

// Stores the low 16 bits, low byte first, and drops the rest; SetNext relies on that for FAT12 and
// FAT16 values.
void PutWord(std::string& image, uint64_t at, uint32_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLong(std::string& image, uint64_t at, uint32_t value) {
  PutWord(image, at, value & 0xFFFF);
  PutWord(image, at + 2, value >> 16);
}

// The 11 name bytes of "NAME.EXT".
std::string NameBytes(const std::string& name) {
  // Without a dot the whole name is the base. Resizing pads with blanks and also cuts: "WC30"
  // gains seven blanks, and a ninth base character is lost. Case is kept as given.
  const std::size_t dot = name.find('.');
  std::string base = name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(8, ' ');
  extension.resize(3, ' ');
  return base + extension;
}

// Writes a 32-byte entry at `at`.
void PutEntry(std::string& image, uint64_t at, const std::string& name_bytes, uint8_t attributes,
              uint32_t cluster, uint32_t size) {
  image.replace(at, name_bytes.size(), name_bytes);
  image[at + 11] = static_cast<char>(attributes);
  PutWord(image, at + 20, cluster >> 16);
  PutWord(image, at + 22, 0x6000);  // 12:00:00
  PutWord(image, at + 24, 0x5A21);  // 2025-01-01
  PutWord(image, at + 26, cluster & 0xFFFF);
  PutLong(image, at + 28, size);
}

}  // namespace

// Picks a fixed geometry per type. FAT32 leaves root_entries_ at 0, as its root is an ordinary
// cluster chain.
FatImageBuilder::FatImageBuilder(FatType type) : type_(type) {
  root_.directory = true;
  switch (type) {
    case FatType::kFat12:  // a 1.44 MB floppy
      total_sectors_ = 2880;
      fat_sectors_ = 9;
      root_entries_ = 224;
      break;
    case FatType::kFat16:
      total_sectors_ = 8192;
      fat_sectors_ = 32;
      root_entries_ = 512;
      break;
    case FatType::kFat32:
      total_sectors_ = 8192;
      reserved_ = 32;
      fat_sectors_ = 64;
      break;
  }
  // Works out as sector 33 for FAT12 (1 + 18 + 14), 97 for FAT16 (1 + 64 + 32) and 160 for FAT32
  // (32 + 128).
  data_sector_ = reserved_ + 2 * fat_sectors_ + root_entries_ * 32 / kSector;
}

void FatImageBuilder::AddDirectory(const std::string& path) {
  Node* node = &root_;
  std::size_t start = 0;
  while (start < path.size()) {
    // After the last slash find gives npos, which min turns into the path's end. Names already
    // present are reused, so their children stay.
    const std::size_t end = std::min(path.find('/', start), path.size());
    Node& child = node->children[path.substr(start, end - start)];
    child.name = path.substr(start, end - start);
    child.directory = true;
    node = &child;
    start = end + 1;
  }
}

void FatImageBuilder::AddFile(const std::string& path, const std::string& bytes,
                              uint8_t attributes) {
  const std::size_t slash = path.rfind('/');
  Node* node = &root_;
  if (slash != std::string::npos) {
    AddDirectory(path.substr(0, slash));
    std::size_t start = 0;
    while (start < slash) {
      const std::size_t end = std::min(path.find('/', start), slash);
      node = &node->children[path.substr(start, end - start)];
      start = end + 1;
    }
  }
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Adding the same path again replaces the bytes and attributes.
  Node& file = node->children[name];
  file.name = name;
  file.bytes = bytes;
  file.attributes = attributes;
}

// Cluster numbers start at 2, and a cluster is one sector: cluster 2 of a FAT16 volume is sector
// 97, byte 49664.
uint64_t FatImageBuilder::ClusterPlace(uint32_t cluster) const {
  return (data_sector_ + cluster - 2) * kSector;
}

void FatImageBuilder::SetNext(std::string& image, uint32_t cluster, uint32_t next) const {
  for (uint32_t copy = 0; copy < 2; ++copy) {
    const uint64_t fat = (reserved_ + copy * fat_sectors_) * uint64_t{kSector};
    if (type_ == FatType::kFat12) {
      // A FAT12 entry takes a byte and a half: clusters 2 and 3 start at bytes 3 and 4 and share
      // byte 4. The half belonging to the neighbour must be kept, so an even cluster uses the low
      // 12 bits of the pair and an odd one the high 12.
      const uint64_t at = fat + cluster + cluster / 2;
      uint32_t pair = static_cast<uint8_t>(image[at]) | static_cast<uint8_t>(image[at + 1]) << 8;
      pair = (cluster & 1) != 0 ? (pair & 0x000F) | (next << 4) : (pair & 0xF000) | (next & 0xFFF);
      PutWord(image, at, pair);
    } else if (type_ == FatType::kFat16) {
      PutWord(image, fat + 2 * cluster, next);
    } else {
      PutLong(image, fat + 4 * cluster, next);
    }
  }
}

// With first 5 and count 3 this links 5 to 6 and 6 to 7, and gives 7 the end mark.
void FatImageBuilder::Chain(std::string& image, uint32_t first, uint32_t count) const {
  const uint32_t end = type_ == FatType::kFat12   ? 0xFFF
                       : type_ == FatType::kFat16 ? 0xFFFF
                                                  : 0x0FFFFFFF;
  for (uint32_t i = 0; i < count; ++i)
    SetNext(image, first + i, i + 1 == count ? end : first + i + 1);
}

void FatImageBuilder::Place(Node& node, const std::string& path, uint32_t parent,
                            std::string& image, uint32_t& next) {
  // The FAT12 and FAT16 root sits between the FATs and cluster 2 and uses no cluster. The FAT32
  // root is placed first and so gets cluster 2, the number Build writes at offset 44.
  const bool fixed_root = path.empty() && type_ != FatType::kFat32;
  uint32_t first = 0;
  uint64_t entries_at = 0;
  if (fixed_root) {
    entries_at = (reserved_ + 2 * fat_sectors_) * uint64_t{kSector};
  } else if (node.directory) {
    // Reserves room for the two dot entries and the clutter in any directory, though only some
    // hold them. Twenty children make 22 entries, 704 bytes, hence two clusters.
    const uint32_t entries = static_cast<uint32_t>(node.children.size()) + 2 + (clutter_ ? 3 : 0);
    const uint32_t clusters = (entries * 32 + kSector - 1) / kSector;
    first = next;
    next += clusters;
    Chain(image, first, clusters);
    entries_at = ClusterPlace(first);
  } else {
    const uint32_t clusters = static_cast<uint32_t>((node.bytes.size() + kSector - 1) / kSector);
    // An empty file owns no cluster and is not noted in first_cluster_, so FirstCluster throws for
    // it.
    if (clusters == 0) return;
    first = next;
    next += clusters;
    Chain(image, first, clusters);
    image.replace(ClusterPlace(first), node.bytes.size(), node.bytes);
  }
  first_cluster_[path] = first;
  if (!node.directory) return;
  uint64_t at = entries_at;
  if (!path.empty()) {
    PutEntry(image, at, ".          ", 0x10, first, 0);
    PutEntry(image, at + 32, "..         ", 0x10, parent, 0);
    at += 64;
  }
  if (path.empty() && clutter_) {
    PutEntry(image, at, "BOARDVOL   ", 0x08, 0, 0);
    PutEntry(image, at + 32, NameBytes("GONE.DAT"), 0x20, 0, 0);
    // PutEntry writes the full name, so the deleted mark must go over its first byte afterwards.
    image[at + 32] = static_cast<char>(0xE5);
    PutEntry(image, at + 64, std::string("Aa\0b\0c\0d\0e\0", 11), 0x0F, 0, 0);  // a long-name part
    at += 96;
  }
  for (auto& [name, child] : node.children) {
    const std::string child_path = path.empty() ? name : path + "/" + name;
    // The child goes first because its entry needs the cluster it was given. Children of the root
    // get parent 0, even on FAT32, which is how ".." refers to the root.
    Place(child, child_path, path.empty() ? 0 : first, image, next);
    const uint32_t cluster = first_cluster_.count(child_path) ? first_cluster_[child_path] : 0;
    entry_place_[child_path] = at;
    PutEntry(image, at, NameBytes(name), child.directory ? 0x10 : child.attributes, cluster,
             child.directory ? 0 : static_cast<uint32_t>(child.bytes.size()));
    at += 32;
  }
}

std::string FatImageBuilder::Build() {
  std::string image(uint64_t{total_sectors_} * kSector, '\0');
  // The literal is in two pieces because the B would otherwise be read as another digit of the hex
  // escape.
  const char boot[] =
      "\xEB\x3C\x90"
      "BOARDFMT";
  image.replace(0, 11, boot, 11);
  PutWord(image, 11, kSector);
  image[13] = 1;  // sectors per cluster
  PutWord(image, 14, reserved_);
  image[16] = 2;
  PutWord(image, 17, root_entries_);
  image[21] = static_cast<char>(0xF8);
  // FAT32 keeps its sizes in 32-bit fields and leaves the 16-bit ones at 19 and 22 zero.
  if (type_ == FatType::kFat32) {
    PutLong(image, 32, total_sectors_);
    PutLong(image, 36, fat_sectors_);
    PutLong(image, 44, 2);
  } else {
    PutWord(image, 19, total_sectors_);
    PutWord(image, 22, fat_sectors_);
  }
  image[510] = 0x55;
  image[511] = static_cast<char>(0xAA);
  // Entries 0 and 1 stand for no cluster; the low byte of entry 0 repeats the media byte at offset
  // 21.
  SetNext(image, 0,
          type_ == FatType::kFat12   ? 0xFF8
          : type_ == FatType::kFat16 ? 0xFFF8
                                     : 0x0FFFFFF8);
  SetNext(image, 1,
          type_ == FatType::kFat12   ? 0xFFF
          : type_ == FatType::kFat16 ? 0xFFFF
                                     : 0x0FFFFFFF);
  // Drops the notes of an earlier Build, so the tree can be extended and built again.
  first_cluster_.clear();
  entry_place_.clear();
  uint32_t next = 2;
  Place(root_, "", 0, image, next);
  return image;
}

std::string FatImageBuilder::InPartition(const std::string& volume, uint8_t type, uint32_t start,
                                         const std::vector<uint8_t>& others) {
  // The volume begins at byte start * 512, so places from EntryPlace shift by that much; start
  // must be at least 1 to leave room for the table.
  std::string image(uint64_t{start} * kSector, '\0');
  std::size_t slot = 0;
  // These slots get a type only. The table holds four, so at most three others fit; with one, the
  // volume's type lands at byte 466.
  for (uint8_t other : others) {
    image[446 + 16 * slot + 4] = static_cast<char>(other);
    ++slot;
  }
  image[446 + 16 * slot + 4] = static_cast<char>(type);
  PutLong(image, 446 + 16 * slot + 8, start);
  PutLong(image, 446 + 16 * slot + 12, static_cast<uint32_t>(volume.size() / kSector));
  image[510] = 0x55;
  image[511] = static_cast<char>(0xAA);
  return image + volume;
}

std::string FatImageBuilder::WithVhdFooter(const std::string& image, uint32_t disk_type) {
  std::string footer(kSector, '\0');
  footer.replace(0, 8, "conectix");
  // The disk type is stored high byte first, unlike the FAT fields.
  footer[60] = static_cast<char>(disk_type >> 24);
  footer[61] = static_cast<char>(disk_type >> 16);
  footer[62] = static_cast<char>(disk_type >> 8);
  footer[63] = static_cast<char>(disk_type);
  return image + footer;
}

}  // namespace zonefix::testing
