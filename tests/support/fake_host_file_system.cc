/*
 * Serves file calls from the real disk or from a tree held in memory, while keeping a record of
 * them and letting a test make chosen ones fail. The constructor picks the backing; each public
 * call then describes itself in a record and wraps the backing call in a lambda, and Strike counts
 * the waiting injections down to decide which call is hit. The memory tree is a flat map from
 * normalised path to node, with descriptors that refer to files by path. The memory scratch
 * directory works on that tree directly, so a test's own set-up and checks leave no record and use
 * up no injection.
 */
#include "support/fake_host_file_system.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "dos/drive_map.h"

namespace zonefix::testing {

using platform::HostError;
using platform::HostFileKind;
using platform::HostResult;

namespace {

#ifndef _WIN32
// A POSIX error number for each error value, the first that maps to it.
constexpr int kErrnoOfError[] = {
    ENOENT, EEXIST, EISDIR, ENOTDIR, ENOTEMPTY, EACCES,       EROFS,  ENOSPC,
    EFBIG,  EIO,    EMFILE, ELOOP,   EINTR,     ENAMETOOLONG, EBADF,  ENOMEM,
    EBUSY,  EXDEV,  ESPIPE, EAGAIN,  EINVAL,    EPIPE,        ENOTTY,
};
#endif

// A failure of `error` as the host's file system gives it for a call that moves nothing, so
// that texts and codes are the host's: on POSIX through an error number that stands for it.
HostResult Failure(HostError error) {
  // FaultCall may pass kNone: its injection then holds a success, so Strike reports the device
  // fault but does not count the call as struck.
  if (error == HostError::kNone) return HostResult{};
#ifndef _WIN32
  // Searching through HostErrorOfErrno keeps the mapping in one place; the table just supplies
  // numbers to try, and its order settles which one wins when several map to the same error.
  for (const int number : kErrnoOfError) {
    if (platform::HostErrorOfErrno(number) == error) {
      return platform::PosixFailure(number, 0, platform::PosixTransfer::kOther);
    }
  }
#endif
  // Reached on Windows, and on POSIX for an error that no number in the table maps to.
  return platform::HostFailure(
      error, 0, error == HostError::kDeviceFault ? platform::kDeviceGeneralFailure : 0);
}

// `path` with empty and "." components dropped and ".." taking away the one before it.
std::string Normal(const std::string& path) {
  // Works on the text alone, without looking at the tree. Lookups and insertions both go through
  // it, so "/scratch/a/../b" and "/scratch/b" reach the same node.
  return dos::HostPathBelow("/", dos::HostComponents(path));
}

// The directory that holds `path` (normalised), "/" for a name at the root.
std::string Parent(const std::string& path) {
  // A normalised path starts with a slash, so one is found. For "/a" it is at 0, where substr(0,
  // 0) would give an empty text instead of the root. The parent of "/" is "/" itself.
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Files and directories in memory, by normalised absolute path; "/" always exists.
class FakeHostFileSystem::MemoryFiles : public platform::HostFileSystem {
 public:
  // One entry of the tree. It has no list of children, which are found by path prefix instead, and
  // its default is an empty regular file, which Create and CreateNew rely on.
  struct Node {
    HostFileKind kind = HostFileKind::kRegular;
    std::string bytes;  // a file's content
  };

  // The node at `path`, or nullptr.
  Node* Find(const std::string& path) {
    const std::string normal = Normal(path);
    // The root is kept outside the map, so it exists from the start and no erase can take it away.
    if (normal == "/") return &root_;
    auto it = nodes_.find(normal);
    return it == nodes_.end() ? nullptr : &it->second;
  }

  // Makes a directory with its parents.
  void MakeDirectories(const std::string& path) {
    const std::string normal = Normal(path);
    if (normal == "/") return;
    MakeDirectories(Parent(normal));
    // try_emplace leaves an entry that is already there alone, so repeated calls are harmless to
    // existing content, and a file at this path stays a file.
    nodes_.try_emplace(normal, Node{HostFileKind::kDirectory, {}});
  }

  HostResult Open(const std::string& path, platform::HostAccess access) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    if (node->kind == HostFileKind::kDirectory) return Failure(HostError::kIsDirectory);
    return Descriptor(path, access);
  }

  HostResult Create(const std::string& path, bool) override {
    if (const HostResult parent = ParentDirectory(path); !parent.ok()) return parent;
    Node* node = Find(path);
    if (node != nullptr && node->kind == HostFileKind::kDirectory)
      return Failure(HostError::kIsDirectory);
    // Assigning a fresh node empties a file that was already there. The read-only argument has no
    // effect in memory.
    nodes_[Normal(path)] = Node{};
    return Descriptor(path, platform::HostAccess::kReadWrite);
  }

  HostResult CreateNew(const std::string& path) override {
    if (const HostResult parent = ParentDirectory(path); !parent.ok()) return parent;
    if (Find(path) != nullptr) return Failure(HostError::kExists);
    nodes_[Normal(path)] = Node{};
    // The descriptor allows writing alone, so ReadAt through it gives kBadHandle, unlike one from
    // Create.
    return Descriptor(path, platform::HostAccess::kWrite);
  }

  HostResult ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) override {
    Node* file = nullptr;
    if (const HostResult open = OpenFile(fd, platform::HostAccess::kRead, file); !open.ok()) {
      return open;
    }
    const std::size_t at = static_cast<std::size_t>(position);
    // Reading at or past the end succeeds with 0 bytes. In a 10-byte file, a read of 8 at position
    // 6 moves min(8, 4) = 4.
    const std::size_t moved =
        at >= file->bytes.size() ? 0 : std::min(count, file->bytes.size() - at);
    // The start is clamped as well, because an iterator past the end may not even be formed,
    // although nothing would be copied from it.
    std::copy_n(file->bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, file->bytes.size())),
                moved, buffer);
    return HostResult{static_cast<int64_t>(moved)};
  }

  HostResult WriteAt(int fd, const uint8_t* buffer, std::size_t count, int64_t position) override {
    Node* file = nullptr;
    if (const HostResult open = OpenFile(fd, platform::HostAccess::kWrite, file); !open.ok()) {
      return open;
    }
    const std::size_t at = static_cast<std::size_t>(position);
    // A write past the end fills the gap with NULs: 2 bytes at position 5 of a 3-byte file make it
    // 7 long, with bytes 3 and 4 zero.
    if (file->bytes.size() < at + count) file->bytes.resize(at + count, '\0');
    std::copy_n(buffer, count, file->bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return HostResult{static_cast<int64_t>(count)};
  }

  HostResult Write(int fd, const uint8_t* buffer, std::size_t count) override {
    auto it = open_.find(fd);
    if (it == open_.end()) return Failure(HostError::kBadHandle);
    const HostResult written = WriteAt(fd, buffer, count, it->second.position);
    // The position belongs to the descriptor, starts at 0 and moves on after a successful Write;
    // ReadAt and WriteAt leave it as it is.
    if (written.ok()) it->second.position += written.value;
    return written;
  }

  HostResult Size(int fd) override {
    Node* file = nullptr;
    // With no access named, a descriptor opened in any mode will do.
    if (const HostResult open = OpenFile(fd, std::nullopt, file); !open.ok()) return open;
    return HostResult{static_cast<int64_t>(file->bytes.size())};
  }

  HostResult Truncate(int fd, int64_t size) override {
    Node* file = nullptr;
    if (const HostResult open = OpenFile(fd, platform::HostAccess::kWrite, file); !open.ok()) {
      return open;
    }
    // Works both ways: a smaller size cuts the content, a larger one extends it with NULs.
    file->bytes.resize(static_cast<std::size_t>(size), '\0');
    return HostResult{};
  }

  HostResult Close(int fd) override {
    // The number of erased entries tells whether the descriptor was open, so closing it twice
    // gives kBadHandle the second time.
    return open_.erase(fd) == 1 ? HostResult{} : Failure(HostError::kBadHandle);
  }

  HostResult Stat(const std::string& path, platform::HostFileInfo& info) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    info.kind = node->kind;
    info.size = static_cast<int64_t>(node->bytes.size());
    return HostResult{};
  }

  HostResult ListDirectory(const std::string& path,
                           std::vector<platform::HostDirEntry>& entries) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    if (node->kind != HostFileKind::kDirectory) return Failure(HostError::kNotDirectory);
    entries.clear();
    const std::string normal = Normal(path);
    // The closing slash keeps "/scratch2" from passing as something below "/scratch"; the root
    // already ends in one and must not get a second.
    const std::string prefix = normal == "/" ? "/" : normal + "/";
    for (const auto& [name, child] : nodes_) {
      if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string rest = name.substr(prefix.size());
      // The map holds the whole subtree, so deeper entries are left out by their slash: below
      // "/scratch/", the rest "a" is listed and "a/b" is not. Entries come out in the map's path
      // order.
      if (rest.find('/') == std::string::npos) entries.push_back({rest, child.kind});
    }
    return HostResult{};
  }

  HostResult CurrentDirectory(std::string& path) override {
    // FakeHostFileSystem answers this call from its own working_ and does not come here.
    path = "/";
    return HostResult{};
  }

  HostResult RealPath(const std::string& path, std::string& resolved) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    // The memory tree has no links, so the normalised path is already the real one.
    resolved = Normal(path);
    return HostResult{};
  }

  HostResult MakeDirectory(const std::string& path) override {
    // Makes one level only: a missing parent is an error here, whereas MakeDirectories would
    // create it.
    if (const HostResult parent = ParentDirectory(path); !parent.ok()) return parent;
    if (Find(path) != nullptr) return Failure(HostError::kExists);
    nodes_[Normal(path)] = Node{HostFileKind::kDirectory, {}};
    return HostResult{};
  }

  HostResult RemoveDirectory(const std::string& path) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    if (node->kind != HostFileKind::kDirectory) return Failure(HostError::kNotDirectory);
    // Without this check an empty root would report success, since the erase below finds no "/" in
    // the map.
    if (node == &root_) return Failure(HostError::kBusy);
    std::vector<platform::HostDirEntry> entries;
    ListDirectory(path, entries);
    if (!entries.empty()) return Failure(HostError::kNotEmpty);
    nodes_.erase(Normal(path));
    return HostResult{};
  }

  HostResult Remove(const std::string& path) override {
    Node* node = nullptr;
    if (const HostResult found = Existing(path, node); !found.ok()) return found;
    if (node->kind == HostFileKind::kDirectory) return Failure(HostError::kIsDirectory);
    nodes_.erase(Normal(path));
    return HostResult{};
  }

 private:
  // Holds the path rather than a node pointer, so removing an open file leaves no dangling
  // pointer; later reads and writes through the descriptor look the path up again and give
  // kBadHandle while nothing is there.
  struct OpenEntry {
    std::string path;             // normalised
    platform::HostAccess access;  // as opened
    int64_t position = 0;         // for Write
  };

  // The node `path` names, every directory on the way being one.
  HostResult Existing(const std::string& path, Node*& node) {
    const std::string normal = Normal(path);
    if (normal != "/") {
      Node* parent = Find(Parent(normal));
      if (parent == nullptr) {
        // A missing directory on the way, or a file in its place.
        for (std::string up = Parent(normal); up != "/"; up = Parent(up)) {
          // The nearest ancestor that exists decides the error. For "/a/b/c" with "/a/b" missing,
          // a file at "/a" gives kNotDirectory and a directory at "/a" gives kNotFound.
          if (Node* above = Find(up); above != nullptr) {
            return Failure(above->kind == HostFileKind::kDirectory ? HostError::kNotFound
                                                                   : HostError::kNotDirectory);
          }
        }
        return Failure(HostError::kNotFound);
      }
      if (parent->kind != HostFileKind::kDirectory) return Failure(HostError::kNotDirectory);
    }
    node = Find(normal);
    return node == nullptr ? Failure(HostError::kNotFound) : HostResult{};
  }

  // Whether the directory that is to hold `path` exists.
  HostResult ParentDirectory(const std::string& path) {
    Node* parent = nullptr;
    if (const HostResult found = Existing(Parent(Normal(path)), parent); !found.ok()) return found;
    // Existing has checked the directories above the parent but not what the parent itself is, so
    // a file in its place is caught here.
    return parent->kind == HostFileKind::kDirectory ? HostResult{}
                                                    : Failure(HostError::kNotDirectory);
  }

  // A new descriptor for `path`.
  HostResult Descriptor(const std::string& path, platform::HostAccess access) {
    // Numbers go up and are not used again, so a closed descriptor cannot come to mean a file
    // opened later.
    const int fd = next_fd_++;
    open_[fd] = OpenEntry{Normal(path), access, 0};
    return HostResult{fd};
  }

  // The file open as `fd`, when it allows `needed` (nothing: any access).
  HostResult OpenFile(int fd, std::optional<platform::HostAccess> needed, Node*& file) {
    auto it = open_.find(fd);
    if (it == open_.end()) return Failure(HostError::kBadHandle);
    const platform::HostAccess access = it->second.access;
    // A read-write descriptor passes for either need; otherwise the mode must match exactly, and a
    // mismatch is reported like a descriptor that is not open.
    if (needed && access != platform::HostAccess::kReadWrite && access != *needed) {
      return Failure(HostError::kBadHandle);
    }
    file = Find(it->second.path);
    return file == nullptr ? Failure(HostError::kBadHandle) : HostResult{};
  }

  Node root_{HostFileKind::kDirectory, {}};  // "/"
  std::map<std::string, Node> nodes_;        // everything below "/"
  std::map<int, OpenEntry> open_;            // open descriptors
  int next_fd_ = 100;                        // the next descriptor handed out
};

// The scratch directory /scratch of a MemoryFiles.
class FakeHostFileSystem::MemoryScratch : public ScratchFiles {
 public:
  // path_ has its value by the time the body runs, since member initializers come first, so the
  // directory exists as soon as the object does.
  explicit MemoryScratch(MemoryFiles& files) : files_(files) { files_.MakeDirectories(path_); }

  const std::string& path() const override { return path_; }
  std::string Path(std::string_view relative) const override {
    return relative.empty() ? path_ : path_ + "/" + std::string(relative);
  }
  void WriteFile(std::string_view relative, std::string_view bytes) const override {
    const std::string path = Normal(Path(relative));
    files_.MakeDirectories(Parent(path));
    // Create empties an older file, so no tail of it is left behind when the new content is
    // shorter.
    platform::HostResult created = files_.Create(path, false);
    files_.WriteAt(static_cast<int>(created.value), reinterpret_cast<const uint8_t*>(bytes.data()),
                   bytes.size(), 0);
    files_.Close(static_cast<int>(created.value));
  }
  std::string ReadFile(std::string_view relative) const override {
    MemoryFiles::Node* node = files_.Find(Path(relative));
    // A missing file and an empty one both read as empty text; Exists tells them apart.
    return node == nullptr ? std::string() : node->bytes;
  }
  void MakeDirectory(std::string_view relative) const override {
    files_.MakeDirectories(Path(relative));
  }
  bool Exists(std::string_view relative) const override {
    return files_.Find(Path(relative)) != nullptr;
  }

 private:
  MemoryFiles& files_;
  std::string path_ = "/scratch";
};

FakeHostFileSystem::FakeHostFileSystem(Storage storage) {
  if (storage == Storage::kDisk) {
#ifdef _WIN32
    throw std::logic_error("FakeHostFileSystem: no disk mode on this host");
#else
    // Disk mode leaves scratch_ unset; the caller has to bring its own directory, as DosFixture
    // does with a TempDir.
    real_ = std::make_unique<platform::PosixFileSystem>();
    return;
#endif
  }
  auto memory = std::make_unique<MemoryFiles>();
  // The scratch object keeps a reference to the tree. Moving the unique_ptr afterwards hands over
  // ownership without moving the tree, so the reference stays good.
  scratch_ = std::make_unique<MemoryScratch>(*memory);
  real_ = std::move(memory);
}

// Defaulted here because the nested memory classes are complete types only from this point on.
FakeHostFileSystem::~FakeHostFileSystem() = default;

void FakeHostFileSystem::FailCall(HostCall call, HostError error, int nth,
                                  std::size_t bytes_first) {
  // The count starts at the moment of injection: with nth 1 the next call of this kind is hit,
  // with nth 3 two go through first.
  injections_.push_back({call, nth, Failure(error), std::nullopt, bytes_first});
}

void FakeHostFileSystem::ShortenWrite(int nth, std::size_t bytes) {
  // The stored result is a success, so the last argument, the shortened mark, is what makes Strike
  // report this injection.
  injections_.push_back({HostCall::kWrite, nth, HostResult{}, std::nullopt, bytes, true});
}

void FakeHostFileSystem::FaultCall(HostCall call, uint8_t device_code, HostError error, int nth) {
  injections_.push_back({call, nth, Failure(error), device_code, 0});
}

int FakeHostFileSystem::Count(HostCall call) const {
  // Calls that failed count too, and kWrite covers both Write and WriteAt.
  return static_cast<int>(std::count_if(
      calls_.begin(), calls_.end(), [call](const HostCallRecord& r) { return r.call == call; }));
}

std::optional<FakeHostFileSystem::Injection> FakeHostFileSystem::Strike(HostCall call) {
  std::optional<Injection> struck;
  for (auto it = injections_.begin(); it != injections_.end();) {
    // The countdown moves only on calls of the matching kind, and all matching injections move
    // together, so nth 1 and nth 2 hit two calls in a row. An nth of 0 goes to -1 and does not
    // strike.
    if (it->call == call && --it->remaining == 0) {
      if (it->device_code) ReportDeviceFault(*it->device_code);
      // When several fall due on one call, each reports its device fault and is used up, but the
      // first one with an effect on the result decides it.
      if ((!it->failure.ok() || it->shortened) && !struck) struck = *it;
      it = injections_.erase(it);
    } else {
      ++it;
    }
  }
  return struck;
}

HostResult FakeHostFileSystem::Served(HostCallRecord record, HostResult result) {
  // Recorded once the outcome is known, so the list shows the error the caller gets, injected or
  // real.
  record.error = result.error;
  calls_.push_back(std::move(record));
  return result;
}

HostResult FakeHostFileSystem::Open(const std::string& path, platform::HostAccess access) {
  // The backing call sits in a lambda, so the files are touched only if Answer runs it.
  return Answer({HostCall::kOpen, path}, [&] { return real_->Open(path, access); });
}

HostResult FakeHostFileSystem::Create(const std::string& path, bool read_only) {
  return Answer({HostCall::kCreate, path}, [&] { return real_->Create(path, read_only); });
}

HostResult FakeHostFileSystem::CreateNew(const std::string& path) {
  return Answer({HostCall::kCreateNew, path}, [&] { return real_->CreateNew(path); });
}

HostResult FakeHostFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count,
                                      int64_t position) {
  return Answer({HostCall::kRead, "", fd, static_cast<int64_t>(count), position},
                [&] { return real_->ReadAt(fd, buffer, count, position); });
}

HostResult FakeHostFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                       int64_t position) {
  // The lambda takes its own byte count so that an injection can let part of the buffer through,
  // while the record keeps the full count asked for.
  return AnswerWrite(
      {HostCall::kWrite, "", fd, static_cast<int64_t>(count), position}, count,
      [&](std::size_t bytes) { return real_->WriteAt(fd, buffer, bytes, position); });
}

HostResult FakeHostFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  // Shares kWrite with WriteAt, so an injection's nth counts both kinds together.
  return AnswerWrite({HostCall::kWrite, "", fd, static_cast<int64_t>(count)}, count,
                     [&](std::size_t bytes) { return real_->Write(fd, buffer, bytes); });
}

HostResult FakeHostFileSystem::Size(int fd) {
  return Answer({HostCall::kSize, "", fd}, [&] { return real_->Size(fd); });
}

HostResult FakeHostFileSystem::Truncate(int fd, int64_t size) {
  // The new size stands in the record where reads and writes have their byte count.
  return Answer({HostCall::kTruncate, "", fd, size}, [&] { return real_->Truncate(fd, size); });
}

HostResult FakeHostFileSystem::Close(int fd) {
  const HostCallRecord record{HostCall::kClose, "", fd};
  // A struck close still releases the descriptor, as the host does.
  if (auto hit = Strike(HostCall::kClose)) {
    // The outcome of this close is dropped; the caller gets the injected failure.
    real_->Close(fd);
    return Served(record, hit->failure);
  }
  return Served(record, real_->Close(fd));
}

HostResult FakeHostFileSystem::Stat(const std::string& path, platform::HostFileInfo& info) {
  return Answer({HostCall::kStat, path}, [&] { return real_->Stat(path, info); });
}

HostResult FakeHostFileSystem::ListDirectory(const std::string& path,
                                             std::vector<platform::HostDirEntry>& entries) {
  return Answer({HostCall::kList, path}, [&] { return real_->ListDirectory(path, entries); });
}

HostResult FakeHostFileSystem::CurrentDirectory(std::string& path) {
  // Neither backing is asked, so the answer is the test's chosen directory in both modes, whatever
  // directory the process is in.
  return Answer({HostCall::kCurrentDirectory, working_}, [&] {
    path = working_;
    return HostResult{};
  });
}

HostResult FakeHostFileSystem::RealPath(const std::string& path, std::string& resolved) {
  return Answer({HostCall::kRealPath, path}, [&] { return real_->RealPath(path, resolved); });
}

HostResult FakeHostFileSystem::MakeDirectory(const std::string& path) {
  return Answer({HostCall::kMakeDirectory, path}, [&] { return real_->MakeDirectory(path); });
}

HostResult FakeHostFileSystem::RemoveDirectory(const std::string& path) {
  return Answer({HostCall::kRemoveDirectory, path}, [&] { return real_->RemoveDirectory(path); });
}

HostResult FakeHostFileSystem::Remove(const std::string& path) {
  // The record keeps the path as the caller spelled it; normalising happens further down, in the
  // memory tree.
  return Answer({HostCall::kRemove, path}, [&] { return real_->Remove(path); });
}

}  // namespace zonefix::testing
