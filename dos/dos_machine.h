// DosMachine: the DOS "kernel" of this host. It answers the DOS functions the services call
// (by their DOS numbers) over the host file system: the handle table, the drives with their
// current directories, the program's data segment, the frame state and the working areas
// of the services.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_map.h"
#include "dos/error_codes.h"
#include "dos/handle_table.h"
#include "dos/name_resolver.h"
#include "dos/service_frame.h"
#include "platform/console/output_sink.h"
#include "platform/files/environment.h"
#include "platform/files/file_guard.h"
#include "platform/files/host_file_system.h"

namespace zonefix::dos {

// The number of the program's data segment; kOwnDataSegment stands for it too.
inline constexpr uint16_t kDataSegmentNumber = 0x1000;
// The segment value a caller passes for the program's own data segment.
inline constexpr uint16_t kOwnDataSegment = 0xFFFF;

// The version this host reports: DOS 6.22.
inline constexpr uint8_t kVersionMajor = 6;
inline constexpr uint8_t kVersionMinor = 22;

// Search attribute bits of directory entries.
inline constexpr uint16_t kAttributeReadOnly = 0x01;
inline constexpr uint16_t kAttributeHidden = 0x02;
inline constexpr uint16_t kAttributeSystem = 0x04;
inline constexpr uint16_t kAttributeVolume = 0x08;
inline constexpr uint16_t kAttributeDirectory = 0x10;

// The device bit of DeviceInformation's value.
inline constexpr uint32_t kDeviceInformationDevice = 0x80;

// What DOS answers to one call.
struct DosReply {
  uint8_t error = kDosOk;  // DOS error number n; 0 when DOS reported success
  uint32_t value = 0;      // the call's own result on success: handle, count or position

  bool failed() const { return error != kDosOk; }
};

// A search record (the disk transfer area of find-first and find-next).
struct SearchRecord {
  std::vector<std::string> matches;  // host names found by find-first, in byte order
  std::size_t next = 0;              // the next match find-next hands out
};

// DosSearchPath's working areas, kept between calls and set afresh by each.
struct SearchPathAreas {
  static constexpr std::size_t kNameAreaSize = 15;
  static constexpr std::size_t kCandidateAreaSize = 94;

  std::string NameArea;           // the name as the caller passed it; its size is its length
  std::string CandidateArea;      // the path being tried, with its byte 0
  SearchRecord SearchRecordArea;  // the searches' disk transfer area
  uint16_t SearchAttribute = 0;   // attribute of the searches
};

class DosMachine {
 public:
  // A machine over `fs` and `environment`, whose data segment is `data_segment` (at most
  // 64 KiB). The drives come from ZONEFIX_DRIVE_* and the host's working directory, as PWD
  // names it where PWD is absolute, without "." and "..", and the same directory.
  DosMachine(platform::HostFileSystem& fs, const platform::Environment& environment,
             std::span<uint8_t> data_segment);
  // Closes every handle still open, as DOS does when a program ends.
  ~DosMachine();
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  // 0Eh: makes `drive` (0 = A) the default drive; 15 when it is not mapped.
  DosReply SelectDisk(uint8_t drive);
  // 19h: the default drive, 0 = A.
  uint8_t CurrentDisk() const;
  // 47h: the current directory of `drive` (0 = default, 1 = A) in DOS form, without the
  // drive, the leading "\" and the byte 0.
  DosReply GetCurrentDirectory(uint8_t drive, std::string& directory);
  // 3Bh: makes an existing directory the current directory of its drive.
  DosReply SetCurrentDirectory(std::string_view name);
  // 39h: makes a directory.
  DosReply MakeDirectory(std::string_view name);
  // 3Ah: removes an empty directory that is not its drive's current directory.
  DosReply RemoveDirectory(std::string_view name);
  // 3Ch: creates a file, or cuts an existing one to length 0; the value is the handle.
  DosReply CreateFile(std::string_view name, uint16_t attribute);
  // 3Dh: opens an existing file with a DOS open mode; the value is the handle.
  DosReply OpenFile(std::string_view name, uint8_t mode);
  // 3Eh: closes a handle.
  DosReply CloseFile(uint16_t handle);
  // 68h: flushes the handle's file to disk (commit file).
  DosReply CommitFile(uint16_t handle);
  // 3Fh: reads up to `count` bytes at the handle's position and moves it past them; the
  // value is the count read.
  DosReply ReadFile(uint16_t handle, uint8_t* buffer, uint16_t count);
  // 42h method 0 then 3Fh with one look-up of the handle: moves its position to `position`
  // and reads up to `count` bytes there, as the two calls do one after the other.
  DosReply ReadFileAt(uint16_t handle, uint32_t position, uint8_t* buffer, uint16_t count) {
    OpenHandle* open = handles_.Find(handle);
    if (open == nullptr) return DosReply{kInvalidHandle, 0};
    open->position = position;
    return ReadOpenHandle(*open, buffer, count);
  }
  // 40h: writes `count` bytes at the handle's position and moves it past them; a full disk
  // is not an error, only a smaller count.
  DosReply WriteFile(uint16_t handle, const uint8_t* buffer, uint16_t count);
  // 42h method 0 then 40h with one look-up of the handle: moves its position to `position`
  // and writes `count` bytes there, as the two calls do one after the other.
  DosReply WriteFileAt(uint16_t handle, uint32_t position, const uint8_t* buffer, uint16_t count) {
    OpenHandle* open = handles_.Find(handle);
    if (open == nullptr) return DosReply{kInvalidHandle, 0};
    open->position = position;
    return WriteOpenHandle(*open, buffer, count);
  }
  // 42h: moves the handle's position by `offset` from the start (method 0, unsigned), the
  // current position (1) or the end (2, both signed); the value is the new position. Only
  // the end is asked of the host. A new position beyond 32 bits fails with 25 (seek error),
  // leaving the pointer there; one before the start fails with 87 and moves nothing.
  DosReply MoveFilePointer(uint16_t handle, uint8_t method, uint32_t offset);
  // 44h function 00h: the device information of a handle; kDeviceInformationDevice is set
  // when it stands for a device (a character device, pipe or socket) and not a disk file.
  DosReply DeviceInformation(uint16_t handle);
  // 4Eh: finds the entries matching `name` (wildcards in its last part) whose hidden,
  // system and directory bits are all within `attribute`; the first is ready in `record`.
  DosReply FindFirst(std::string_view name, uint16_t attribute, SearchRecord& record);
  // 4Fh: takes the next match of `record`; 18 when there is none.
  DosReply FindNext(SearchRecord& record);
  // 30h: the version as major and minor.
  uint8_t VersionMajor() const { return kVersionMajor; }
  uint8_t VersionMinor() const { return kVersionMinor; }
  // 35h for interrupt 24h: the critical-error handler in force.
  // The host file system the machine stands on, for what the program reads and writes beside
  // DOS (the backups of earlier runs).
  platform::HostFileSystem& fs() { return fs_; }

  platform::CriticalErrorHook* GetCriticalErrorVector() const { return fs_.critical_error_hook(); }
  // 25h for interrupt 24h: puts a critical-error handler in force.
  void SetCriticalErrorVector(platform::CriticalErrorHook* handler) {
    fs_.set_critical_error_hook(handler);
  }

  // Makes every open for writing take a whole-file write lock through `guard`, held until
  // the handle is closed; a lock refused fails the open with 33 (lock violation). Commit
  // flushes through it. nullptr: no locks, and a commit has nothing to flush through.
  void set_file_guard(platform::FileGuard* guard) { guard_ = guard; }
  // 0Eh then 3Bh for the board's directory given in place of the host's working directory:
  // the drive of `name` becomes the default drive, and the directory its current directory
  // and the place the board is looked for (WorkingDirectoryOnDrive). 3 when it names no
  // directory, 15 for an unmapped drive.
  DosReply EnterBoardDirectory(std::string_view name);
  // The host path DOS name `name` stands for; nothing when it does not resolve.
  std::optional<std::string> HostPath(std::string_view name);

  // The variable named exactly `name` in the program's environment.
  std::optional<std::string> EnvironmentVariable(const std::string& name) const;
  // The `count` bytes at segment:offset, or nothing unless they lie wholly in the data
  // segment (FFFFh or kDataSegmentNumber).
  std::optional<std::span<uint8_t>> Memory(uint16_t segment, uint16_t offset, uint16_t count) {
    if (segment != kOwnDataSegment && segment != kDataSegmentNumber) return std::nullopt;
    if (static_cast<std::size_t>(offset) + count > memory_.size()) return std::nullopt;
    return memory_.subspan(offset, count);
  }

  // The frame state of the services.
  ServiceFrameState& frame() { return frame_; }
  const ServiceFrameState& frame() const { return frame_; }
  // Installs the frame's critical-error handler unless the frame already is, and clears
  // CriticalErrorCode.
  void EnterServiceFrame() {
    if (!frame_.SavedCriticalHandler.installed) {
      frame_.SavedCriticalHandler = {GetCriticalErrorVector(), true};
      SetCriticalErrorVector(&handler_);
    }
    frame_.CriticalErrorCode = 0;
  }
  // Puts back the handler saved by EnterServiceFrame; does nothing when not installed.
  void LeaveServiceFrame() {
    if (!frame_.SavedCriticalHandler.installed) return;
    SetCriticalErrorVector(frame_.SavedCriticalHandler.handler);
    frame_.SavedCriticalHandler = SavedHandler{};
  }
  // The code for one DOS call: 256 + n when DOS reported failure n, else the recorded device
  // code, else 0 (success, and the call's own result stands).
  int16_t DosCallResult(const DosReply& reply) const {
    if (reply.failed()) return ServiceErrorFor(reply.error);
    return static_cast<int16_t>(frame_.CriticalErrorCode);
  }
  // The handler the frame installs.
  CriticalErrorHandler& critical_error_handler() { return handler_; }
  // DosSearchPath's working areas.
  SearchPathAreas& search_areas() { return search_areas_; }
  // DosCountFiles's search record area.
  SearchRecord& count_files_record() { return count_files_record_; }
  // The drives, their roots and current directories, and the default drive.
  const Drives& drives() const { return drives_; }
  // Whether the host's working directory lies on a mapped drive, or a board directory was
  // entered in its place. When neither, the default drive is C at its root, which is no
  // place to look for a board's files.
  bool WorkingDirectoryOnDrive() const { return drives_.holds_working; }
  // The host's working directory the drives were mapped from; empty when it was unreadable.
  const std::string& host_working_directory() const { return working_directory_; }
  // The same directory as PWD names it through links, when that was usable; else empty.
  const std::string& logical_working_directory() const { return logical_working_directory_; }
  // The host's own words for the failure that gave ServiceError `service_error` (256 + n, as
  // DosCallResult forms it), when the last host call that failed gave that error; else empty.
  std::string HostReasonFor(int16_t service_error) const {
    return service_error == last_failure_.service_error ? last_failure_.text : std::string();
  }
  // Where the machine tells the operator what no DOS answer can (a name that clashes), as
  // zonefix's lines: the host's standard error; nullptr, as at first: nowhere.
  void set_error_stream(platform::OutputSink* errors) { errors_ = errors; }

 private:
  // 3Fh on a handle already found.
  DosReply ReadOpenHandle(OpenHandle& open, uint8_t* buffer, uint16_t count) {
    const platform::HostResult read = fs_.ReadAt(open.fd, buffer, count, open.position);
    open.position += read.value;  // also past the bytes read before an error
    if (!read.ok()) [[unlikely]] {
      return HostFailure(read);
    }
    return DosReply{kDosOk, static_cast<uint32_t>(read.value)};
  }
  // 40h on a handle already found.
  DosReply WriteOpenHandle(OpenHandle& open, const uint8_t* buffer, uint16_t count) {
    const platform::HostResult written = fs_.WriteAt(open.fd, buffer, count, open.position);
    open.position += written.value;  // also past the bytes written before an error
    if (!written.ok()) [[unlikely]] {
      return WriteFailureOf(written);
    }
    return DosReply{kDosOk, static_cast<uint32_t>(written.value)};
  }
  // The DOS error of a host call that failed, keeping the host's words for it.
  DosReply HostFailure(const platform::HostResult& failed);
  // The answer to a write that failed: a full disk took what it could, which DOS reports as
  // success with the smaller count (the caller then reports a full disk); anything else is
  // the DOS error of the host's.
  DosReply WriteFailureOf(const platform::HostResult& failed);
  // Resolves `name` and reports a DOS error number, 0 when it resolved.
  uint8_t Resolve(std::string_view name, ResolvedName& resolved);
  // Tells the operator, once, that `name` met the clashing host entries `clash` (none when
  // empty).
  void NoteClash(std::string_view name, const std::string& clash);

  // Looks at the drive roots on the host.
  friend std::vector<std::string> OffDrivesMessage(DosMachine& machine,
                                                   const EnvironmentWithDrives& environment);

  platform::HostFileSystem& fs_;              // the host's files
  platform::FileGuard* guard_ = nullptr;      // locks and flushes; may be null
  const platform::Environment& environment_;  // the host's variables
  std::span<uint8_t> memory_;                 // the program's data segment
  std::string working_directory_;             // the host's, at start
  std::string logical_working_directory_;     // PWD, when it names that directory
  Drives drives_;                             // drive roots and current directories
  HandleTable handles_;                       // DOS handles: descriptors and pointers
  ServiceFrameState frame_;                   // the one frame state
  CriticalErrorHandler handler_{frame_};      // installed by the frame
  SearchPathAreas search_areas_;              // DosSearchPath's areas
  SearchRecord count_files_record_;           // DosCountFiles's search record area
  platform::OutputSink* errors_ = nullptr;    // the operator's standard error; may be null
  std::set<std::string> clashes_told_;        // the clash lines said already
  // The last host failure: the ServiceError it gave and the host's text for it.
  struct {
    int16_t service_error = 0;
    std::string text;
  } last_failure_;
};

// The refusal of a run whose working directory lies on no mapped drive, one line for the
// directory and one for each mapped drive: its root, where that mapping came from (a
// variable of `environment` or a config line), and whether the root is missing.
std::vector<std::string> OffDrivesMessage(DosMachine& machine,
                                          const EnvironmentWithDrives& environment);

// Enters the frame for the lifetime of a service and leaves it on every path out.
class FramedService {
 public:
  explicit FramedService(DosMachine& dos) : dos_(dos) { dos_.EnterServiceFrame(); }
  ~FramedService() { dos_.LeaveServiceFrame(); }
  FramedService(const FramedService&) = delete;
  FramedService& operator=(const FramedService&) = delete;

 private:
  DosMachine& dos_;
};

}  // namespace zonefix::dos
