// Power cuts simulated from the program's recorded file-system calls. A run is made in-process
// over real files with every system call of the file system and the guard going through a
// recorder; from its log every crash state is built (each write since its file's last flush
// kept or lost on its own and torn at each 4 KiB page boundary inside it; each directory entry
// made since its directory's last flush there or not), and in each state: a backup under its
// final name is whole or an undo of it fails, the rerun leaves every record as the update makes
// it, and the undo of the backup the rerun names gives back the original byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_machine.h"
#include "dos/drive_map.h"
#include "errors/run_end.h"
#include "platform/files/posix_file_guard.h"
#include "platform/files/posix_syscalls.h"
#include "platform/host.h"
#include "state/program_state.h"
#include "support/fake_environment.h"
#include "support/fake_host.h"
#include "support/fake_host_file_system.h"
#include "support/recording_output.h"
#include "support/temp_dir.h"
#include "support/user_file_builder.h"
#include "update/report/run_summary.h"
#include "update/run/pre_screen_checks.h"
#include "update/run/run_objects.h"
#include "update/run/run_sequence.h"

namespace zonefix {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::UserFileBuilder;

constexpr const char* kUserFile = "WC30/DATA/ALLUSERS.DAT";
constexpr int64_t kPage = 4096;

// One file-system call that changes what a power cut can leave, with its paths relative to
// the recorded directory.
struct FileOp {
  enum Kind { kCreate, kWrite, kTruncate, kSyncFile, kSyncDirectory, kRename, kUnlink };
  Kind kind;
  std::string path;     // the file (or directory, for kSyncDirectory)
  std::string to{};     // kRename: the new name
  int64_t at = 0;       // kWrite: where; kTruncate: the new size
  std::string bytes{};  // kWrite: what
};

// The log of the calls under one directory, filled by the system-call tables below.
struct Recorder {
  std::string root;                 // the recorded directory, with a trailing "/"
  std::map<int, std::string> open;  // descriptor -> relative path, of files under root
  std::vector<FileOp> ops;
  bool on = false;

  // `path` relative to root; nothing when it lies elsewhere.
  std::optional<std::string> Relative(const char* path) const {
    const std::string text = path;
    if (!on || !text.starts_with(root)) return std::nullopt;
    return text.substr(root.size());
  }
  std::optional<std::string> OfDescriptor(int fd) const {
    const auto found = open.find(fd);
    if (!on || found == open.end()) return std::nullopt;
    return found->second;
  }
};
Recorder recorder;

bool Exists(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0;
}

int RecordedOpen(const char* path, int flags, mode_t mode) {
  const std::optional<std::string> relative = recorder.Relative(path);
  const bool existed = Exists(path);
  const int fd = ::open(path, flags, mode);
  if (fd < 0 || !relative) return fd;
  recorder.open[fd] = *relative;
  if ((flags & O_CREAT) != 0 && !existed) recorder.ops.push_back({FileOp::kCreate, *relative});
  if ((flags & O_TRUNC) != 0 && existed) recorder.ops.push_back({FileOp::kTruncate, *relative});
  return fd;
}
int RecordedClose(int fd) {
  recorder.open.erase(fd);
  return ::close(fd);
}
ssize_t RecordedWriteAt(int fd, const void* data, size_t count, off_t at) {
  const ssize_t wrote = ::pwrite(fd, data, count, at);
  if (wrote > 0) {
    if (const auto path = recorder.OfDescriptor(fd)) {
      recorder.ops.push_back(
          {FileOp::kWrite, *path, "", at,
           std::string(static_cast<const char*>(data), static_cast<std::size_t>(wrote))});
    }
  }
  return wrote;
}
ssize_t RecordedWrite(int fd, const void* data, size_t count) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  const ssize_t wrote = ::write(fd, data, count);
  if (wrote > 0 && at >= 0) {
    if (const auto path = recorder.OfDescriptor(fd)) {
      recorder.ops.push_back(
          {FileOp::kWrite, *path, "", at,
           std::string(static_cast<const char*>(data), static_cast<std::size_t>(wrote))});
    }
  }
  return wrote;
}
int RecordedTruncate(int fd, off_t size) {
  const int result = ::ftruncate(fd, size);
  if (result == 0) {
    if (const auto path = recorder.OfDescriptor(fd)) {
      recorder.ops.push_back({FileOp::kTruncate, *path, "", size});
    }
  }
  return result;
}
int RecordedSync(int fd) {
  // The run under test needs no real flush: the simulation decides what a flush keeps.
  if (const auto path = recorder.OfDescriptor(fd)) {
    struct stat info {};
    const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    std::string named = *path;
    if (directory && !named.empty() && named.back() == '/') named.pop_back();
    recorder.ops.push_back({directory ? FileOp::kSyncDirectory : FileOp::kSyncFile, named});
  }
  return 0;
}
int RecordedUnlink(const char* path) {
  const int result = ::unlink(path);
  if (result == 0) {
    if (const auto relative = recorder.Relative(path)) {
      recorder.ops.push_back({FileOp::kUnlink, *relative});
    }
  }
  return result;
}
// A rename as the three renaming calls make it, recorded when it succeeds.
int RecordRename(const char* from, const char* to, int result) {
  if (result == 0) {
    const auto old_name = recorder.Relative(from);
    const auto new_name = recorder.Relative(to);
    if (old_name && new_name) recorder.ops.push_back({FileOp::kRename, *old_name, *new_name});
  }
  return result;
}
int RecordedRenameToNew(const char* from, const char* to) {
  return RecordRename(from, to, ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
}
int RecordedRename(const char* from, const char* to) {
  return RecordRename(from, to, ::rename(from, to));
}
// Links are not offered, as on a FAT disk: a rename is one call to record.
int NoLink(const char*, const char*) {
  errno = EPERM;
  return -1;
}
// The copy goes by plain writes, each of which is recorded.
int NoClone(int, int) {
  errno = EOPNOTSUPP;
  return -1;
}
ssize_t NoCopyRange(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}
int NoSyncRange(int, off_t, off_t, unsigned) {
  return 0;
}

// The host's system calls, those that change files recorded.
platform::PosixSyscalls RecordedCalls() {
  platform::PosixSyscalls calls = platform::RealPosixSyscalls();
  calls.open = RecordedOpen;
  calls.close = RecordedClose;
  calls.pwrite = RecordedWriteAt;
  calls.write = RecordedWrite;
  calls.ftruncate = RecordedTruncate;
  calls.unlink = RecordedUnlink;
  calls.fsync = RecordedSync;
  calls.rename_new = RecordedRenameToNew;
  calls.rename = RecordedRename;
  calls.link = NoLink;
  calls.clone = NoClone;
  calls.copy_range = NoCopyRange;
  calls.sync_range = NoSyncRange;
  return calls;
}

// The files below a directory: relative path -> content.
using Files = std::map<std::string, std::string>;

Files ReadTree(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::FILE* file = std::fopen(entry.path().c_str(), "rb");
    std::string bytes;
    char block[8192];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
      bytes.append(block, got);
    }
    std::fclose(file);
    files[fs::relative(entry.path(), root).string()] = bytes;
  }
  return files;
}

// Writes `files` below `root`, making their directories.
void WriteTree(const std::string& root, const Files& files) {
  for (const auto& [path, bytes] : files) {
    const fs::path target = fs::path(root) / path;
    fs::create_directories(target.parent_path());
    std::FILE* file = std::fopen(target.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

// Puts `files`, and nothing else, below `root`: a crash state where the run was made, since a
// backup's plan names the file it was made of by its host path.
void PutState(const std::string& root, const Files& files) {
  for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
  WriteTree(root, files);
}

// The directory part of relative path `path`.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The files as the recorded calls leave them on disk and in the page cache, and every state
// a power cut after the calls so far can leave.
class CrashModel {
 public:
  // Over `on_disk`, all of it flushed.
  explicit CrashModel(const Files& on_disk) {
    for (const auto& [path, bytes] : on_disk) {
      names_[path] = static_cast<int>(files_.size());
      files_.push_back({bytes, bytes, {}});
    }
    durable_names_ = names_;
  }

  void Apply(const FileOp& op) {
    switch (op.kind) {
      case FileOp::kCreate:
        names_[op.path] = static_cast<int>(files_.size());
        files_.push_back({});
        entries_.push_back({DirectoryOf(op.path), "", op.path, names_[op.path]});
        break;
      case FileOp::kWrite:
      case FileOp::kTruncate: {
        File& file = files_.at(static_cast<std::size_t>(names_.at(op.path)));
        const Pending change{op.kind == FileOp::kTruncate, op.at, op.bytes};
        Put(file.now, change, op.at, op.at + static_cast<int64_t>(op.bytes.size()));
        file.pending.push_back(change);
        break;
      }
      case FileOp::kSyncFile: {
        File& file = files_.at(static_cast<std::size_t>(names_.at(op.path)));
        file.durable = file.now;
        file.pending.clear();
        break;
      }
      case FileOp::kSyncDirectory:
        for (auto it = durable_names_.begin(); it != durable_names_.end();) {
          it = DirectoryOf(it->first) == op.path ? durable_names_.erase(it) : std::next(it);
        }
        for (const auto& [name, file] : names_) {
          if (DirectoryOf(name) == op.path) durable_names_[name] = file;
        }
        std::erase_if(entries_, [&](const Entry& e) { return e.directory == op.path; });
        break;
      case FileOp::kRename: {
        const int file = names_.at(op.path);
        names_.erase(op.path);
        names_[op.to] = file;
        entries_.push_back({DirectoryOf(op.to), op.path, op.to, file});
        break;
      }
      case FileOp::kUnlink:
        entries_.push_back({DirectoryOf(op.path), op.path, "", names_.at(op.path)});
        names_.erase(op.path);
        break;
    }
  }

  // Calls `each` with the files of every crash state now: all, none or all but one of the
  // writes since their file's last flush kept, or one of them torn at a page boundary; all,
  // none or all but one of the entries since their directory's last flush there.
  void ForEachState(const std::function<void(const Files&)>& each) const {
    std::vector<std::pair<std::size_t, std::size_t>> writes;  // file, pending change
    for (std::size_t f = 0; f < files_.size(); ++f) {
      for (std::size_t c = 0; c < files_[f].pending.size(); ++c) writes.emplace_back(f, c);
    }
    for (const bool kept : {true, false}) {
      Choice choice{kept, true};
      each(Build(choice));
      choice.entries_there = false;
      each(Build(choice));
      choice.entries_there = true;
      for (const auto& [f, c] : writes) {
        choice.odd_write = {f, c};
        choice.odd_part = Part::kWhole;
        each(Build(choice));
        const Pending& change = files_[f].pending[c];
        const int64_t end = change.at + static_cast<int64_t>(change.bytes.size());
        for (int64_t cut = (change.at / kPage + 1) * kPage; !change.truncate && cut < end;
             cut += kPage) {
          choice.cut = cut;
          for (const Part part : {Part::kBeforeCut, Part::kAfterCut}) {
            choice.odd_part = part;
            each(Build(choice));
          }
        }
      }
      choice.odd_write.reset();
      for (std::size_t e = 0; e < entries_.size(); ++e) {
        choice.odd_entry = e;
        for (const bool there : {true, false}) {
          choice.entries_there = there;
          each(Build(choice));
        }
      }
    }
  }

 private:
  struct Pending {
    bool truncate;  // a cut to length `at`, else a write of `bytes` at `at`
    int64_t at;
    std::string bytes;
  };
  struct File {
    std::string durable;           // as its last flush left it
    std::string now;               // as the calls so far left it
    std::vector<Pending> pending;  // the changes since its last flush
  };
  // A name made, removed or renamed since its directory's last flush.
  struct Entry {
    std::string directory;
    std::string from;  // the name it removes; empty for a new name
    std::string to;    // the name it makes; empty for a removal
    int file;
  };
  enum class Part { kWhole, kBeforeCut, kAfterCut };
  // Which changes a crash state keeps: every write as `writes_kept` but `odd_write`, which
  // goes the other way whole (or keeps only `odd_part` of itself); every entry as
  // `entries_there` but `odd_entry`.
  struct Choice {
    bool writes_kept;
    bool entries_there;
    std::optional<std::pair<std::size_t, std::size_t>> odd_write{};
    Part odd_part = Part::kWhole;
    int64_t cut = 0;
    std::optional<std::size_t> odd_entry{};
  };

  // Puts `change`'s bytes from `from` to `to` into `bytes`.
  static void Put(std::string& bytes, const Pending& change, int64_t from, int64_t to) {
    if (change.truncate) {
      bytes.resize(static_cast<std::size_t>(change.at));
      return;
    }
    const auto end = static_cast<std::size_t>(to);
    if (bytes.size() < end) bytes.resize(end, '\0');
    bytes.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from),
                  change.bytes.substr(static_cast<std::size_t>(from - change.at),
                                      static_cast<std::size_t>(to - from)));
  }

  Files Build(const Choice& choice) const {
    std::map<std::string, int> names = durable_names_;
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      if (choice.entries_there == (choice.odd_entry == e)) continue;
      const Entry& entry = entries_[e];
      if (!entry.from.empty()) names.erase(entry.from);
      if (!entry.to.empty()) names[entry.to] = entry.file;
    }
    Files state;
    for (const auto& [name, f] : names) {
      const File& file = files_[static_cast<std::size_t>(f)];
      std::string bytes = file.durable;
      for (std::size_t c = 0; c < file.pending.size(); ++c) {
        const Pending& change = file.pending[c];
        const bool odd = choice.odd_write == std::make_pair(static_cast<std::size_t>(f), c);
        const int64_t end = change.at + static_cast<int64_t>(change.bytes.size());
        if (odd && choice.odd_part == Part::kBeforeCut) {
          Put(bytes, change, change.at, choice.cut);
        } else if (odd && choice.odd_part == Part::kAfterCut) {
          Put(bytes, change, choice.cut, end);
        } else if (choice.writes_kept != odd) {
          Put(bytes, change, change.at, end);
        }
      }
      state[name] = std::move(bytes);
    }
    return state;
  }

  std::vector<File> files_;
  std::map<std::string, int> names_;          // as the calls so far left them
  std::map<std::string, int> durable_names_;  // as their directories' last flushes left them
  std::vector<Entry> entries_;                // since their directory's last flush
};

// What one in-process run of the program left.
struct Outcome {
  int status = -1;
  std::string errors;        // standard error
  std::string backup;        // BackupPath, relative
  std::string first_backup;  // FirstBackupPath, relative
  std::string summary;       // the summary's lines, each ended by a line end
};

// Runs the whole program in-process on the board below `root` (drive C, working directory
// C:\WC30), its calls recorded when `record`, with `options` (--backup-dir and --undo
// relative to `root`), answering Y; the checks before the screen as main makes them.
// With `stop_after_checks`, a stop signal is raised at that check for one.
Outcome RunBoard(const std::string& root, RunOptions options, bool record = false,
                 long stop_after_checks = 0) {
  testing::FakeHostFileSystem files(testing::Storage::kDisk);
  files.UseSyscalls(RecordedCalls());
  files.SetWorkingDirectory(root + "/WC30");
  testing::FakeEnvironment environment;
  environment.Set("ZONEFIX_DRIVE_C", root);
  // An empty process table: the guard cannot tell who else has the file open, and goes on.
  const auto guard = platform::MakePosixFileGuard(RecordedCalls(), root + "/no-proc", 4096);
  auto state = std::make_unique<ProgramState>();
  if (!options.backup_dir.empty()) options.backup_dir = root + "/" + options.backup_dir;
  if (!options.undo_path.empty()) options.undo_path = root + "/" + options.undo_path;
  state->options = options;
  testing::FakeConsole console;
  console.Attach(*state);
  testing::RecordingOutput errors;
  state->host->guard = guard.get();
  state->host->errors = &errors;
  console.keyboard.Type('Y');
  console.stop.raise_after_checks = stop_after_checks;
  RunObjects run;
  const dos::EnvironmentWithDrives drives(environment, run.drives);
  dos::DosMachine machine(files, drives, state->DataSegment);
  machine.set_file_guard(guard.get());
  recorder.root = root + "/";
  recorder.on = record;
  Outcome outcome;
  RunEnd refused = ReadPlanOption(files, state->options, run, errors);
  if (refused == RunEnd::kRunning) {
    refused = CheckBeforeScreen(files, guard.get(), machine, drives, state->options, run, errors);
  }
  outcome.status =
      refused != RunEnd::kRunning ? RunEndRowOf(refused).status : RunZonefix(*state, machine, run);
  recorder.on = false;
  outcome.errors = errors.All();
  const auto relative = [&](const std::string& path) {
    return path.empty() ? path : fs::relative(path, root).string();
  };
  outcome.backup = relative(state->BackupPath);
  outcome.first_backup = relative(state->FirstBackupPath);
  for (const std::string& line : RunSummaryLines(*state, run.plan.rule)) {
    outcome.summary += line + "\n";
  }
  return outcome;
}

// Whether relative path `path` names a backup of the user file under its final name.
bool IsBackup(const std::string& path) {
  return fs::path(path).filename().string().starts_with("ALLUSERS.DAT.") && path.ends_with(".bak");
}

// A run to crash: the board it starts from and the options of the run and of its rerun.
struct CrashCase {
  const char* what;
  Files board;                 // the files below drive C
  RunOptions options;          // the run's options
  std::string folder;          // where its backups go, relative
  bool tears_a_phone = false;  // a page boundary falls inside a phone the run rewrites
};

class CrashStatesTest : public ::testing::Test {
 protected:
  // Records `run` over its board, then checks every crash state of its calls; gives the
  // number of distinct states.
  int CheckEveryState(const CrashCase& run) {
    const std::string before = run.board.at(kUserFile);
    // The file as a run to its end leaves it, and its calls.
    TempDir clean;
    WriteTree(clean.path(), run.board);
    recorder.ops.clear();
    EXPECT_EQ(RunBoard(clean.path(), run.options, true).status, 0);
    const std::string expected = ReadTree(clean.path()).at(kUserFile);
    EXPECT_NE(expected, before) << run.what << ": the run changes nothing";
    const std::vector<FileOp> ops = recorder.ops;
    EXPECT_FALSE(ops.empty());

    CrashModel model(run.board);
    std::set<std::size_t> seen;
    int states = 0;
    const auto check = [&](const Files& state) {
      std::string key;
      for (const auto& [path, bytes] : state) key += path + '\0' + bytes + '\0';
      if (!seen.insert(std::hash<std::string>{}(key)).second) return;
      ++states;
      CheckState(run, clean.path(), state, before, expected);
    };
    model.ForEachState(check);
    for (const FileOp& op : ops) {
      model.Apply(op);
      model.ForEachState(check);
      if (HasFailure()) break;  // one state's failures are enough to read
    }
    return states;
  }

  int finished_ = 0;  // states whose rerun finished a torn write, so far

  // A backup under its final name in `state` has its plan beside it and is whole (the file as
  // the run found it), or an undo of it fails; the rerun leaves the file as a run to its end does
  // and no temporary file behind; the undo of the backup it names gives back the original. `before`
  // is the user file as the run found it, `expected` as a run to its end leaves it.
  void CheckState(const CrashCase& run, const std::string& root, const Files& state,
                  const std::string& before, const std::string& expected) {
    const bool undoing = !run.options.undo_path.empty();
    for (const auto& [path, bytes] : state) {
      if (!IsBackup(path) || path == run.options.undo_path) continue;
      // The plan goes into place first: no backup is ever found without it.
      EXPECT_TRUE(state.contains(path + ".plan")) << run.what << ": " << path << " has no plan";
      if (bytes == before) continue;
      PutState(root, state);
      RunOptions undo = run.options;
      undo.undo_path = path;
      EXPECT_NE(RunBoard(root, undo).status, 0)
          << run.what << ": an undo took the incomplete backup " << path;
    }
    PutState(root, state);
    const Outcome rerun = RunBoard(root, run.options);
    if (rerun.errors.find("finished: torn write") != std::string::npos) ++finished_;
    Files after = ReadTree(root);
    const std::string& want = expected;
    // An undo whose every record is back already has nothing to put back.
    const bool nothing_left = undoing && rerun.status == 1 &&
                              rerun.errors.find("nothing to put back") != std::string::npos;
    EXPECT_TRUE(rerun.status == 0 || nothing_left) << run.what << ": rerun " << rerun.errors;
    EXPECT_EQ(testing::FirstDifference(after.at(kUserFile), want), "")
        << run.what << ": after the rerun\n"
        << rerun.errors;
    for (const auto& [path, bytes] : after) {
      EXPECT_FALSE(path.ends_with(".tmp")) << run.what << ": " << path << " left after the rerun";
    }
    if (undoing || HasFailure()) return;
    // The backup the rerun names, or with none the newest there.
    std::string named = rerun.first_backup.empty() ? rerun.backup : rerun.first_backup;
    for (const auto& [path, bytes] : after) {
      if (named.empty() || (rerun.backup.empty() && rerun.first_backup.empty())) {
        if (IsBackup(path) && DirectoryOf(path) == run.folder && path > named) named = path;
      }
    }
    ASSERT_FALSE(named.empty()) << run.what << ": no backup to undo";
    RunOptions undo = run.options;
    undo.undo_path = named;
    const Outcome undone = RunBoard(root, undo);
    EXPECT_EQ(undone.status, 0) << run.what << ": undo of " << named << "\n" << undone.errors;
    EXPECT_EQ(testing::FirstDifference(ReadTree(root).at(kUserFile), before), "")
        << run.what << ": undo of " << named << "\n"
        << undone.errors;
  }
};

// The board files of the sample below drive C.
Files SampleBoard() {
  Files board = ReadTree(std::string(ZONEFIX_SOURCE_DIR) + "/samples/board/c");
  return board;
}

// A board with RODEDEZU.DAT and `users` as ALLUSERS.DAT.
Files BoardOf(const UserFileBuilder& users) {
  return {{"WC30/RODEDEZU.DAT", testing::ConfigBytes("SUNSET BBS", "C:\\WC30\\DATA\\")},
          {kUserFile, users.Bytes()}};
}

// Records of 287 bytes, which do not divide a page: a page boundary falls inside record 14's
// voice area code, between its first digit and the rest.
UserFileBuilder OddLengthUsers() {
  UserFileBuilder users(287);
  for (int n = 1; n <= 16; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    users.Add({.name = "USER " + number, .city = "Hill Town", .voice = "714-674-00" + number});
  }
  return users;
}

// The updates cut off: the boards and options the crash states are checked over.
enum class Board { kSample, kOddLength, kManyBlocks, kBackupDir, kAnyForm };

CrashCase UpdateCase(Board board) {
  static_assert(287 * 14 + 77 == 4096 - 1);  // record 14's voice area code starts a byte early
  switch (board) {
    case Board::kSample:
      return {"the sample board", SampleBoard(), {}, "WC30/DATA", false};
    case Board::kOddLength:
      return {"records of 287 bytes", BoardOf(OddLengthUsers()), {}, "WC30/DATA", true};
    case Board::kManyBlocks: {
      UserFileBuilder many(512);  // 60 KiB: a backup of many blocks, of which few records move
      for (int n = 1; n <= 120; ++n) {
        const bool moves = n % 40 == 0;
        many.Add({.name = "MEMBER " + std::to_string(n),
                  .voice = moves ? "714-242-" + std::to_string(1000 + n) : "213-555-0100"});
      }
      return {"a backup of many blocks", BoardOf(many), {}, "WC30/DATA", false};
    }
    case Board::kBackupDir: {
      Files with_folder = SampleBoard();
      with_folder["keep/.folder"] = "";
      RunOptions elsewhere;
      elsewhere.backup_dir = "keep";
      return {"--backup-dir", with_folder, elsewhere, "keep", false};
    }
    case Board::kAnyForm: {
      UserFileBuilder forms(287);  // phones in other forms, some across a page boundary
      for (int n = 1; n <= 16; ++n) {
        const std::string number = std::to_string(1000 + n);
        const char* voices[] = {"(714) 674-", "1-714-674-", "714674", "714-674-"};
        forms.Add({.name = "USER " + number, .voice = voices[n % 4] + number});
      }
      RunOptions any_form;
      any_form.any_form = true;
      return {"--any-form", BoardOf(forms), any_form, "WC30/DATA", true};
    }
  }
  return {};
}

class UpdateCrashTest : public CrashStatesTest, public ::testing::WithParamInterface<Board> {};

TEST_P(UpdateCrashTest, NoPowerCutLosesOrTearsARecordOnceRunAgain) {
  const CrashCase c = UpdateCase(GetParam());
  const int states = CheckEveryState(c);
  EXPECT_GT(states, 20);
  // Where a page boundary falls inside a phone, some states tear it and the rerun finishes it.
  if (c.tears_a_phone) {
    EXPECT_GT(finished_, 0);
  }
  std::printf("%s: %d crash states, %d with a torn write the rerun finished\n", c.what, states,
              finished_);
}

// The test name of a board.
std::string BoardName(const ::testing::TestParamInfo<Board>& info) {
  constexpr const char* kNames[] = {"Sample", "OddLength", "ManyBlocks", "BackupDir", "AnyForm"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Boards, UpdateCrashTest,
                         ::testing::Values(Board::kSample, Board::kOddLength, Board::kManyBlocks,
                                           Board::kBackupDir, Board::kAnyForm),
                         BoardName);

TEST_F(CrashStatesTest, APowerCutInAnUndoIsFinishedByTheSameUndo) {
  // The board updated to its end first; the undo of that backup is the run cut off.
  TempDir updated;
  WriteTree(updated.path(), SampleBoard());
  const Outcome update = RunBoard(updated.path(), {});
  ASSERT_EQ(update.status, 0) << update.errors;
  RunOptions undo;
  undo.undo_path = update.backup;
  const CrashCase run{"a crashing undo", ReadTree(updated.path()), undo, "WC30/DATA", false};
  const int states = CheckEveryState(run);
  EXPECT_GT(states, 20);
  std::printf("a crashing undo: %d crash states\n", states);
}

// The user file below `root`.
std::string UsersIn(const std::string& root) {
  return ReadTree(root).at(kUserFile);
}

// The first stop check at which a run over `board` stops once `done(file)` holds of the file
// it leaves, with that file.
std::pair<long, std::string> StopOnceDone(const Files& board,
                                          const std::function<bool(const std::string&)>& done) {
  for (long check = 1; check < 200; ++check) {
    TempDir root;
    WriteTree(root.path(), board);
    RunBoard(root.path(), {}, false, check);
    const std::string users = UsersIn(root.path());
    if (done(users)) return {check, users};
  }
  ADD_FAILURE() << "no stop left the file as wanted";
  return {0, ""};
}

TEST(InterruptedRunTest, ARerunFinishesARecordTornAcrossAPageAndSaysSo) {
  const Files board = BoardOf(OddLengthUsers());
  const std::string original = board.at(kUserFile);
  TempDir clean;
  WriteTree(clean.path(), board);
  ASSERT_EQ(RunBoard(clean.path(), {}).status, 0);
  const std::string expected = UsersIn(clean.path());
  // A run stopped once record 14 is written; its write then torn by hand at the page boundary:
  // the first page on disk, the second lost.
  const std::size_t voice = OddLengthUsers().Offset(14, 78);
  const auto [check, stopped] = StopOnceDone(
      board, [&](const std::string& users) { return users.substr(voice, 3) == "909"; });
  ASSERT_GT(check, 0);
  TempDir root;
  WriteTree(root.path(), board);
  const Outcome cut = RunBoard(root.path(), {}, false, check);
  ASSERT_EQ(cut.status, 130) << cut.errors;
  const std::string torn = stopped.substr(0, kPage) + original.substr(kPage);
  ASSERT_EQ(torn.substr(voice, 12), "914-674-0014");
  WriteTree(root.path(), {{kUserFile, torn}});

  const Outcome rerun = RunBoard(root.path(), {});
  EXPECT_EQ(rerun.status, 0) << rerun.errors;
  EXPECT_EQ(testing::FirstDifference(UsersIn(root.path()), expected), "");
  EXPECT_NE(rerun.errors.find("zonefix: record 14 (USER 14): finished: torn write\n"),
            std::string::npos)
      << rerun.errors;
  EXPECT_NE(rerun.summary.find("\n1 torn write finished\n"), std::string::npos) << rerun.summary;
  EXPECT_EQ(rerun.first_backup, cut.backup);
  EXPECT_NE(rerun.summary.find("\nthe file as it was before the run that stopped is in " +
                               root.Path(cut.backup) + "\n"),
            std::string::npos)
      << rerun.summary;
}

TEST(InterruptedRunTest, WithoutABackupAPhoneThatMayBeTornIsListedAndLeftAlone) {
  const Files board = BoardOf(OddLengthUsers());
  std::string users = board.at(kUserFile);
  const std::size_t voice = OddLengthUsers().Offset(14, 78);
  users.replace(voice, 3, "914");
  TempDir root;
  WriteTree(root.path(),
            {{"WC30/RODEDEZU.DAT", board.at("WC30/RODEDEZU.DAT")}, {kUserFile, users}});
  RunOptions no_backup;
  no_backup.no_backup = true;
  const Outcome run = RunBoard(root.path(), no_backup);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(UsersIn(root.path()).substr(voice, 12), "914-674-0014");
  EXPECT_NE(run.errors.find("zonefix: record 14 (USER 14): maybe torn\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.summary.find("\n1 phone maybe torn, left alone\n"), std::string::npos)
      << run.summary;
}

TEST(InterruptedRunTest, TheUndoOfARerunsBackupNamesTheFirstWhichPutsBackEverything) {
  const Files board = SampleBoard();
  const std::string original = board.at(kUserFile);
  TempDir clean;
  WriteTree(clean.path(), board);
  ASSERT_EQ(RunBoard(clean.path(), {}).status, 0);
  const std::string expected = UsersIn(clean.path());
  // Stopped part-way: some records rewritten, not all.
  const auto [check, stopped] =
      StopOnceDone(board, [&](const std::string& users) { return users != original; });
  ASSERT_GT(check, 0);
  ASSERT_NE(stopped, expected);
  TempDir root;
  WriteTree(root.path(), board);
  const Outcome first = RunBoard(root.path(), {}, false, check);
  ASSERT_EQ(first.status, 130);
  const Outcome rerun = RunBoard(root.path(), {});
  ASSERT_EQ(rerun.status, 0) << rerun.errors;
  EXPECT_EQ(UsersIn(root.path()), expected);
  ASSERT_NE(rerun.backup, first.backup);
  EXPECT_EQ(rerun.first_backup, first.backup);

  // The newest backup is refused, naming the first; nothing is written.
  RunOptions undo_newest;
  undo_newest.undo_path = rerun.backup;
  const Outcome refused = RunBoard(root.path(), undo_newest);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "zonefix: " + root.Path(rerun.backup) +
                " was made after an earlier run that stopped; " + root.Path(first.backup) +
                " holds ALLUSERS.DAT as it was before it: --undo " + root.Path(first.backup) +
                " puts back everything; nothing written "
                "(--force undoes " +
                root.Path(rerun.backup) + " all the same)\n");
  EXPECT_EQ(UsersIn(root.path()), expected);
  // With --force it puts back what the rerun rewrote, and only that.
  undo_newest.force = true;
  EXPECT_EQ(RunBoard(root.path(), undo_newest).status, 0);
  EXPECT_EQ(UsersIn(root.path()), stopped);
  // The first gives back the original byte for byte.
  RunOptions undo_first;
  undo_first.undo_path = first.backup;
  const Outcome undone = RunBoard(root.path(), undo_first);
  EXPECT_EQ(undone.status, 0) << undone.errors;
  EXPECT_EQ(testing::FirstDifference(UsersIn(root.path()), original), "");
}

}  // namespace
}  // namespace zonefix
