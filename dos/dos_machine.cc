/*
 * Carries out DOS file, directory and drive calls on the host's file system. The constructor maps
 * the drives from the environment and the working directory; a call that takes a name then
 * resolves it against that map to a host path and answers with a DOS error and a value. Opened
 * files sit in a handle table that pairs each DOS handle with a host descriptor and a position.
 * The map also holds the current drive and each drive's current directory, so changing either
 * affects later lookups but never the host process's own directory. Failed host calls leave their
 * reason in last_failure_ beside the coarser DOS error.
 */
#include "dos/dos_machine.h"

#include <algorithm>

#include "dos/wildcard.h"
#include "state/program_line.h"

namespace zonefix::dos {
namespace {

// The DOS attribute of a host entry: dot-names are hidden, devices and pipes are system.
uint16_t AttributeOf(const platform::HostDirEntry& entry) {
  uint16_t attribute = 0;
  if (entry.kind == platform::HostFileKind::kDirectory) attribute |= kAttributeDirectory;
  if (entry.kind == platform::HostFileKind::kOther) attribute |= kAttributeSystem;
  if (!entry.name.empty() && entry.name.front() == '.') attribute |= kAttributeHidden;
  return attribute;
}

// Whether a search with `attribute` includes an entry with `entry_attribute`.
bool AttributeAdmits(uint16_t attribute, uint16_t entry_attribute) {
  const uint16_t special = kAttributeHidden | kAttributeSystem | kAttributeDirectory;
  // Leaves the special bits the entry has and the search did not ask for; one such bit shuts the
  // entry out. A directory named ".old" is both hidden and a directory, so a search for
  // directories alone misses it, while a plain file is found by every search.
  return (entry_attribute & special & ~attribute) == 0;
}

// Whether `path` is an absolute POSIX path without "." and ".." components.
bool PlainAbsolutePath(std::string_view path) {
  if (!path.starts_with('/')) return false;
  // The bound is inclusive so that a path ending in a slash gets one last, empty part, which
  // passes. For "/a/../b" the parts are "a" and then "..", where the check fails.
  for (std::size_t start = 1; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

DosMachine::DosMachine(platform::HostFileSystem& fs, const platform::Environment& environment,
                       std::span<uint8_t> data_segment)
    : fs_(fs), environment_(environment), memory_(data_segment) {
  // An unreadable working directory is kept as an empty string, which also skips the PWD check
  // below and is shown as "(unreadable)" by OffDrivesMessage.
  if (!fs_.CurrentDirectory(working_directory_).ok()) working_directory_.clear();
  const CanonicalPath canonical = [this](const std::string& path) -> std::optional<std::string> {
    std::string resolved;
    if (!fs_.RealPath(path, resolved).ok()) return std::nullopt;
    return resolved;
  };
  // PWD, as the shell keeps it, names the working directory through the links it was
  // reached by; it counts only when absolute, plain and the same directory.
  const std::string pwd = environment_.Get("PWD").value_or("");
  if (PlainAbsolutePath(pwd) && working_directory_.starts_with('/')) {
    const std::optional<std::string> same = canonical(pwd);
    // Paths are compared by component, so a doubled or trailing slash need not make them differ.
    // With PWD "/home/op/bbs" linking to "/srv/bbs", the working directory, the first is kept as
    // the logical name. When PWD spells the working directory itself, the logical name stays
    // empty, which means there is no second name to report.
    if (same && HostComponents(*same) == HostComponents(working_directory_) &&
        HostComponents(pwd) != HostComponents(working_directory_)) {
      logical_working_directory_ = pwd;
    }
  }
  // Must come last: the mapping takes both names of the working directory settled above.
  drives_ = MapDrives(environment_, working_directory_, canonical, logical_working_directory_);
}

DosMachine::~DosMachine() {
  // Handles the program left open are closed here; there is no caller left to take an error.
  for (int fd : handles_.OpenDescriptors()) fs_.Close(fd);
}

uint8_t DosMachine::Resolve(std::string_view name, ResolvedName& resolved) {
  const uint8_t error = ResolveName(fs_, drives_, name, resolved);
  // Told before the error is returned, so the operator learns of a clash even when the name fails
  // to resolve.
  NoteClash(name, resolved.clash);
  return error;
}

void DosMachine::NoteClash(std::string_view name, const std::string& clash) {
  if (clash.empty()) return;
  const std::string note = std::string(name) +
                           " is taken as not there: it matches more than one host entry when "
                           "case is ignored or by the emulator's short names: " +
                           clash;
  // The stream is tested first, so a note that has nowhere to go is not marked as told and can
  // still appear once a stream is set. Each different note is written once, however often the name
  // is looked up.
  if (errors_ != nullptr && clashes_told_.insert(note).second) errors_->Write(ProgramLine(note));
}

DosReply DosMachine::SelectDisk(uint8_t drive) {
  // Drives count from 0 for A here, unlike GetCurrentDirectory, where 0 means the current drive
  // and 1 is A. An unmapped letter is refused, so the current drive is not moved to one without a
  // root.
  if (drive >= kDriveCount || !drives_.drive[drive].mapped()) return DosReply{kInvalidDrive, 0};
  drives_.current = drive;
  return DosReply{kDosOk, kDriveCount};
}

uint8_t DosMachine::CurrentDisk() const {
  return static_cast<uint8_t>(drives_.current);
}

DosReply DosMachine::GetCurrentDirectory(uint8_t drive, std::string& directory) {
  // Drive 3 becomes index 2, which is C; 0 takes the current drive.
  const int index = drive == 0 ? drives_.current : drive - 1;
  if (index >= kDriveCount || !drives_.drive[index].mapped()) return DosReply{kInvalidDrive, 0};
  directory.clear();
  // Backslashes go between components only, so "GAMES" and "ZONE" give "GAMES\ZONE" and the root
  // gives an empty string.
  for (const std::string& component : drives_.drive[index].directory) {
    if (!directory.empty()) directory += '\\';
    directory += component;
  }
  return DosReply{};
}

DosReply DosMachine::SetCurrentDirectory(std::string_view name) {
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  if (!resolved.exists || resolved.kind != platform::HostFileKind::kDirectory) {
    return DosReply{kPathNotFound, 0};
  }
  // Sets the directory of the drive the name resolves to and leaves the current drive alone:
  // naming a directory on D while C is current changes only where D stands.
  drives_.drive[resolved.drive].directory = resolved.components;
  return DosReply{};
}

DosReply DosMachine::MakeDirectory(std::string_view name) {
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  // Ambiguity is tested apart from existence because a clashing name is treated as not there;
  // without the test a further directory could be made beside those it already matches.
  if (resolved.exists || resolved.ambiguous) return DosReply{kAccessDenied, 0};
  const platform::HostResult made = fs_.MakeDirectory(HostPathOf(drives_, resolved));
  return made.ok() ? DosReply{} : HostFailure(made);
}

DosReply DosMachine::RemoveDirectory(std::string_view name) {
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  if (!resolved.exists || resolved.kind != platform::HostFileKind::kDirectory) {
    return DosReply{kPathNotFound, 0};
  }
  // The current directory is known only to the drive map, so the host cannot be relied on to
  // refuse its removal. This test precedes the one for the root: a root that is its drive's
  // current directory answers kRemoveCurrentDirectory, any other root kAccessDenied.
  if (resolved.components == drives_.drive[resolved.drive].directory) {
    return DosReply{kRemoveCurrentDirectory, 0};
  }
  if (resolved.components.empty()) return DosReply{kAccessDenied, 0};  // a drive's root
  const platform::HostResult removed = fs_.RemoveDirectory(HostPathOf(drives_, resolved));
  return removed.ok() ? DosReply{} : HostFailure(removed);
}

DosReply DosMachine::CreateFile(std::string_view name, uint16_t attribute) {
  if ((attribute & (kAttributeVolume | kAttributeDirectory)) != 0) {
    return DosReply{kAccessDenied, 0};
  }
  // Checked before the host is touched, so a full table leaves no new file behind without a
  // handle. The unchecked dereference of Add below relies on this test.
  if (!handles_.HasRoom()) return DosReply{kTooManyOpenFiles, 0};
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  // A name standing for several host files is never written: which one it means is unknown.
  if (resolved.ambiguous) return DosReply{kAccessDenied, 0};
  const platform::HostResult created =
      fs_.Create(HostPathOf(drives_, resolved), (attribute & kAttributeReadOnly) != 0);
  if (!created.ok()) return HostFailure(created);
  return DosReply{kDosOk, *handles_.Add(static_cast<int>(created.value))};
}

DosReply DosMachine::OpenFile(std::string_view name, uint8_t mode) {
  // Bits 0-2: the access; bits 4-6: the sharing, which a single-user host does not enforce.
  const int access = mode & 0x07;
  const int sharing = (mode >> 4) & 0x07;
  // Mode 0x42 has access 2 (read and write) and sharing 4, and passes; 0x03 fails for its access
  // and 0x50 for its sharing. Bits 3 and 7 are ignored.
  if (access > 2 || sharing > 4) return DosReply{kInvalidAccessCode, 0};
  if (!handles_.HasRoom()) return DosReply{kTooManyOpenFiles, 0};
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  const platform::HostAccess host_access = access == 0   ? platform::HostAccess::kRead
                                           : access == 1 ? platform::HostAccess::kWrite
                                                         : platform::HostAccess::kReadWrite;
  if (!resolved.exists) return DosReply{kFileNotFound, 0};
  const platform::HostResult opened = fs_.Open(HostPathOf(drives_, resolved), host_access);
  if (!opened.ok()) return HostFailure(opened);
  const int fd = static_cast<int>(opened.value);
  // A file opened for writing is held against every other writer until it is closed.
  if (guard_ != nullptr && access != 0 && !guard_->LockWhole(fd).ok()) {
    // The descriptor is not in the handle table yet, so neither CloseFile nor the destructor could
    // reach it; it has to be closed here.
    fs_.Close(fd);
    return DosReply{kLockViolation, 0};
  }
  const uint16_t handle = *handles_.Add(fd);
  // Remembered from the name lookup so that DeviceInformation can answer without asking the host
  // again.
  handles_.Find(handle)->device = resolved.kind == platform::HostFileKind::kOther;
  return DosReply{kDosOk, handle};
}

DosReply DosMachine::CommitFile(uint16_t handle) {
  const OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  // Flushing is the guard's work; with no guard set, a valid handle is answered with success and
  // nothing is flushed.
  if (guard_ == nullptr) return DosReply{};
  const platform::GuardResult synced = guard_->Sync(open->fd);
  if (synced.ok()) return DosReply{};
  // DOS has no finer word for a flush that failed; the host's own reason is kept for the report.
  last_failure_.service_error = ServiceErrorFor(kGeneralFailure);
  last_failure_.text = synced.message;
  return DosReply{kGeneralFailure, 0};
}

DosReply DosMachine::EnterBoardDirectory(std::string_view name) {
  ResolvedName resolved;
  if (const uint8_t error = Resolve(name, resolved); error != kDosOk) return DosReply{error, 0};
  if (!resolved.exists || resolved.kind != platform::HostFileKind::kDirectory) {
    return DosReply{kPathNotFound, 0};
  }
  // Drive and directory change together, and only after the checks, so a refused name leaves the
  // map as it was. Setting holds_working records that the program now stands on a mapped drive.
  drives_.current = resolved.drive;
  drives_.drive[resolved.drive].directory = resolved.components;
  drives_.holds_working = true;
  return DosReply{};
}

std::optional<std::string> DosMachine::HostPath(std::string_view name) {
  ResolvedName resolved;
  // Existence is not asked for, so a name that resolves but has no file yet still gives the path
  // it would have.
  if (Resolve(name, resolved) != kDosOk) return std::nullopt;
  return HostPathOf(drives_, resolved);
}

DosReply DosMachine::CloseFile(uint16_t handle) {
  const OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  // Copied out first because the entry must not be read once Remove has taken it from the table.
  const int fd = open->fd;
  handles_.Remove(handle);  // the host releases the descriptor even when it reports an error
  const platform::HostResult closed = fs_.Close(fd);
  return closed.ok() ? DosReply{} : HostFailure(closed);
}

DosReply DosMachine::ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  return ReadOpenHandle(*open, buffer, count);
}

DosReply DosMachine::WriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  return WriteOpenHandle(*open, buffer, count);
}

DosReply DosMachine::HostFailure(const platform::HostResult& failed) {
  // DOS errors are coarser than the host's, so the host's text is stored with the service error
  // for a later report. A later failure overwrites both.
  const DosReply reply{DosErrorForHost(failed), 0};
  last_failure_.service_error = ServiceErrorFor(reply.error);
  last_failure_.text = failed.ErrorText();
  return reply;
}

DosReply DosMachine::WriteFailureOf(const platform::HostResult& failed) {
  // DOS reports a full disk as a successful write of fewer bytes than asked: if 200 of 512 bytes
  // fit, the reply is kDosOk with 200, and the caller must compare the counts. HostFailure is
  // called here just to record the reason; its reply is dropped.
  if (failed.error == platform::HostError::kNoSpace) {
    HostFailure(failed);
    return DosReply{kDosOk, static_cast<uint32_t>(failed.value)};
  }
  return HostFailure(failed);
}

DosReply DosMachine::DeviceInformation(uint16_t handle) {
  const OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  return DosReply{kDosOk, open->device ? kDeviceInformationDevice : 0u};
}

DosReply DosMachine::MoveFilePointer(uint16_t handle, uint8_t method, uint32_t offset) {
  OpenHandle* open = handles_.Find(handle);
  if (open == nullptr) return DosReply{kInvalidHandle, 0};
  // Methods 1 and 2 read the offset as signed, so 0xFFFFFFF6 is -10 and moves position 100 to 90.
  // Method 0 takes the same bits as unsigned, which lets it reach any place below 4 GiB. The sums
  // are 64 bits wide, so they do not wrap at 32.
  const int64_t signed_offset = static_cast<int32_t>(offset);
  int64_t moved = 0;
  switch (method) {
    case 0:
      moved = offset;
      break;
    case 1:
      moved = open->position + signed_offset;
      break;
    case 2: {
      // The size is asked of the host at each call, so growth of the file since it was opened
      // counts. An offset of 0 therefore returns the current length.
      const platform::HostResult size = fs_.Size(open->fd);
      if (!size.ok()) return HostFailure(size);
      moved = size.value + signed_offset;
      break;
    }
    default:
      return DosReply{kInvalidFunction, 0};
  }
  // No position lies before the start; the pointer stays where it was.
  if (moved < 0) return DosReply{kInvalidParameter, 0};
  // Only the stored position changes; no host seek is made, and a position past the end is
  // accepted.
  open->position = moved;
  // Positions are 32 bits wide, as on DOS: a position beyond them (a file of 4 GiB or more)
  // cannot be reported, and cutting it would give a wrong size and wrong record places.
  if (moved > int64_t{UINT32_MAX}) return DosReply{kSeekError, 0};
  return DosReply{kDosOk, static_cast<uint32_t>(moved)};
}

DosReply DosMachine::FindFirst(std::string_view name, uint16_t attribute, SearchRecord& record) {
  record = SearchRecord{};
  // Split off the last part: after the last separator, or after a bare "X:".
  std::size_t split = name.find_last_of("\\/");
  // "C:\DATA\*.TXT" splits into "C:\DATA\" and "*.TXT", "C:*.TXT" into "C:" and "*.TXT", and a
  // bare "*.TXT" leaves the directory part empty.
  split =
      split != std::string_view::npos ? split + 1 : (name.size() >= 2 && name[1] == ':' ? 2 : 0);
  const std::string pattern(name.substr(split));
  ResolvedName directory;
  if (const uint8_t error = Resolve(name.substr(0, split), directory); error != kDosOk) {
    return DosReply{error, 0};
  }
  if (!directory.exists || directory.kind != platform::HostFileKind::kDirectory) {
    return DosReply{kPathNotFound, 0};
  }
  const std::string host_directory = HostPathOf(drives_, directory);
  std::vector<platform::HostDirEntry> entries;
  // A pattern needs the whole directory listed, while a plain name is looked up by itself, with a
  // clash reported. An empty last part, as in "C:\DATA\", does neither and ends as kFileNotFound.
  if (HasWildcard(pattern)) {
    const platform::HostResult listed = fs_.ListDirectory(host_directory, entries);
    if (!listed.ok()) return HostFailure(listed);
  } else if (!pattern.empty()) {
    platform::HostDirEntry entry;
    bool found = false;
    std::string clash;
    const uint8_t error = FindHostName(fs_, host_directory, pattern, entry, found, clash);
    NoteClash(name, clash);
    if (error != kDosOk) return DosReply{error, 0};
    if (found) entries.push_back(entry);
  }
  for (const platform::HostDirEntry& entry : entries) {
    if (MatchesWildcard(pattern, entry.name) && AttributeAdmits(attribute, AttributeOf(entry))) {
      record.matches.push_back(entry.name);
    }
  }
  if (record.matches.empty()) return DosReply{kFileNotFound, 0};
  // Sorting makes the order independent of how the host lists the directory. The matches are a
  // snapshot: files made or removed later do not change what FindNext steps through.
  std::sort(record.matches.begin(), record.matches.end());
  // Counts the matches handed out, so the current one is at next - 1. With three matches FindNext
  // succeeds twice, taking next to 2 and 3, and then answers kNoMoreFiles.
  record.next = 1;
  return DosReply{};
}

DosReply DosMachine::FindNext(SearchRecord& record) {
  if (record.next >= record.matches.size()) return DosReply{kNoMoreFiles, 0};
  ++record.next;
  return DosReply{};
}

std::optional<std::string> DosMachine::EnvironmentVariable(const std::string& name) const {
  return environment_.Get(name);
}

std::vector<std::string> OffDrivesMessage(DosMachine& machine,
                                          const EnvironmentWithDrives& environment) {
  // The first line says what is wrong and how to mend it; one line for each mapped drive follows,
  // with its root and where that root came from, so the operator can see which mapping misses the
  // directory.
  const std::string& working = machine.host_working_directory();
  std::string message = "the working directory " + (working.empty() ? "(unreadable)" : working) +
                        " is not on any mapped drive";
  if (!machine.logical_working_directory().empty()) {
    message += " (reached as " + machine.logical_working_directory() + ")";
  }
  // Windows names its directories folders, and an unmapped drive C is its own C:\.
  const bool windows = working.size() >= 2 && working[1] == ':';
  message += std::string("; run zonefix from the board's ") + (windows ? "folder" : "directory") +
             " below ZONEFIX_DRIVE_C (or another ZONEFIX_DRIVE_ letter), or name that " +
             (windows ? "folder" : "directory") + " with --board-dir";
  std::vector<std::string> lines{message};
  for (int letter = 0; letter < kDriveCount; ++letter) {
    const Drive& drive = machine.drives().drive[letter];
    if (!drive.mapped()) continue;
    const std::string origin = environment.Origin(letter);
    std::string line =
        "drive " + std::string(1, static_cast<char>('A' + letter)) + ": is " + drive.root + ", " +
        (origin.empty() ? std::string(windows ? "the Windows drive" : "the host root") +
                              ", since " + DriveVariable(letter) + " is unset"
                        : "from " + origin);
    platform::HostFileInfo info;
    if (!machine.fs_.Stat(drive.root, info).ok() ||
        info.kind != platform::HostFileKind::kDirectory) {
      line += windows ? "; that folder does not exist" : "; that directory does not exist";
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace zonefix::dos
