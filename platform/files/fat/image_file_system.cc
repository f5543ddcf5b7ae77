/*
 * Serves files inside mounted disk images through the same interface as the host's files. A path
 * is compared as text with the names of the mounted images: at or below one it is answered from
 * that image's FAT volume, otherwise it goes to the inner file system. Opening a file resolves it
 * once into pieces of the image and puts it in a slot of open_, whose descriptor counts from
 * kFirstImageDescriptor, so later calls can tell it from a host descriptor. Reads and writes then
 * go through the image's one descriptor. Files keep their size, and closing a written one stamps
 * its directory entry.
 */
#include "platform/files/fat/image_file_system.h"

#include <algorithm>
#include <utility>

namespace zonefix::platform::fat {
namespace {

// Whether `c` separates the names of a path, on either host.
bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// The names of `rest` between its separators, "." dropped and ".." taking one away.
std::vector<std::string> NamesOf(std::string_view rest) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view name = rest.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return names;
}

// An image's file system neither makes nor removes anything.
HostResult Unchanged() {
  return HostFailure(HostError::kAccessDenied);
}

}  // namespace

ImageFileSystem::ImageFileSystem(HostFileSystem& inner, WallClock clock)
    : inner_(inner), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

// inner_ refers to the object owned_ holds, so owned_ has to be declared before inner_ in the
// class, and `inner` must not be null.
ImageFileSystem::ImageFileSystem(std::unique_ptr<HostFileSystem> inner, WallClock clock)
    : owned_(std::move(inner)), inner_(*owned_), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

ImageFileSystem::~ImageFileSystem() {
  // Files are closed before the images, because closing a written file still stamps its entry
  // through the image's descriptor.
  for (std::size_t i = 0; i < open_.size(); ++i) {
    if (open_[i].image != nullptr) Close(kFirstImageDescriptor + static_cast<int>(i));
  }
  for (const auto& image : images_) {
    if (image->fd >= 0) inner_.Close(image->fd);
  }
}

HostFileSystem& ImageFileSystem::Inner() {
  // The hook is handed on at each use, so one set on this object after construction still reaches
  // the inner file system.
  inner_.set_critical_error_hook(critical_error_hook());
  return inner_;
}

std::string ImageFileSystem::Mount(const std::string& image_path, bool writable) {
  HostResult opened =
      Inner().Open(image_path, writable ? HostAccess::kReadWrite : HostAccess::kRead);
  // Only a refusal to write is worth a second try for reading; any other error, such as a missing
  // file, is reported at once. The mode really obtained is kept in the image, where Open and
  // WithImageClosed look at it.
  if (!opened.ok() && writable &&
      (opened.error == HostError::kAccessDenied || opened.error == HostError::kReadOnly)) {
    writable = false;
    opened = Inner().Open(image_path, HostAccess::kRead);
  }
  if (!opened.ok()) return "it cannot be opened: " + opened.ErrorText();
  auto image = std::make_unique<Image>();
  image->path = image_path;
  image->fd = static_cast<int>(opened.value);
  image->writable = writable;
  std::string problem;
  image->volume = FatVolume::Open(Inner(), image->fd, problem);
  if (image->volume) {
    // The whole volume is checked before the image joins images_, so no path can reach a damaged
    // one. An empty result means mounted; otherwise the descriptor is closed here, as no Image is
    // left to own it.
    problem = image->volume->CheckAll();
    if (!problem.empty()) {
      problem = "its " + std::string(image->volume->TypeName()) +
                " file system is damaged: " + problem +
                "; nothing is written to it (check it with a disk checker first)";
    }
  }
  if (!problem.empty()) {
    inner_.Close(image->fd);
    return problem;
  }
  image->names.push_back(image_path);
  std::string resolved;
  // Both spellings are kept so that Locate finds the image by either. The resolved one goes last,
  // where RealPath takes it with names.back().
  if (Inner().RealPath(image_path, resolved).ok() && resolved != image_path) {
    image->names.push_back(resolved);
  }
  images_.push_back(std::move(image));
  return {};
}

std::optional<ImageFileSystem::Place> ImageFileSystem::Locate(const std::string& path) const {
  for (const auto& image : images_) {
    for (const std::string& name : image->names) {
      if (!path.starts_with(name)) continue;
      // The name must end at a separator or at the end of the path: with "/d/a.img" mounted,
      // "/d/a.img2" is a host file, while "/d/a.img" itself is the root directory. The match is by
      // text alone, so a place may name something the volume doesn't have. The first image mounted
      // wins.
      if (path.size() > name.size() && !IsSeparator(path[name.size()])) continue;
      return Place{image.get(), NamesOf(std::string_view(path).substr(name.size()))};
    }
  }
  return std::nullopt;
}

std::string ImageFileSystem::ImageOf(const std::string& path) const {
  const std::optional<Place> place = Locate(path);
  return place ? place->image->path : std::string();
}

std::string ImageFileSystem::Describe(const std::string& path) const {
  const std::optional<Place> place = Locate(path);
  if (!place) return path;
  std::string inside;
  // "/d/a.img/DOS/X.TXT" becomes "/d/a.img:\DOS\X.TXT", and the image's own path becomes
  // "/d/a.img:\".
  for (const std::string& name : place->names) inside += "\\" + name;
  return place->image->path + ":" + (inside.empty() ? "\\" : inside);
}

std::string ImageFileSystem::VolumeOf(const std::string& path) const {
  const std::optional<Place> place = Locate(path);
  return place ? place->image->volume->Description() : std::string();
}

bool ImageFileSystem::WithImageClosed(const std::string& path, const std::function<void()>& call) {
  const std::optional<Place> place = Locate(path);
  Image* image = place ? place->image : nullptr;
  // While a file of the image is open the image stays open, and `call` runs as things are. True
  // then means only that no reopening failed.
  if (image == nullptr || image->fd < 0 ||
      std::any_of(open_.begin(), open_.end(),
                  [image](const OpenFile& file) { return file.image == image; })) {
    call();
    return true;
  }
  inner_.Close(image->fd);
  call();
  const HostResult reopened =
      Inner().Open(image->path, image->writable ? HostAccess::kReadWrite : HostAccess::kRead);
  image->fd = reopened.ok() ? static_cast<int>(reopened.value) : -1;
  // The volume keeps its own copy of the descriptor, and the number may have changed. It is told
  // even of -1, so that it never reads through a number the host may since have given to another
  // file.
  image->volume->set_descriptor(image->fd);
  return reopened.ok();
}

int ImageFileSystem::DescriptorOfImage(const std::string& path) const {
  const std::optional<Place> place = Locate(path);
  return place ? place->image->fd : -1;
}

std::vector<std::string> ImageFileSystem::Images() const {
  std::vector<std::string> paths;
  for (const auto& image : images_) paths.push_back(image->path);
  return paths;
}

HostResult ImageFileSystem::Lookup(const Place& place, FatEntry& entry) {
  std::string problem;
  const std::optional<FatEntry> found = place.image->volume->Find(place.names, problem);
  // Damage met on the way is reported as a device fault and not as a missing file, so a caller
  // doesn't take a broken directory for an empty one.
  if (!problem.empty()) return HostFailure(HostError::kDeviceFault, 0, kDeviceReadFault);
  if (!found) {
    // A name below a file is no path at all.
    if (place.names.size() > 1) {
      // This is only asked for two names or more, since the parent of a single name is the root,
      // always a directory. With A.TXT a file, "\A.TXT\B" gives kNotDirectory; with no A.TXT at
      // all it gives kNotFound.
      std::vector<std::string> parent(place.names.begin(), place.names.end() - 1);
      const std::optional<FatEntry> above = place.image->volume->Find(parent, problem);
      if (above && !above->directory()) return HostFailure(HostError::kNotDirectory);
    }
    return HostFailure(HostError::kNotFound);
  }
  entry = *found;
  return {};
}

std::optional<FatEntry> ImageFileSystem::EntryOf(const std::string& path) {
  const std::optional<Place> place = Locate(path);
  FatEntry entry;
  if (!place || !Lookup(*place, entry).ok()) return std::nullopt;
  return entry;
}

bool ImageFileSystem::PiecesOf(const std::string& path, PiecedFile& file, std::string& problem) {
  const std::optional<Place> place = Locate(path);
  FatEntry entry;
  if (!place || !Lookup(*place, entry).ok() || entry.directory()) {
    problem = Describe(path) + " is no file inside a mounted image";
    return false;
  }
  // The pieces are positions within the image, so the path that goes with them is the image's,
  // while the name is the file's own.
  file.host_path = place->image->path;
  file.name = entry.name;
  return place->image->volume->PiecesOf(entry, Describe(path), file.pieces, problem);
}

ImageFileSystem::OpenFile* ImageFileSystem::Find(int fd) {
  if (fd < kFirstImageDescriptor) return nullptr;
  const std::size_t slot = static_cast<std::size_t>(fd - kFirstImageDescriptor);
  // An emptied slot has no image, so a descriptor used after its Close is not found here.
  if (slot >= open_.size() || open_[slot].image == nullptr) return nullptr;
  return &open_[slot];
}

int ImageFileSystem::ImageDescriptorOf(int fd) const {
  if (fd < kFirstImageDescriptor) return -1;
  const std::size_t slot = static_cast<std::size_t>(fd - kFirstImageDescriptor);
  if (slot >= open_.size() || open_[slot].image == nullptr) return -1;
  return open_[slot].image->fd;
}

HostResult ImageFileSystem::Open(const std::string& path, HostAccess access) {
  const std::optional<Place> place = Locate(path);
  if (!place) return Inner().Open(path, access);
  OpenFile file;
  file.image = place->image;
  if (const HostResult found = Lookup(*place, file.entry); !found.ok()) return found;
  if (file.entry.directory()) return HostFailure(HostError::kIsDirectory);
  if (access != HostAccess::kRead) {
    // The file's own attribute is tested before the image's mode: a read-only file gives
    // kAccessDenied even in an image opened only for reading, and other files there give
    // kReadOnly.
    if ((file.entry.attributes & kReadOnlyBit) != 0) return HostFailure(HostError::kAccessDenied);
    if (!place->image->writable) return HostFailure(HostError::kReadOnly);
  }
  std::string problem;
  // The pieces are worked out once and stay right while the file is open, because nothing here
  // allocates or moves clusters.
  if (!place->image->volume->PiecesOf(file.entry, Describe(path), file.pieces, problem)) {
    return HostFailure(HostError::kDeviceFault, 0, kDeviceReadFault);
  }
  auto free_slot = std::find_if(open_.begin(), open_.end(),
                                [](const OpenFile& slot) { return slot.image == nullptr; });
  // Slots are reused but never shifted, as a descriptor is its slot's index plus
  // kFirstImageDescriptor. With slots 0 and 2 in use, the next file gets slot 1.
  if (free_slot == open_.end()) free_slot = open_.insert(open_.end(), OpenFile{});
  *free_slot = std::move(file);
  return HostResult{kFirstImageDescriptor + (free_slot - open_.begin())};
}

HostResult ImageFileSystem::Move(OpenFile& file, uint8_t* buffer, std::size_t count,
                                 int64_t position, bool write) {
  const uint64_t size = file.entry.size;
  const uint64_t start = static_cast<uint64_t>(std::max<int64_t>(position, 0));
  // The range is cut at the file's size. For 1000 bytes, 200 asked at 900 gives 900 to 1000: a
  // read returns 100, a write fails with kNoSpace and 100 done. From 1200 the range is empty,
  // since the inner max keeps the end from falling before the start.
  const uint64_t end = std::min<uint64_t>(start + count, std::max(size, start));
  int64_t done = 0;
  for (uint64_t at = start; at < end;) {
    uint64_t run = 0;
    const uint64_t place = PlaceOfByte(file.pieces, at, run);
    // A request that crosses from one piece into the next is split, each pass stopping at the end
    // of the run or of the request.
    const std::size_t piece = static_cast<std::size_t>(std::min(run, end - at));
    // A run of zero would leave `at` where it is and the loop without an end.
    if (piece == 0) break;
    const HostResult moved =
        write ? Inner().WriteAt(file.image->fd, buffer + done, piece, static_cast<int64_t>(place))
              : Inner().ReadAt(file.image->fd, buffer + done, piece, static_cast<int64_t>(place));
    // Set before the error is looked at, so a write that failed after moving some bytes still gets
    // its stamp in Close.
    if (moved.value > 0) file.written = file.written || write;
    done += moved.value;
    // The count covers the earlier passes as well, so the caller learns how far the transfer came
    // before the fault.
    if (!moved.ok()) return HostResult{done, moved.error, moved.device_code, moved.native_error};
    if (static_cast<std::size_t>(moved.value) != piece) break;
    at += piece;
  }
  // A file inside an image keeps the clusters it has: what lies past its end has no room.
  if (write && static_cast<std::size_t>(done) < count) {
    return HostFailure(HostError::kNoSpace, done);
  }
  return HostResult{done};
}

HostResult ImageFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) {
  OpenFile* file = Find(fd);
  if (file == nullptr) return Inner().ReadAt(fd, buffer, count, position);
  return Move(*file, buffer, count, position, false);
}

HostResult ImageFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                    int64_t position) {
  OpenFile* file = Find(fd);
  if (file == nullptr) return Inner().WriteAt(fd, buffer, count, position);
  // Move writes from the buffer and never into it.
  return Move(*file, const_cast<uint8_t*>(buffer), count, position, true);
}

HostResult ImageFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  if (Find(fd) == nullptr) return Inner().Write(fd, buffer, count);
  // Writing without a position is refused for a file in an image; WriteAt is the way to write one.
  return HostFailure(HostError::kInvalidArgument);
}

HostResult ImageFileSystem::Size(int fd) {
  const OpenFile* file = Find(fd);
  if (file == nullptr) return Inner().Size(fd);
  return HostResult{file->entry.size};
}

HostResult ImageFileSystem::Truncate(int fd, int64_t size) {
  const OpenFile* file = Find(fd);
  if (file == nullptr) return Inner().Truncate(fd, size);
  // Setting the size it already has succeeds, so a caller that ends its writing with a truncate to
  // the same length isn't refused.
  return size == file->entry.size ? HostResult{} : Unchanged();
}

HostResult ImageFileSystem::Close(int fd) {
  OpenFile* file = Find(fd);
  if (file == nullptr) return Inner().Close(fd);
  HostResult result;
  // DOS stamps a written file with the time it is closed.
  if (file->written) {
    const DosStamp stamp = DosStampOf(clock_());
    // Only the entry is written here; the image's descriptor stays open for other files. The slot
    // is freed even when the stamp fails, and that failure is what the caller gets.
    result = file->image->volume->StampWritten(file->entry, stamp.date, stamp.time);
  }
  *file = OpenFile{};
  return result;
}

HostResult ImageFileSystem::Stat(const std::string& path, HostFileInfo& info) {
  const std::optional<Place> place = Locate(path);
  if (!place) return Inner().Stat(path, info);
  FatEntry entry;
  if (const HostResult found = Lookup(*place, entry); !found.ok()) return found;
  info.kind = entry.directory() ? HostFileKind::kDirectory : HostFileKind::kRegular;
  info.size = entry.size;
  return {};
}

HostResult ImageFileSystem::ListDirectory(const std::string& path,
                                          std::vector<HostDirEntry>& entries) {
  const std::optional<Place> place = Locate(path);
  if (!place) return Inner().ListDirectory(path, entries);
  FatEntry directory;
  if (const HostResult found = Lookup(*place, directory); !found.ok()) return found;
  if (!directory.directory()) return HostFailure(HostError::kNotDirectory);
  std::vector<FatEntry> listed;
  std::string problem;
  if (!place->image->volume->List(directory, listed, problem)) {
    return HostFailure(HostError::kDeviceFault, 0, kDeviceReadFault);
  }
  // The caller's list is cleared only once the directory has been read, so a failure leaves it as
  // it was.
  entries.clear();
  for (const FatEntry& entry : listed) {
    entries.push_back(
        {entry.name, entry.directory() ? HostFileKind::kDirectory : HostFileKind::kRegular});
  }
  return {};
}

HostResult ImageFileSystem::CurrentDirectory(std::string& path) {
  return Inner().CurrentDirectory(path);
}

HostResult ImageFileSystem::RealPath(const std::string& path, std::string& resolved) {
  const std::optional<Place> place = Locate(path);
  if (!place) return Inner().RealPath(path, resolved);
  FatEntry entry;
  if (const HostResult found = Lookup(*place, entry); !found.ok()) return found;
  // The image's own path with its links resolved, then the names as the volume spells them.
  std::string root = place->image->names.back();
  const char separator = root.find('\\') != std::string::npos ? '\\' : '/';
  std::vector<std::string> spelled;
  std::string problem;
  for (const std::string& name : place->names) {
    spelled.push_back(name);
    // Each step looks up the path so far, and the name found replaces the one given:
    // "/d/a.img/dos/x.txt" becomes "/d/a.img/DOS/X.TXT" when the volume has them so. The Lookup
    // above has already shown that the whole path exists.
    const std::optional<FatEntry> step = place->image->volume->Find(spelled, problem);
    if (step) spelled.back() = step->name;
  }
  for (const std::string& name : spelled) root += separator + name;
  resolved = root;
  return {};
}

HostResult ImageFileSystem::Create(const std::string& path, bool read_only) {
  // A path inside an image is refused whether or not it exists there, so the host is never asked
  // to make something below an image file.
  return InImage(path) ? Unchanged() : Inner().Create(path, read_only);
}

HostResult ImageFileSystem::CreateNew(const std::string& path) {
  return InImage(path) ? Unchanged() : Inner().CreateNew(path);
}

HostResult ImageFileSystem::MakeDirectory(const std::string& path) {
  return InImage(path) ? Unchanged() : Inner().MakeDirectory(path);
}

HostResult ImageFileSystem::RemoveDirectory(const std::string& path) {
  return InImage(path) ? Unchanged() : Inner().RemoveDirectory(path);
}

HostResult ImageFileSystem::Remove(const std::string& path) {
  return InImage(path) ? Unchanged() : Inner().Remove(path);
}

}  // namespace zonefix::platform::fat
