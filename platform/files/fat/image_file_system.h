// A host file system in which disk image files mounted on it read as directories: below an
// image's host path lie the directories and files of the FAT volume inside it, as DOS sees
// them (short names, matched without case), and a file opened there reads and writes its
// own clusters in the image. Nothing in an image is made, removed, grown or cut; a written
// file gets its date, time and archive bit when it is closed. Every other path and
// descriptor goes to the wrapped file system as it is.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/fat/fat_volume.h"
#include "platform/files/host_file_system.h"

namespace zonefix::platform::fat {

// The wall-clock time a written file is stamped with.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

class ImageFileSystem final : public HostFileSystem {
 public:
  // Descriptors of files inside images start here, above any the host gives.
  static constexpr int kFirstImageDescriptor = 1 << 24;

  // Over `inner`, which must outlive this.
  explicit ImageFileSystem(HostFileSystem& inner, WallClock clock = {});
  // Over `inner`, which this owns.
  explicit ImageFileSystem(std::unique_ptr<HostFileSystem> inner, WallClock clock = {});
  // Closes every image.
  ~ImageFileSystem() override;

  // Mounts the FAT volume of the image file `image_path` (opened for reading and writing,
  // or for reading only when `writable` is false), after a check of the whole volume. The
  // image then reads as a directory at its path and at its path with links resolved. Empty
  // on success, else what was found ("an MBR with no FAT partition").
  std::string Mount(const std::string& image_path, bool writable);
  // Whether `path` is a mounted image, or a path below one.
  bool InImage(const std::string& path) const { return Locate(path).has_value(); }
  // The host path of the image `path` lies in (or is); empty when it lies in none.
  std::string ImageOf(const std::string& path) const;
  // `path` as the operator reads it: "board.img:\WC30\DATA\ALLUSERS.DAT" for a path in an
  // image, `path` itself otherwise.
  std::string Describe(const std::string& path) const;
  // The description of the volume of a mounted image ("FAT16 volume"); empty for none.
  std::string VolumeOf(const std::string& path) const;
  // The entry `path` names inside its image; nothing when it lies in none or is not there.
  std::optional<FatEntry> EntryOf(const std::string& path);
  // The image and the pieces of it that hold the file at `path`; false with `problem`.
  bool PiecesOf(const std::string& path, PiecedFile& file, std::string& problem);
  // The descriptor of the image a descriptor of a file inside it belongs to, in the wrapped
  // file system; -1 for any other descriptor.
  int ImageDescriptorOf(int fd) const;
  // Runs `call` with the image that `path` lies in closed, when no file inside it is open,
  // and opens the image again after it (a host that tells another program's open of a file
  // only while this process has it closed); otherwise, and for any other path, just runs
  // `call`. False when the image could not be opened again: its files then fail to read.
  bool WithImageClosed(const std::string& path, const std::function<void()>& call);
  // The descriptor of the image `path` lies in, in the wrapped file system; -1 for none.
  int DescriptorOfImage(const std::string& path) const;
  // The paths of every image file mounted, as given to Mount.
  std::vector<std::string> Images() const;

  HostResult Open(const std::string& path, HostAccess access) override;
  HostResult Create(const std::string& path, bool read_only) override;
  HostResult CreateNew(const std::string& path) override;
  HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count, int64_t position) override;
  HostResult Write(int fd, const uint8_t* buffer, std::size_t count) override;
  HostResult Size(int fd) override;
  HostResult Truncate(int fd, int64_t size) override;
  HostResult Close(int fd) override;
  HostResult Stat(const std::string& path, HostFileInfo& info) override;
  HostResult ListDirectory(const std::string& path, std::vector<HostDirEntry>& entries) override;
  HostResult CurrentDirectory(std::string& path) override;
  HostResult RealPath(const std::string& path, std::string& resolved) override;
  HostResult MakeDirectory(const std::string& path) override;
  HostResult RemoveDirectory(const std::string& path) override;
  HostResult Remove(const std::string& path) override;

 private:
  struct Image {
    std::string path;                // as given to Mount
    std::vector<std::string> names;  // the host paths it answers to
    int fd = -1;                     // in the wrapped file system
    bool writable = false;           // opened for writing
    std::unique_ptr<FatVolume> volume;
  };
  // A path inside an image: the image and the names below its root.
  struct Place {
    Image* image;
    std::vector<std::string> names;
  };
  // A file open inside an image.
  struct OpenFile {
    Image* image = nullptr;  // null for a free slot
    FatEntry entry;
    std::vector<FilePiece> pieces;
    bool written = false;  // a write reached the image
  };

  // The image `path` lies in and the names below its root; nothing for any other path.
  std::optional<Place> Locate(const std::string& path) const;
  // The entry of `place`, or the failure to give when there is none.
  HostResult Lookup(const Place& place, FatEntry& entry);
  // The open file of descriptor `fd`; null when it is none of the images'.
  OpenFile* Find(int fd);
  // The wrapped file system with this one's critical-error hook in force.
  HostFileSystem& Inner();
  // Moves `count` bytes at `position` of an open file through its pieces.
  HostResult Move(OpenFile& file, uint8_t* buffer, std::size_t count, int64_t position, bool write);

  std::unique_ptr<HostFileSystem> owned_;
  HostFileSystem& inner_;
  WallClock clock_;
  std::vector<std::unique_ptr<Image>> images_;
  std::vector<OpenFile> open_;  // slot i is descriptor kFirstImageDescriptor + i
};

}  // namespace zonefix::platform::fat
