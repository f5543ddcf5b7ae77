/*
 * Builds FAT images in memory, opens them through FatVolume and compares what it finds with what
 * the builder put in. Opening settles where the volume lies and whether it can be read at all;
 * CheckAll then follows the directories and cluster chains, so a damaged image opens and is
 * reported only there. Damage is made by changing bytes of a finished image, at places the builder
 * gives after Build. Each OpenImage has its own fake host, so no case sees another's changes.
 */
#include "platform/files/fat/fat_volume.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/fake_host_file_system.h"
#include "support/fat_image_builder.h"

namespace zonefix::platform::fat {
namespace {

using testing::FakeHostFileSystem;
using testing::FatImageBuilder;
using testing::Storage;

// `count` bytes of a pattern that differs from cluster to cluster.
std::string Pattern(std::size_t count) {
  std::string bytes(count, '\0');
  // The letter changes every 7 bytes and the pattern repeats after 182, which does not divide 512.
  // Clusters therefore start differently: at 'A' for byte 0, 'V' for byte 512 and 'Q' for byte
  // 1024, and a swapped cluster shows.
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('A' + (i / 7) % 26);
  return bytes;
}

// An image in the memory of a fake host, opened, and its volume.
struct OpenImage {
  // A refused image leaves `volume` null and the reason in `problem`, so tests look at `volume`
  // before using it.
  explicit OpenImage(const std::string& bytes) {
    files.memory_scratch().WriteFile("board.img", bytes);
    fd = static_cast<int>(
        files.Open(files.memory_scratch().Path("board.img"), HostAccess::kReadWrite).value);
    volume = FatVolume::Open(files, fd, problem);
  }
  // The file's bytes as its pieces in the image hold them.
  std::string Read(const FatEntry& entry) {
    std::vector<FilePiece> pieces;
    std::string why;
    // Not an ASSERT, which needs a function returning void.
    EXPECT_TRUE(volume->PiecesOf(entry, "file", pieces, why)) << why;
    std::string bytes = files.memory_scratch().ReadFile("board.img");
    std::string read;
    // Positions count from the start of the image, not of the volume, so a partition's offset must
    // already be in them.
    for (const FilePiece& piece : pieces) read += bytes.substr(piece.position, piece.length);
    return read;
  }

  FakeHostFileSystem files{Storage::kMemory};
  int fd = -1;
  std::string problem;
  // Declared after `files`, so it is destroyed before the host it was opened on.
  std::unique_ptr<FatVolume> volume;
};

TEST(FatVolumeTest, ReadsEachTypeAsDosSeesIt) {
  const std::string users = Pattern(3000);  // six clusters, the last one in part
  for (FatType type : {FatType::kFat12, FatType::kFat16, FatType::kFat32}) {
    FatImageBuilder builder(type);
    builder.AddFile("WC30/RODEDEZU.DAT", "config");
    builder.AddFile("WC30/DATA/ALLUSERS.DAT", users);
    builder.AddFile("EMPTY.TXT", "");
    builder.AddClutter();
    OpenImage image(builder.Build());
    ASSERT_NE(image.volume, nullptr) << static_cast<int>(type) << ": " << image.problem;
    SCOPED_TRACE(image.volume->TypeName());
    EXPECT_EQ(image.volume->Description(), std::string(image.volume->TypeName()) + " volume");
    EXPECT_EQ(image.volume->CheckAll(), "");

    std::string problem;
    // The root lists its entries by their short names, without the volume label, the
    // deleted entry and the long-name part.
    std::vector<FatEntry> root;
    // An empty path finds the root.
    ASSERT_TRUE(image.volume->List(*image.volume->Find({}, problem), root, problem));
    ASSERT_EQ(root.size(), 2u);
    // Entries are expected by name, though WC30 was added first.
    EXPECT_EQ(root[0].name, "EMPTY.TXT");
    EXPECT_EQ(root[1].name, "WC30");
    EXPECT_TRUE(root[1].directory());
    // Lookups ignore case; "." and ".." are not listed below the root either.
    const std::optional<FatEntry> file =
        image.volume->Find({"wc30", "Data", "allusers.dat"}, problem);
    ASSERT_TRUE(file.has_value()) << problem;
    // The name comes back as the entry spells it, not as the caller typed it.
    EXPECT_EQ(file->name, "ALLUSERS.DAT");
    EXPECT_EQ(file->size, users.size());
    // The pieces stop at the file's size: five clusters of 512 bytes make 2560, and only 440 bytes
    // of the sixth are read.
    EXPECT_EQ(image.Read(*file), users);
    std::vector<FatEntry> data;
    ASSERT_TRUE(image.volume->List(*image.volume->Find({"WC30", "DATA"}, problem), data, problem));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_FALSE(image.volume->Find({"WC30", "MISSING.DAT"}, problem).has_value());
    EXPECT_FALSE(image.volume->Find({"EMPTY.TXT", "BELOW"}, problem).has_value());
    // A missing name and a path that runs through a file are plain "not found" answers; neither
    // leaves a problem behind.
    EXPECT_EQ(problem, "");
    EXPECT_EQ(image.Read(*image.volume->Find({"EMPTY.TXT"}, problem)), "");
  }
}

TEST(FatVolumeTest, FindsTheVolumeInAPartitionOrAFixedVhdAndRefusesOtherImages) {
  FatImageBuilder builder(FatType::kFat32);
  builder.AddFile("ALLUSERS.DAT", Pattern(1500));
  const std::string volume = builder.Build();
  struct Case {
    const char* what;
    std::string image;
    std::string found;  // the description, or the problem
  };
  std::string other_sectors = volume;
  // The sector size is a little-endian number at bytes 11 and 12, so its high byte going from 02
  // to 10 turns 0200h (512) into 1000h (4096).
  other_sectors[12] = 0x10;  // 4096-byte sectors
  const Case cases[] = {
      {"partition", FatImageBuilder::InPartition(volume, 0x0C),
       "FAT32 volume in partition 1 (type 0C)"},
      {"second slot", FatImageBuilder::InPartition(volume, 0x0B, 64, {0x83}),
       "FAT32 volume in partition 2 (type 0B)"},
      {"fixed VHD", FatImageBuilder::WithVhdFooter(volume), "FAT32 volume of a fixed VHD"},
      {"partition of a fixed VHD",
       FatImageBuilder::WithVhdFooter(FatImageBuilder::InPartition(volume, 0x0C)),
       "FAT32 volume in partition 1 (type 0C) of a fixed VHD"},
      {"dynamic VHD", FatImageBuilder::WithVhdFooter(volume, 3),
       "a dynamic VHD; zonefix reads only fixed VHDs (convert it to a fixed one first)"},
      {"no FAT partition", FatImageBuilder::InPartition(volume, 0x83, 64, {0x07}),
       "an MBR with no FAT partition (types 07, 83)"},
      {"empty table", FatImageBuilder::InPartition(volume, 0x00),
       "an MBR with no FAT partition (no partitions)"},
      {"sector size", other_sectors, "sectors of 4096 bytes; zonefix reads only 512-byte sectors"},
      {"no boot sector", std::string(4096, '\0'),
       "no FAT boot sector (no jump instruction at its start) and no MBR partition table"},
      {"cut short", volume.substr(0, volume.size() / 2),
       "the volume has 8192 sectors, the image only 4096 from its start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenImage image(c.image);
    // `found` serves both outcomes. An image that opens when it should be refused fails too, as
    // its description is not the expected problem.
    if (image.volume) {
      EXPECT_EQ(image.volume->Description(), c.found);
      std::string problem;
      EXPECT_EQ(image.Read(*image.volume->Find({"ALLUSERS.DAT"}, problem)), Pattern(1500));
    } else {
      EXPECT_EQ(image.problem, c.found);
    }
  }
}

TEST(FatVolumeTest, RefusesADamagedVolumeSayingWhatIsWrong) {
  FatImageBuilder builder(FatType::kFat16);
  builder.AddFile("WC30/DATA/ALLUSERS.DAT", Pattern(2048));  // four clusters
  builder.AddFile("WC30/RODEDEZU.DAT", Pattern(600));
  const std::string sound = builder.Build();
  const uint32_t users = builder.FirstCluster("WC30/DATA/ALLUSERS.DAT");
  const uint32_t config = builder.FirstCluster("WC30/RODEDEZU.DAT");
  const std::string file = "\\WC30\\DATA\\ALLUSERS.DAT: ";
  struct Case {
    const char* what;
    uint32_t cluster;
    uint32_t next;
    std::string problem;
  };
  // The 2048 bytes need four clusters. An end mark (FFFF) in the second leaves two; pointing the
  // third back to the first closes a loop. RODEDEZU.DAT needs two clusters for its 600 bytes, and
  // its second becomes the third of ALLUSERS.DAT.
  const Case cases[] = {
      {"chain too short", users + 1, 0xFFFF,
       file + "its chain ends after 2 clusters, its size needs 4"},
      {"loop", users + 2, users,
       file + "its chain meets cluster " + std::to_string(users) + " twice (a loop)"},
      {"free cluster", users + 1, 0,
       file + "its chain leads to cluster 0, outside the volume's clusters 2 to 8096"},
      {"beyond the volume", users, 9000,
       file + "its chain leads to cluster 9000, outside the volume's clusters 2 to 8096"},
      {"cross-linked", config, users + 2,
       "\\WC30\\DATA\\ALLUSERS.DAT and \\WC30\\RODEDEZU.DAT share cluster " +
           std::to_string(users + 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that damage does not add up.
    std::string damaged = sound;
    builder.SetNext(damaged, c.cluster, c.next);
    OpenImage image(damaged);
    ASSERT_NE(image.volume, nullptr) << image.problem;
    EXPECT_EQ(image.volume->CheckAll(), c.problem);
  }
}

// An entry whose name no DOS path can reach ("/" or a control byte in it) is damage: its
// file could be listed but never opened, and its clusters would go unchecked.
TEST(FatVolumeTest, RefusesAnEntryWhoseNameDosCannotUse) {
  FatImageBuilder builder(FatType::kFat16);
  builder.AddFile("WC30/DATA/ALLUSERS.DAT", Pattern(2048));
  builder.AddFile("WC30/NOTES.TXT", Pattern(100));
  const std::string sound = builder.Build();
  const uint64_t notes = builder.EntryPlace("WC30/NOTES.TXT");
  // Names as the entry stores them: eight bytes and three, padded with spaces and without the dot.
  // The one with a zero byte needs its length given, or it would end there. All are 11 bytes, so
  // replacing them moves nothing else in the image.
  const std::string names[] = {"NO/TES  TXT", std::string("NO\0TES  TXT", 11), "NOTES   T:T"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string damaged = sound;
    damaged.replace(notes, 11, name);
    OpenImage image(damaged);
    ASSERT_NE(image.volume, nullptr) << image.problem;
    EXPECT_EQ(image.volume->CheckAll(),
              "\\WC30: an entry whose name holds a byte DOS keeps out of names");
  }
  // A leading 05h stands for E5h, a name byte DOS allows.
  std::string kept = sound;
  kept[notes] = '\x05';
  OpenImage image(kept);
  ASSERT_NE(image.volume, nullptr) << image.problem;
  EXPECT_EQ(image.volume->CheckAll(), "");
}

TEST(FatVolumeTest, StampsAWrittenFileAsDosDoes) {
  FatImageBuilder builder(FatType::kFat12);
  builder.AddFile("DATA/ALLUSERS.DAT", Pattern(700));
  OpenImage image(builder.Build());
  std::string problem;
  const FatEntry entry = *image.volume->Find({"DATA", "ALLUSERS.DAT"}, problem);
  // 2027-01-05 14:30:58.
  ASSERT_TRUE(
      image.volume->StampWritten(entry, (47 << 9) | (1 << 5) | 5, (14 << 11) | (30 << 5) | 29)
          .ok());
  const std::string bytes = image.files.memory_scratch().ReadFile("board.img");
  const uint64_t at = builder.EntryPlace("DATA/ALLUSERS.DAT");
  EXPECT_EQ(static_cast<uint8_t>(bytes[at + 11]), 0x20);  // the archive bit, as it was
  // Time, then date, low byte first: 14:30:58 packs to 73DDh and 2027-01-05 to 5E25h.
  EXPECT_EQ(bytes.substr(at + 22, 4), std::string("\xDD\x73\x25\x5E", 4));
  EXPECT_EQ(image.Read(entry), Pattern(700));
}

TEST(DosStampTest, PacksTheLocalTime) {
  std::tm local{};
  local.tm_year = 2027 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 59;
  // Lets mktime find out whether daylight saving time applies, so the hour stays 14 in the
  // machine's own zone.
  local.tm_isdst = -1;
  const DosStamp stamp = DosStampOf(std::chrono::system_clock::from_time_t(std::mktime(&local)));
  // Years count from 1980, so 2027 is 47, and months from 1, unlike tm_mon.
  EXPECT_EQ(stamp.date, (47 << 9) | (1 << 5) | 5);
  // Seconds are kept in steps of two: 59 becomes 29, which reads back as 58.
  EXPECT_EQ(stamp.time, (14 << 11) | (30 << 5) | 29);
}

}  // namespace
}  // namespace zonefix::platform::fat
