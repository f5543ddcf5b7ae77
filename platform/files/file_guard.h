// The guard around the user file on the host: who else holds it, a lock of our own, a
// verified backup copy and a flush to disk. Host-neutral, so that tests use a double and each
// host brings its own implementation.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zonefix::platform {

// What the guard puts after a file's name while the file is being written: the name a crash
// may leave behind.
inline constexpr std::string_view kTemporarySuffix = ".tmp";

// The outcome of a guard call: success, or a message for the operator.
struct GuardResult {
  std::string message;  // what went wrong, with the host's error text; empty on success
  int error = 0;        // the host's error number, where there is one

  bool ok() const { return message.empty(); }
};

enum class HoldKind {
  kOpen,  // has the file open
  kLock,  // holds a lock on the file
};

// Another process that has the file open or holds a lock on it.
struct FileHolder {
  int pid = -1;         // its process id; -1 when the host does not say whose lock it is
  std::string program;  // its program name; empty when unknown
  HoldKind how = HoldKind::kOpen;
};

// The answer to "who else holds the file?".
// When the host cannot tell who has the file open, `holders` still lists the locks it found.
struct HoldersAnswer {
  bool known = true;                // false: the host cannot tell who has the file open
  std::string reason;               // why it cannot tell, when not known
  std::vector<FileHolder> holders;  // other processes, locks first; empty when none found
  int unseen = 0;                   // processes that could not be looked into (other users')
};

// A backup copy made, or why it could not be.
struct BackupResult {
  std::string path;            // the name the copy is to have once whole (PublishFile), on success
  std::string temporary_path;  // where the copy is until then, on success
  std::string message;         // what went wrong, with the host's error text; empty on success
  int error = 0;               // the host's error number, where there is one
  std::string note;      // on success, what the operator should know of how it was made; or empty
  bool stopped = false;  // given up at a stop request (StopCheck), nothing left behind

  bool ok() const { return message.empty(); }
};

// What this process may do with a file, as the host tells before the file is opened.
struct FileAccess {
  bool disk_file = true;         // an ordinary file or a directory, not a device, pipe or socket
  bool directory = false;        // a directory
  bool writable = true;          // it opens for writing; a directory: files can be made in it
  bool read_only_mount = false;  // its file system is mounted read-only
  bool write_bit = true;         // a write permission bit (or no read-only attribute) is set
  std::string reason;            // the host's text for why it does not open for writing
  uint64_t free_bytes = UINT64_MAX;  // room left on its file system; the most when unknown
  uint64_t size = 0;                 // a file's size in bytes
};

// A run of a file's bytes that lie one after the other in another host file.
struct FilePiece {
  uint64_t offset = 0;    // the run's first byte in the file
  uint64_t position = 0;  // where that byte lies in the host file
  uint64_t length = 0;    // bytes in the run
};

// A file whose bytes lie in pieces of another host file, as a file kept inside a disk image.
struct PiecedFile {
  std::string host_path;          // the host file the pieces lie in (the image)
  std::string name;               // the file's own name, which its backup is named after
  std::vector<FilePiece> pieces;  // in the file's order, each starting where the last ended
};

// The place in the host file of byte `at` of a file made of `pieces`, with in `run` how many
// bytes lie one after the other from there (0 past the end); with no pieces the file is the
// host file itself and `run` has no end.
uint64_t PlaceOfByte(const std::vector<FilePiece>& pieces, uint64_t at, uint64_t& run);

// The length of the block of a copy from byte `done` of the `size` bytes of a file made of
// `pieces`: at most `block` bytes and within one piece; `from_at` is where it lies in the
// host file.
std::size_t BlockOfPieces(const std::vector<FilePiece>& pieces, uint64_t done, uint64_t size,
                          std::size_t block, uint64_t& from_at);

// The bytes of a file made of `pieces`.
uint64_t PiecedSize(const std::vector<FilePiece>& pieces);

// Told how far a backup has got: `done` of `total` units, where each byte counts once when
// copied and once when checked, so `total` is twice the file's size.
using BackupProgress = std::function<void(uint64_t done, uint64_t total)>;

// Asked between two blocks of a backup: true when the operator has asked the run to stop.
using StopCheck = std::function<bool()>;

class FileGuard {
 public:
  virtual ~FileGuard() = default;

  // Whether `host_path` is a disk file or a directory and this process may write it (or make
  // files in it), with the room left on its file system, found without writing, locking or
  // opening anything for writing. A name that is not there answers as a writable file: the
  // open that follows tells.
  virtual FileAccess Access(const std::string& host_path) = 0;
  // The other processes that have `host_path` open or hold a lock on it, never this one.
  virtual HoldersAnswer Holders(const std::string& host_path) = 0;
  // Takes a write lock on the whole of open file `fd`, kept until the descriptor is closed;
  // a failure names who holds the file when the host can tell. Holders never counts a lock
  // taken here as another process's.
  virtual GuardResult LockWhole(int fd) = 0;
  // Copies `host_path` to a new temporary file "<PATH>.tmp" beside it (or in `backup_dir` when
  // not empty), where PATH, the name the copy is to have, is "<NAME>.YYYYMMDD-HHMMSS.bak" from
  // `now` ("<NAME>.YYYYMMDD-HHMMSS.<kind>.bak" when `kind` is not empty), with "-2", "-3" ...
  // after the time when a name or its temporary name is taken; kept like the file (its
  // permission bits and, where this process may hand files to others (root), its owner and
  // group); checks the copy against the file and flushes it to disk. A copy that reads back
  // wrong is made once more the plain way, read back once all is written, and the result's
  // note says so. Nothing appears under PATH until PublishFile; never overwrites anything; on
  // failure no copy is left behind. By default, MakeBackupOfPieces of the whole file.
  virtual BackupResult MakeBackup(const std::string& host_path, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind, const BackupProgress& progress);
  // MakeBackup for a file whose bytes lie in pieces of `file.host_path`: the copy is named
  // after `file.name`, made beside the host file (or in `backup_dir`), kept like it, and
  // checked against the pieces. With no pieces the file is the whole host file, and with no
  // name the copy is named after the host file.
  virtual BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                          std::chrono::system_clock::time_point now,
                                          const std::string& kind,
                                          const BackupProgress& progress) = 0;
  // Flushes open file `fd` to disk.
  virtual GuardResult Sync(int fd) = 0;
  // Writes `text` to a new temporary file "<host_path>.tmp", kept like `model_path` as a backup
  // is kept like its file, flushes it, renames it to `host_path` (never overwriting anything)
  // and flushes their directory to disk: the file appears whole or not at all. On failure no
  // file is left behind.
  virtual GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                                   const std::string& model_path) = 0;
  // Replaces the content of existing file `host_path` with `text` as WriteNewFile writes a
  // new one, the renamed temporary file taking the old one's place: old or new whole, never
  // a mix.
  virtual GuardResult RewriteFile(const std::string& host_path, const std::string& text) = 0;
  // Renames whole, flushed file `temporary_path` to `host_path` (never overwriting anything)
  // and flushes the directory to disk.
  virtual GuardResult PublishFile(const std::string& temporary_path,
                                  const std::string& host_path) = 0;
  // Removes `host_path`, a file this run made.
  virtual GuardResult RemoveFile(const std::string& host_path) = 0;

  // Makes MakeBackup ask `stopped` between two blocks of its copy and of its check: a backup
  // asked to stop ends at once with `stopped` set and no copy left behind. Empty: never.
  void set_stop_check(StopCheck stopped) { stop_check_ = std::move(stopped); }

 protected:
  // Whether the stop check asks the backup to stop.
  bool StopAsked() const { return stop_check_ && stop_check_(); }

 private:
  StopCheck stop_check_;  // asked between two blocks of a backup
};

// A backup that could not be made, for `message` with the host's error number `error`.
BackupResult BackupFailure(const std::string& message, int error);

// A holder as a person reads it: "dosbox (pid 4242)", or "a process" when nothing is known.
std::string DescribeHolder(const FileHolder& holder);

}  // namespace zonefix::platform
