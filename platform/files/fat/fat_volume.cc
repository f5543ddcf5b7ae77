/*
 * Finds a FAT12, FAT16 or FAT32 volume in a disk image, reads its directories and cluster chains,
 * and changes nothing but the archive bit and time stamp of an entry. Open tries the image as a
 * bare volume and then as a partitioned disk; ReadBootSector checks the geometry and stores it in
 * the fields every later step computes with. From there List and Find turn names into entries,
 * Chain turns an entry's first cluster into its cluster list, and PiecesOf turns that list into
 * byte ranges of the image. CheckAll walks the whole tree with the same methods to prove that no
 * two chains share a cluster. Failures come back as text, in `problem` or as the returned string,
 * where empty means success.
 */
#include "platform/files/fat/fat_volume.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/files/local_time.h"

namespace zonefix::platform::fat {
namespace {

constexpr std::size_t kEntryBytes = 32;
constexpr uint8_t kLongNameParts = 0x0F;  // read-only, hidden, system and volume together
constexpr uint8_t kVolumeLabelBit = 0x08;
constexpr uint8_t kArchiveBit = 0x20;
constexpr uint8_t kDeletedMark = 0xE5;
// A directory holds at most 65536 entries of 32 bytes.
constexpr uint64_t kLongestDirectory = uint64_t{65536} * kEntryBytes;
// Deeper directories than this cannot be named in a DOS path of 64 characters.
constexpr int kDeepestDirectory = 32;
// How much of the FAT NextCluster holds at a time: 32768 entries of FAT16 or 16384 of FAT32, so
// that following a chain seldom needs a new read.
constexpr std::size_t kFatWindowBytes = 64 * 1024;
// The partition types of FAT volumes: FAT12, FAT16 under 32 MiB, FAT16, FAT32, FAT32 by
// LBA, FAT16 by LBA.
constexpr std::array<uint8_t, 6> kFatPartitionTypes = {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E};

// The little-endian 16-bit number at `bytes`.
uint16_t Word(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The little-endian 32-bit number at `bytes`.
uint32_t Long(const uint8_t* bytes) {
  // Each byte is widened before its shift; as a plain int, a top byte of 80h or more would be
  // shifted into the sign bit.
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The big-endian 32-bit number at `bytes`, as a VHD footer keeps them.
uint32_t BigLong(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | static_cast<uint32_t>(bytes[3]);
}

// Two hex digits of `value`.
std::string Hex(uint8_t value) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

// `c` with an ASCII small letter made a capital.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether two short names are equal when case is ignored, as DOS compares them.
bool SameName(const std::string& a, const std::string& b) {
  // The form of std::equal with both ends also compares the lengths, so "A" does not match "AB".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return Upper(x) == Upper(y); });
}

// "NAME.EXT" of the 11 name bytes of an entry, as DOS shows it.
std::string ShortName(const uint8_t* entry) {
  std::string base(reinterpret_cast<const char*>(entry), 8);
  std::string extension(reinterpret_cast<const char*>(entry + 8), 3);
  // E5h as a first byte marks a deleted entry, so a name that really begins with E5h is stored
  // with 05h there and turned back here.
  if (static_cast<uint8_t>(base[0]) == 0x05) base[0] = static_cast<char>(kDeletedMark);
  // For a field of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole field
  // is erased. "README  " with "TXT" becomes "README.TXT".
  base.erase(base.find_last_not_of(' ') + 1);
  extension.erase(extension.find_last_not_of(' ') + 1);
  return extension.empty() ? base : base + "." + extension;
}

// Whether the 11 name bytes of an entry hold only what a DOS name may: no control byte (but a
// leading 05h, which stands for E5h) and none of the characters DOS keeps out of names.
bool IsDosName(const uint8_t* entry) {
  constexpr std::string_view kNotInNames = "\"*+,./:;<=>?[\\]|";
  for (std::size_t at = 0; at < 11; ++at) {
    const uint8_t byte = entry[at];
    if (at == 0 && byte == 0x05) continue;
    // The blank (20h) passes, since it pads short names. The dot is refused because it is never
    // stored: ShortName puts it in.
    if (byte < 0x20 || kNotInNames.find(static_cast<char>(byte)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// `path` below `parent` as messages show it, "\" between the names.
std::string Below(const std::string& parent, const std::string& name) {
  // The root already ends in "\", and adding another would give "\\NAME".
  return parent == "\\" ? "\\" + name : parent + "\\" + name;
}

}  // namespace

// Packs a local date and time into the two 16-bit fields of a directory entry. The date has 7 bits
// of years since 1980, 4 of month and 5 of day; the time has 5 bits of hours, 6 of minutes and 5
// of seconds halved. 15 March 2024, 14:30:45 gives 44 << 9 | 3 << 5 | 15 = 22639 and 14 << 11 | 30
// << 5 | 22 = 29654, which reads back as 14:30:44.
DosStamp DosStampOf(std::chrono::system_clock::time_point now) {
  const std::tm local = LocalTimeOf(now);
  // Seven bits hold 0 to 127, so years outside 1980 to 2107 are moved to the nearer end, while
  // month and day stay as they are.
  const int year = std::clamp(local.tm_year + 1900, 1980, 2107) - 1980;
  return {static_cast<uint16_t>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
          static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

// Returns a volume ready for use, or null with the reason in `problem`. The order matters: the VHD
// footer is looked for first because it shortens the image, then sector 0 is tried as a boot
// sector, and only when that fails is it read as a partition table.
std::unique_ptr<FatVolume> FatVolume::Open(HostFileSystem& files, int fd, std::string& problem) {
  std::unique_ptr<FatVolume> volume(new FatVolume(files, fd));
  const HostResult size = files.Size(fd);
  if (!size.ok()) {
    problem = "its size cannot be read: " + size.ErrorText();
    return nullptr;
  }
  uint64_t image_size = static_cast<uint64_t>(size.value);
  // Two sectors are the least that can hold both a footer and a first sector, and the size check
  // keeps the position of the last sector from wrapping below 0.
  if (image_size < 2 * kSector) {
    problem = std::to_string(image_size) + " bytes, too short for a disk image";
    return nullptr;
  }
  std::array<uint8_t, kSector> sector{};
  // A VHD ends in a 512-byte footer; only the fixed kind holds the disk as it is.
  std::string suffix;
  if (!volume->ReadImage(sector.data(), kSector, image_size - kSector, problem)) return nullptr;
  if (std::memcmp(sector.data(), "conectix", 8) == 0) {
    const uint32_t disk_type = BigLong(sector.data() + 60);
    if (disk_type != 2) {
      const std::string kind = disk_type == 3   ? "a dynamic VHD"
                               : disk_type == 4 ? "a differencing VHD"
                                                : "a VHD of disk type " + std::to_string(disk_type);
      problem = kind + "; zonefix reads only fixed VHDs (convert it to a fixed one first)";
      return nullptr;
    }
    // The footer is no part of the disk, so a volume that reaches into it must count as too long
    // for the image.
    image_size -= kSector;
    suffix = " of a fixed VHD";
  }
  if (!volume->ReadImage(sector.data(), kSector, 0, problem)) return nullptr;
  // Kept even when it is a refusal: if no partition table turns up either, this reason goes into
  // the message.
  const std::string whole = volume->ReadBootSector(0, image_size);
  if (whole.empty()) {
    volume->description_ = std::string(volume->TypeName()) + " volume" + suffix;
    return volume;
  }
  // A partition table has the boot mark of each of its four slots 00h or 80h.
  bool table = sector[510] == 0x55 && sector[511] == 0xAA;
  for (int index = 0; index < 4; ++index) {
    const uint8_t mark = sector[446 + 16 * index];
    table = table && (mark == 0x00 || mark == 0x80);
  }
  if (!table) {
    problem = "no FAT boot sector (" + whole + ") and no MBR partition table";
    return nullptr;
  }
  std::string types;
  for (int index = 0; index < 4; ++index) {
    const uint8_t* slot = sector.data() + 446 + 16 * index;
    const uint8_t type = slot[4];
    if (type == 0) continue;
    if (std::find(kFatPartitionTypes.begin(), kFatPartitionTypes.end(), type) ==
        kFatPartitionTypes.end()) {
      // Types that are not FAT are gathered only for the message given when no slot has a FAT
      // type.
      types += (types.empty() ? "" : ", ") + Hex(type);
      continue;
    }
    // The slot gives its start in sectors: a start of 2048 puts the volume at byte 1048576. A
    // start of 0 would be the partition table itself.
    const uint64_t base = uint64_t{Long(slot + 8)} * kSector;
    const std::string inside = base == 0 || base >= image_size
                                   ? "it starts outside the image"
                                   : volume->ReadBootSector(base, image_size);
    // The first slot with a FAT type decides. If its volume is unusable, the image is refused
    // rather than a later partition being taken in its place without a word.
    if (!inside.empty()) {
      problem = "partition " + std::to_string(index + 1) + " (type " + Hex(type) +
                ") holds no usable FAT volume: " + inside;
      return nullptr;
    }
    volume->description_ = std::string(volume->TypeName()) + " volume in partition " +
                           std::to_string(index + 1) + " (type " + Hex(type) + ")" + suffix;
    return volume;
  }
  // A boot sector with an empty table around its code is a FAT volume refused for itself.
  if (types.empty() && (sector[0] == 0xEB || sector[0] == 0xE9)) {
    problem = whole;
    return nullptr;
  }
  problem = "an MBR with no FAT partition" +
            (types.empty() ? std::string(" (no partitions)") : " (types " + types + ")");
  return nullptr;
}

const char* FatVolume::TypeName() const {
  switch (type_) {
    case FatType::kFat12:
      return "FAT12";
    case FatType::kFat16:
      return "FAT16";
    case FatType::kFat32:
      return "FAT32";
  }
  return "FAT";
}

// Fills `buffer` with exactly `count` bytes or fails; a short read counts as a failure, so callers
// never work on a half-filled buffer. `position` counts from the start of the image, not of the
// volume.
bool FatVolume::ReadImage(uint8_t* buffer, std::size_t count, uint64_t position,
                          std::string& problem) {
  const HostResult read = files_.ReadAt(fd_, buffer, count, static_cast<int64_t>(position));
  if (!read.ok()) {
    problem = "the image cannot be read: " + read.ErrorText();
    return false;
  }
  if (static_cast<std::size_t>(read.value) != count) {
    problem =
        "the image ends at byte " + std::to_string(position + read.value) + ", inside the volume";
    return false;
  }
  return true;
}

// Checks the boot sector at byte `base` and takes over its geometry; returns an empty string on
// success, else the reason for refusal. It may run twice on one volume, first for the whole image
// and then for a partition, so a success has to replace everything an earlier try left behind.
std::string FatVolume::ReadBootSector(uint64_t base, uint64_t image_size) {
  std::array<uint8_t, kSector> boot{};
  std::string problem;
  if (!ReadImage(boot.data(), kSector, base, problem)) return problem;
  if (boot[0] != 0xEB && boot[0] != 0xE9) return "no jump instruction at its start";
  const uint16_t sector_bytes = Word(&boot[11]);
  if (sector_bytes != kSector) {
    return "sectors of " + std::to_string(sector_bytes) +
           " bytes; zonefix reads only 512-byte sectors";
  }
  const uint8_t per_cluster = boot[13];
  // A power of two has a single bit set, so clearing its lowest bit leaves 0: 8 & 7 is 0, but 6 &
  // 5 is 4.
  if (per_cluster == 0 || (per_cluster & (per_cluster - 1)) != 0) {
    return std::to_string(per_cluster) + " sectors per cluster, not a power of two";
  }
  const uint16_t reserved = Word(&boot[14]);
  const uint8_t fats = boot[16];
  const uint16_t root_entries = Word(&boot[17]);
  // The 16-bit count is 0 when the volume has too many sectors for it; the 32-bit field then holds
  // the number.
  const uint32_t total = Word(&boot[19]) != 0 ? Word(&boot[19]) : Long(&boot[32]);
  const uint16_t fat16_sectors = Word(&boot[22]);
  const uint32_t fat_sectors = fat16_sectors != 0 ? fat16_sectors : Long(&boot[36]);
  if (reserved == 0 || fats == 0 || fat_sectors == 0 || total == 0) {
    return "a boot sector with no reserved sectors, no FAT or no sectors";
  }
  // Rounded up to whole sectors: 224 entries take 7168 bytes, 14 sectors, and 500 entries take
  // 16000 bytes, 32 sectors.
  const uint64_t root_sectors = (uint64_t{root_entries} * kEntryBytes + kSector - 1) / kSector;
  // The layout is reserved sectors, FATs, fixed root directory, then clusters. With 1 reserved
  // sector, 2 FATs of 9 sectors and 14 root sectors, the data starts at sector 33; a volume of
  // 2880 sectors with 1 per cluster then has 2847 clusters.
  const uint64_t data_start = reserved + uint64_t{fats} * fat_sectors + root_sectors;
  if (data_start >= total) return "its FATs and root directory fill the whole volume";
  const uint64_t clusters = (total - data_start) / per_cluster;
  if (base + uint64_t{total} * kSector > image_size) {
    return "the volume has " + std::to_string(total) + " sectors, the image only " +
           std::to_string((image_size - base) / kSector) + " from its start";
  }
  // FAT32 is known by its empty 16-bit FAT size, whatever its cluster count. The other two differ
  // by the count alone: 4084 clusters make FAT12, 4085 make FAT16.
  FatType type = FatType::kFat16;
  if (fat16_sectors == 0) {
    type = FatType::kFat32;
    if (root_entries != 0) return "a FAT32 boot sector with a fixed root directory";
  } else if (clusters < 4085) {
    type = FatType::kFat12;
  }
  const uint64_t bits = type == FatType::kFat12 ? 12 : type == FatType::kFat16 ? 16 : 32;
  // Clusters the FAT has no entry for, or whose numbers would read as marks, cannot be used.
  const uint64_t highest = type == FatType::kFat12   ? 0xFF6
                           : type == FatType::kFat16 ? 0xFFF6
                                                     : 0x0FFFFFF6;
  // Clusters are numbered from 2, so the count is the highest usable number less 1. A FAT12 of 9
  // sectors has 9 * 4096 / 12 = 3072 entries, numbered 0 to 3071, and so serves at most 3070
  // clusters. This limit also keeps NextCluster's reads inside the FAT.
  const uint64_t fat_limit =
      std::min<uint64_t>(uint64_t{fat_sectors} * kSector * 8 / bits - 1, highest) - 1;
  type_ = type;
  base_ = base;
  sectors_per_cluster_ = per_cluster;
  reserved_sectors_ = reserved;
  fat_sectors_ = fat_sectors;
  root_entries_ = root_entries;
  root_cluster_ = type == FatType::kFat32 ? Long(&boot[44]) : 0;
  // The first byte after the last FAT. Only FAT12 and FAT16 keep their root directory here; on
  // FAT32 it is a chain that starts at root_cluster_.
  root_place_ = base + (reserved + uint64_t{fats} * fat_sectors) * kSector;
  first_data_sector_ = data_start;
  cluster_count_ = static_cast<uint32_t>(std::min(clusters, fat_limit));
  // With N clusters the valid numbers run from 2 to N + 1.
  if (type == FatType::kFat32 && (root_cluster_ < 2 || root_cluster_ > cluster_count_ + 1)) {
    return "its root directory starts at cluster " + std::to_string(root_cluster_) +
           ", outside the volume";
  }
  // A window read for another base would give NextCluster entries of the wrong FAT.
  fat_window_.clear();
  return {};
}

// Looks up the FAT entry of `cluster`, which may be the next cluster, an end mark, 0 or a bad
// mark; telling them apart is left to Chain. The entry comes from the first FAT. `cluster` must
// already be known to lie in the volume, as nothing here checks it.
bool FatVolume::NextCluster(uint32_t cluster, uint32_t& next, std::string& problem) {
  // A FAT12 entry takes a byte and a half, so two entries share three bytes: cluster 2 starts at
  // byte 3 and cluster 3 at byte 4.
  const uint64_t at = type_ == FatType::kFat12   ? cluster + cluster / 2
                      : type_ == FatType::kFat16 ? uint64_t{cluster} * 2
                                                 : uint64_t{cluster} * 4;
  const std::size_t width = type_ == FatType::kFat32 ? 4 : 2;
  if (fat_window_.empty() || at < fat_window_start_ ||
      at + width > fat_window_start_ + fat_window_.size()) {
    const uint64_t fat_bytes = uint64_t{fat_sectors_} * kSector;
    // The window starts at the sector that holds the entry, so an entry that crosses a sector
    // boundary, as FAT12 allows, still lies in one window.
    fat_window_start_ = at / kSector * kSector;
    fat_window_.resize(static_cast<std::size_t>(
        std::min<uint64_t>(kFatWindowBytes, fat_bytes - fat_window_start_)));
    if (!ReadImage(fat_window_.data(), fat_window_.size(),
                   base_ + uint64_t{reserved_sectors_} * kSector + fat_window_start_, problem)) {
      // Left filled, the buffer would pass for a valid window on the next call.
      fat_window_.clear();
      return false;
    }
  }
  const uint8_t* bytes = fat_window_.data() + (at - fat_window_start_);
  if (type_ == FatType::kFat12) {
    const uint16_t pair = Word(bytes);
    // An odd cluster has the upper 12 bits of the pair, an even one the lower 12.
    next = (cluster & 1) != 0 ? pair >> 4 : pair & 0x0FFF;
  } else if (type_ == FatType::kFat16) {
    next = Word(bytes);
  } else {
    // The top 4 bits of a FAT32 entry are reserved and no part of the number; left in, they would
    // spoil the comparison with the end mark.
    next = Long(bytes) & 0x0FFFFFFF;
  }
  return true;
}

// Collects the clusters from `first` on. With `wanted` above 0 (a file) it stops after that many,
// without asking what follows the last, and a chain that ends sooner is an error. With `wanted` 0
// (a directory, whose entry gives no size) it follows the chain to its end mark.
bool FatVolume::Chain(uint32_t first, uint64_t wanted, const std::string& what,
                      std::vector<uint32_t>& chain, std::string& problem) {
  chain.clear();
  const uint32_t end_mark = type_ == FatType::kFat12   ? 0xFF8
                            : type_ == FatType::kFat16 ? 0xFFF8
                                                       : 0x0FFFFFF8;
  const uint64_t cluster_bytes = uint64_t{sectors_per_cluster_} * kSector;
  // The bound for a directory: with clusters of 4096 bytes, 2 MiB take 512 clusters, and one more
  // is let through. Without it, a loop in the FAT would keep a directory's walk going for ever.
  const uint64_t most = wanted != 0 ? wanted : kLongestDirectory / cluster_bytes + 1;
  uint32_t cluster = first;
  while (true) {
    // Checked before the number is used, and for every link: a free entry (0) and a bad mark fall
    // outside the range too, so a chain that runs into either is refused here.
    if (cluster < 2 || cluster > cluster_count_ + 1) {
      problem = what + ": its chain leads to cluster " + std::to_string(cluster) +
                ", outside the volume's clusters 2 to " + std::to_string(cluster_count_ + 1);
      return false;
    }
    chain.push_back(cluster);
    if (wanted != 0 && chain.size() == wanted) break;
    if (chain.size() > most) {
      problem = what + ": its chain runs on past " + std::to_string(most) +
                " clusters, more than a directory can have (a loop)";
      return false;
    }
    uint32_t next = 0;
    if (!NextCluster(cluster, next, problem)) return false;
    if (next >= end_mark) {
      if (wanted == 0) break;
      problem = what + ": its chain ends after " + std::to_string(chain.size()) +
                " clusters, its size needs " + std::to_string(wanted);
      return false;
    }
    cluster = next;
  }
  // A cluster met twice is a loop.
  std::vector<uint32_t> sorted = chain;
  std::sort(sorted.begin(), sorted.end());
  const auto twice = std::adjacent_find(sorted.begin(), sorted.end());
  if (twice != sorted.end()) {
    problem = what + ": its chain meets cluster " + std::to_string(*twice) + " twice (a loop)";
    return false;
  }
  return true;
}

// Reads a directory whole into `bytes`, and records in `places` where each part of it lies in the
// image, so that List can tell the position of an entry. The parts are sectors for a fixed root
// directory and clusters for all others; List must divide by the same size.
bool FatVolume::ReadDirectory(const FatEntry& directory, const std::string& what,
                              std::vector<uint8_t>& bytes, std::vector<uint64_t>& places,
                              std::string& problem) {
  const uint64_t cluster_bytes = uint64_t{sectors_per_cluster_} * kSector;
  places.clear();
  if (directory.root && type_ != FatType::kFat32) {
    bytes.resize(uint64_t{root_entries_} * kEntryBytes);
    for (uint64_t at = 0; at < bytes.size(); at += kSector) places.push_back(root_place_ + at);
    return ReadImage(bytes.data(), bytes.size(), root_place_, problem);
  }
  const uint32_t first = directory.root ? root_cluster_ : directory.first_cluster;
  std::vector<uint32_t> chain;
  if (!Chain(first, 0, what, chain, problem)) return false;
  bytes.resize(chain.size() * cluster_bytes);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    places.push_back(ClusterPlace(chain[i]));
    if (!ReadImage(bytes.data() + i * cluster_bytes, cluster_bytes, places.back(), problem)) {
      return false;
    }
  }
  return true;
}

bool FatVolume::List(const FatEntry& directory, std::vector<FatEntry>& entries,
                     std::string& problem) {
  return List(directory, "\\", entries, problem);
}

// Gives the files and directories in use, leaving out deleted entries, long-name parts, labels and
// the two dot entries. `what` serves only for messages. On failure `entries` may hold those read
// before the damage.
bool FatVolume::List(const FatEntry& directory, const std::string& what,
                     std::vector<FatEntry>& entries, std::string& problem) {
  entries.clear();
  std::vector<uint8_t> bytes;
  std::vector<uint64_t> places;
  if (!ReadDirectory(directory, what, bytes, places, problem)) return false;
  const std::size_t piece = directory.root && type_ != FatType::kFat32
                                ? kSector
                                : std::size_t{sectors_per_cluster_} * kSector;
  for (std::size_t at = 0; at + kEntryBytes <= bytes.size(); at += kEntryBytes) {
    const uint8_t* raw = bytes.data() + at;
    if (raw[0] == 0x00) break;  // no entry after this one is in use
    const uint8_t attributes = raw[11];
    if (raw[0] == kDeletedMark || (attributes & 0x3F) == kLongNameParts ||
        (attributes & kVolumeLabelBit) != 0) {
      continue;
    }
    FatEntry entry;
    entry.name = ShortName(raw);
    // Has to come before the check of the name, which would refuse the dot.
    if (entry.name == "." || entry.name == "..") continue;
    // A name DOS cannot use is a damaged entry: nothing could open it, and its clusters would
    // go unchecked.
    if (!IsDosName(raw)) {
      problem = what + ": an entry whose name holds a byte DOS keeps out of names";
      return false;
    }
    entry.attributes = attributes;
    entry.first_cluster = Word(raw + 26);
    // Only FAT32 keeps the upper half of the cluster number in this field, so on the other types
    // it must be left out.
    if (type_ == FatType::kFat32) entry.first_cluster |= uint32_t{Word(raw + 20)} << 16;
    // A directory's entry has no size of its own; its length is that of its chain.
    entry.size = entry.directory() ? 0 : Long(raw + 28);
    // With clusters of 2048 bytes, the entry at byte 2080 lies 32 bytes into the second part.
    // StampWritten writes to this position later.
    entry.entry_position = places[at / piece] + at % piece;
    entries.push_back(entry);
  }
  return true;
}

// Walks from the root one name at a time; an empty path gives the root itself. A name that does
// not exist returns nothing and leaves `problem` untouched, while damage on the way fills it, so a
// caller that passes it empty can tell the two apart.
std::optional<FatEntry> FatVolume::Find(const std::vector<std::string>& path,
                                        std::string& problem) {
  FatEntry entry;
  entry.root = true;
  entry.attributes = kDirectoryBit;
  std::string what = "\\";
  for (const std::string& name : path) {
    if (!entry.directory()) return std::nullopt;
    std::vector<FatEntry> entries;
    if (!List(entry, what, entries, problem)) return std::nullopt;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const FatEntry& e) { return SameName(e.name, name); });
    if (found == entries.end()) return std::nullopt;
    entry = *found;
    what = Below(what, entry.name);
  }
  return entry;
}

// Gives the byte ranges of the image that hold the file, in file order. Neighbouring clusters are
// joined: with clusters of 2048 bytes, a file of 5000 bytes on clusters 7, 8 and 12 gives a piece
// of 4096 bytes at file offset 0 and one of 904 at offset 4096.
bool FatVolume::PiecesOf(const FatEntry& file, const std::string& what,
                         std::vector<FilePiece>& pieces, std::string& problem) {
  pieces.clear();
  if (file.size == 0) return true;
  if (file.first_cluster == 0) {
    problem = what + ": no cluster holds its " + std::to_string(file.size) + " bytes";
    return false;
  }
  const uint64_t cluster_bytes = uint64_t{sectors_per_cluster_} * kSector;
  const uint64_t wanted = (uint64_t{file.size} + cluster_bytes - 1) / cluster_bytes;
  std::vector<uint32_t> chain;
  if (!Chain(file.first_cluster, wanted, what, chain, problem)) return false;
  uint64_t offset = 0;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // The last cluster counts only up to the file's end; the rest of it is no part of the file.
    const uint64_t length = std::min<uint64_t>(cluster_bytes, file.size - offset);
    if (i > 0 && chain[i] == chain[i - 1] + 1) {
      pieces.back().length += length;
    } else {
      pieces.push_back({offset, ClusterPlace(chain[i]), length});
    }
    offset += length;
  }
  return true;
}

// Checks `directory` and all below it, depth first, and adds every chain to `used` for CheckAll to
// compare. It stops at the first problem and returns it.
std::string FatVolume::CheckTree(const FatEntry& directory, const std::string& what, int depth,
                                 UsedClusters& used) {
  // This also ends the recursion when a damaged entry leads back to a directory above it.
  if (depth > kDeepestDirectory) return what + ": directories nested deeper than DOS can name";
  std::string problem;
  std::vector<FatEntry> entries;
  if (!List(directory, what, entries, problem)) return problem;
  // Adds the clusters of `chain`, owned by `owner`.
  const auto add = [&used](const std::string& owner, const std::vector<uint32_t>& chain) {
    used.owners.push_back(owner);
    const auto index = static_cast<uint32_t>(used.owners.size() - 1);
    for (uint32_t cluster : chain) used.clusters.push_back({cluster, index});
  };
  // The fixed root of FAT12 and FAT16 lies before the clusters and so has none to record.
  if (!directory.root || type_ == FatType::kFat32) {
    std::vector<uint32_t> chain;
    Chain(directory.root ? root_cluster_ : directory.first_cluster, 0, what, chain, problem);
    add(what, chain);
  }
  const uint64_t cluster_bytes = uint64_t{sectors_per_cluster_} * kSector;
  for (const FatEntry& entry : entries) {
    const std::string name = Below(what, entry.name);
    if (entry.directory()) {
      if (entry.first_cluster == 0) return name + ": a directory without a cluster";
      problem = CheckTree(entry, name, depth + 1, used);
    } else if (entry.size > 0 && entry.first_cluster == 0) {
      problem = name + ": no cluster holds its " + std::to_string(entry.size) + " bytes";
    } else if (entry.size > 0) {
      std::vector<uint32_t> chain;
      const uint64_t wanted = (uint64_t{entry.size} + cluster_bytes - 1) / cluster_bytes;
      if (Chain(entry.first_cluster, wanted, name, chain, problem)) add(name, chain);
    }
    if (!problem.empty()) return problem;
  }
  return {};
}

std::string FatVolume::CheckAll() {
  FatEntry root;
  root.root = true;
  root.attributes = kDirectoryBit;
  UsedClusters used;
  const std::string problem = CheckTree(root, "\\", 0, used);
  if (!problem.empty()) return problem;
  // Two chains that share a cluster: writing one file would change another.
  std::sort(used.clusters.begin(), used.clusters.end());
  const auto twice =
      std::adjacent_find(used.clusters.begin(), used.clusters.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; });
  if (twice != used.clusters.end()) {
    return used.owners[twice->second] + " and " + used.owners[(twice + 1)->second] +
           " share cluster " + std::to_string(twice->first);
  }
  return {};
}

// Marks `entry` as written, straight in the image: the archive bit first, then the stamp. `entry`
// must come from List or Find, which set its position, and must not be the root, which has no
// entry. If the second write fails, the archive bit stays set.
HostResult FatVolume::StampWritten(const FatEntry& entry, uint16_t date, uint16_t time) {
  uint8_t attributes = 0;
  const HostResult read =
      files_.ReadAt(fd_, &attributes, 1, static_cast<int64_t>(entry.entry_position + 11));
  if (!read.ok()) return read;
  // The byte is read again from the image and only one bit added, so the other attributes stay as
  // they are on disk.
  attributes |= kArchiveBit;
  const HostResult marked =
      files_.WriteAt(fd_, &attributes, 1, static_cast<int64_t>(entry.entry_position + 11));
  if (!marked.ok()) return marked;
  // Time comes before date on disk, both with the low byte first; the four bytes start at offset
  // 22 of the entry.
  const uint8_t stamp[4] = {static_cast<uint8_t>(time & 0xFF), static_cast<uint8_t>(time >> 8),
                            static_cast<uint8_t>(date & 0xFF), static_cast<uint8_t>(date >> 8)};
  return files_.WriteAt(fd_, stamp, sizeof stamp, static_cast<int64_t>(entry.entry_position + 22));
}

}  // namespace zonefix::platform::fat
