#include "platform/files/windows_file_guard.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/backup_name.h"
#include "platform/files/windows_api.h"
#include "platform/files/windows_error_map.h"
#include "platform/files/windows_text.h"

// After <windows.h>, which it needs.
#include <restartmanager.h>

namespace zonefix::platform {
namespace {

constexpr DWORD kBufferSize = DWORD{1} << 20;

// The host's text for Windows error `code`.
std::string TextOf(DWORD code) {
  // Passing the code as native_error makes ErrorText use the message Windows has for it; the
  // mapped error serves only when Windows has none.
  return HostResult{0, MapWindowsError(code).error, 0, static_cast<int>(code)}.ErrorText();
}

GuardResult Failed(const std::string& what, DWORD code) {
  return GuardResult{what + ": " + TextOf(code), static_cast<int>(code)};
}

// Opens `path` for reading with every kind of sharing, so that the board may keep it open.
HANDLE OpenToRead(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// Reads up to `count` bytes at `at`; the bytes read, or -1 with GetLastError set.
int64_t ReadAt(HANDLE file, uint8_t* data, DWORD count, uint64_t at) {
  // The offset in the OVERLAPPED makes this a positioned read, so callers need no seek. A position
  // of 0x100000200 is split into Offset 0x200 and OffsetHigh 1.
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD got = 0;
  if (!::ReadFile(file, data, count, &got, &where)) {
    // A positioned read that starts at the end of the file fails with this code; as 0 bytes, Check
    // reports it as a changed size rather than a read error.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

struct CopyProgress {
  const BackupProgress* progress;
  uint64_t size;
  const std::function<bool()>* stop_asked;  // whether the copy is to stop now
};

// Tells the progress of CopyFileExW's copy, and cancels it (which removes the copy) at a stop.
DWORD CALLBACK OnCopied(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                        DWORD, HANDLE, HANDLE, LPVOID data) {
  const auto* copy = static_cast<const CopyProgress*>(data);
  if ((*copy->stop_asked)()) return PROGRESS_CANCEL;
  if (*copy->progress) (*copy->progress)(static_cast<uint64_t>(done.QuadPart), 2 * copy->size);
  return PROGRESS_CONTINUE;
}

// Reads the file (the bytes of `pieces` in it, when there are any) and its copy again and
// compares them byte for byte; gives up at a stop.
GuardResult Check(HANDLE from, const std::vector<FilePiece>& pieces, HANDLE to, uint64_t size,
                  const BackupProgress& progress, const std::function<bool()>& stop_asked) {
  LARGE_INTEGER copied{};
  if (!::GetFileSizeEx(to, &copied))
    return Failed("the backup cannot be examined", ::GetLastError());
  const std::string problem = CopySizeProblem(static_cast<uint64_t>(copied.QuadPart), size);
  if (!problem.empty()) return {problem, ERROR_INVALID_DATA};
  std::vector<uint8_t> original(kBufferSize);
  std::vector<uint8_t> copy(kBufferSize);
  for (uint64_t done = 0; done < size;) {
    if (stop_asked()) return {"stopped at the operator's request", ERROR_CANCELLED};
    uint64_t from_at = 0;
    const DWORD want = static_cast<DWORD>(BlockOfPieces(pieces, done, size, kBufferSize, from_at));
    const int64_t got = ReadAt(from, original.data(), want, from_at);
    if (got < 0) return Failed("the file cannot be read", ::GetLastError());
    const int64_t back = ReadAt(to, copy.data(), want, done);
    if (back < 0) return Failed("the backup cannot be read back", ::GetLastError());
    if (got != want || back != want) {
      return {"the file or its backup changed size during the check", ERROR_INVALID_DATA};
    }
    if (std::memcmp(original.data(), copy.data(), want) != 0) {
      return {"the backup read back differs from the file", ERROR_INVALID_DATA};
    }
    done += want;
    if (progress) progress(size + done, 2 * size);
  }
  return {};
}

// Copies the bytes of `pieces` of `from` into the new file `to`, block by block; gives up at
// a stop.
GuardResult CopyPieces(HANDLE from, const std::vector<FilePiece>& pieces, HANDLE to, uint64_t size,
                       const BackupProgress& progress, const std::function<bool()>& stop_asked) {
  std::vector<uint8_t> buffer(kBufferSize);
  for (uint64_t done = 0; done < size;) {
    if (stop_asked()) return {"stopped at the operator's request", ERROR_CANCELLED};
    uint64_t from_at = 0;
    const DWORD want = static_cast<DWORD>(BlockOfPieces(pieces, done, size, kBufferSize, from_at));
    const int64_t got = ReadAt(from, buffer.data(), want, from_at);
    if (got < 0) return Failed("the file cannot be read", ::GetLastError());
    if (got != want) return {"the file grew shorter during the copy", ERROR_INVALID_DATA};
    DWORD wrote = 0;
    if (!::WriteFile(to, buffer.data(), want, &wrote, nullptr)) {
      return Failed("the backup cannot be written", ::GetLastError());
    }
    if (wrote != want) return Failed("the backup cannot be written", ERROR_DISK_FULL);
    done += want;
    if (progress) progress(done, 2 * size);
  }
  return {};
}

// Whether the volume of the file or directory open as `handle` is read-only (a
// write-protected disk, a read-only share). Asked of the handle: asking by the volume's
// name would read its label, which Wine cannot for its root drive and says so.
bool OnReadOnlyVolume(HANDLE handle) {
  DWORD flags = 0;
  return ::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                         0) &&
         (flags & FILE_READ_ONLY_VOLUME) != 0;
}

// The bytes this process may still write in directory `folder`; the most when unknown.
uint64_t FreeBytesIn(const std::wstring& folder) {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return UINT64_MAX;
  return available.QuadPart;
}

// Whether the rights on file `path` let this process open it for writing, by an access check
// of its security against the process's token; true when that cannot be asked (the open tells).
bool RightsAllowWriting(const std::wstring& path) {
  const SECURITY_INFORMATION asked =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  ::GetFileSecurityW(path.c_str(), asked, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::vector<uint8_t> security(needed);
  if (!::GetFileSecurityW(path.c_str(), asked, security.data(), needed, &needed)) return true;
  HANDLE process = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &process)) {
    return true;
  }
  HANDLE token = nullptr;
  const bool duplicated = ::DuplicateToken(process, SecurityImpersonation, &token) != FALSE;
  ::CloseHandle(process);
  if (!duplicated) return true;
  GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                          FILE_ALL_ACCESS};
  DWORD wanted = GENERIC_WRITE;
  ::MapGenericMask(&wanted, &mapping);
  PRIVILEGE_SET privileges{};
  DWORD privileges_size = sizeof privileges;
  DWORD granted = 0;
  BOOL allowed = TRUE;
  const bool checked = ::AccessCheck(security.data(), token, wanted, &mapping, &privileges,
                                     &privileges_size, &granted, &allowed) != FALSE;
  ::CloseHandle(token);
  return !checked || allowed != FALSE;
}

// The file name of the program that process `pid` runs ("dosbox.exe"), or `fallback` when
// the process cannot be asked.
std::string ProgramOfProcess(DWORD pid, const wchar_t* fallback) {
  std::string program = Utf8FromWide(fallback);
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return program;
  wchar_t image[MAX_PATH];
  DWORD length = MAX_PATH;
  if (::QueryFullProcessImageNameW(process, 0, image, &length)) {
    const std::wstring_view path(image, length);
    program = Utf8FromWide(path.substr(path.find_last_of(L"\\/") + 1));
  }
  ::CloseHandle(process);
  return program;
}

// The processes that the Restart Manager finds using `path`, or the Windows error of the
// session that asked.
DWORD RestartManagerList(const std::wstring& path, std::vector<RM_PROCESS_INFO>& found) {
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  DWORD code = ::RmStartSession(&session, 0, key);
  if (code != ERROR_SUCCESS) return code;
  LPCWSTR files[] = {path.c_str()};
  code = ::RmRegisterResources(session, 1, files, 0, nullptr, 0, nullptr);
  UINT needed = 0;
  UINT count = 0;
  DWORD reasons = 0;
  if (code == ERROR_SUCCESS) code = ::RmGetList(session, &needed, &count, nullptr, &reasons);
  // The list can grow between the two calls: ask again until it fits.
  while (code == ERROR_MORE_DATA) {
    found.resize(needed);
    count = needed;
    code = ::RmGetList(session, &needed, &count, found.data(), &reasons);
  }
  found.resize(code == ERROR_SUCCESS ? count : 0);
  ::RmEndSession(session);
  return code;
}

// The programs other than this one that the Restart Manager finds using `path`; none when it
// cannot be asked or names none (as Wine's).
std::vector<FileHolder> RestartManagerHolders(const std::wstring& path) {
  std::vector<RM_PROCESS_INFO> found;
  if (RestartManagerList(path, found) != ERROR_SUCCESS) return {};
  std::vector<FileHolder> holders;
  for (const RM_PROCESS_INFO& process : found) {
    const DWORD pid = process.Process.dwProcessId;
    if (pid == ::GetCurrentProcessId()) continue;
    holders.push_back(
        {static_cast<int>(pid), ProgramOfProcess(pid, process.strAppName), HoldKind::kOpen});
  }
  return holders;
}

// Writes `text` to new file `host_path` and flushes it; removed again on failure.
GuardResult WriteFlushed(const std::string& host_path, const std::string& text) {
  // A new file takes the rights its folder hands down: there are no owner and permission bits
  // to carry over by hand.
  uint32_t error = 0;
  const std::wstring target = WindowsLongPath(host_path, error);
  if (target.empty()) return Failed("cannot create " + host_path, error);
  // CREATE_NEW refuses every name that is taken, so nothing is overwritten.
  HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed("cannot create " + host_path, ::GetLastError());
  GuardResult result;
  for (std::size_t done = 0; result.ok() && done < text.size();) {
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(kBufferSize, text.size() - done));
    DWORD wrote = 0;
    if (!::WriteFile(file, text.data() + done, want, &wrote, nullptr)) {
      result = Failed("cannot write " + host_path, ::GetLastError());
    } else if (wrote == 0) {
      result = Failed("cannot write " + host_path, ERROR_DISK_FULL);
    }
    done += wrote;
  }
  if (result.ok() && !::FlushFileBuffers(file)) {
    result = Failed("cannot flush " + host_path, ::GetLastError());
  }
  if (!::CloseHandle(file) && result.ok()) {
    result = Failed("cannot close " + host_path, ::GetLastError());
  }
  if (!result.ok()) ::DeleteFileW(target.c_str());
  return result;
}

// Renames `from` to `to`, replacing a file there only when `replace`, and returns once the
// rename is on disk (NTFS journals it; a directory needs no flush of its own); `from` is
// removed on failure.
GuardResult MoveWritten(const std::string& from, const std::string& to, bool replace) {
  uint32_t error = 0;
  const std::wstring source = WindowsLongPath(from, error);
  const std::wstring target = source.empty() ? std::wstring() : WindowsLongPath(to, error);
  DWORD code = error;
  if (!target.empty()) {
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    code = ::MoveFileExW(source.c_str(), target.c_str(), flags) ? ERROR_SUCCESS : ::GetLastError();
  }
  if (code == ERROR_SUCCESS) return {};
  if (!source.empty()) ::DeleteFileW(source.c_str());
  return Failed("cannot rename " + from + " to " + to, code);
}

class WindowsFileGuard final : public FileGuard {
 public:
  explicit WindowsFileGuard(WindowsFileSystem& files) : files_(files) {}

  FileAccess Access(const std::string& host_path) override {
    FileAccess access;
    uint32_t error = 0;
    const std::wstring path = WindowsLongPath(host_path, error);
    if (path.empty()) return access;  // the open will tell
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return access;
    const DWORD attributes = data.dwFileAttributes;
    access.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    access.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    if (access.directory) access.free_bytes = FreeBytesIn(path);
    // An open that asks for no access at all: a device is told from a disk file, and the
    // volume asked, without anything opened for writing.
    HANDLE query =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool read_only_volume = false;
    if (query != INVALID_HANDLE_VALUE) {
      if (!access.directory) access.disk_file = ::GetFileType(query) == FILE_TYPE_DISK;
      read_only_volume = OnReadOnlyVolume(query);
      ::CloseHandle(query);
    }
    if (!access.disk_file) return access;
    if (!access.directory) access.write_bit = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // A read-only volume, a read-only file and the file's rights, each asked without an open for
    // writing; a directory's rights the backup's creation tells.
    DWORD code = ERROR_SUCCESS;
    if (read_only_volume) {
      access.read_only_mount = true;
      code = ERROR_WRITE_PROTECT;
    } else if (!access.write_bit || (!access.directory && !RightsAllowWriting(path))) {
      code = ERROR_ACCESS_DENIED;
    }
    if (code != ERROR_SUCCESS) {
      access.writable = false;
      access.reason = TextOf(code);
    }
    return access;
  }

  HoldersAnswer Holders(const std::string& host_path) override {
    // An open that shares nothing fails with a sharing violation exactly while another program
    // has the file open; the Restart Manager then names the programs where it can.
    uint32_t error = 0;
    const std::wstring path = WindowsLongPath(host_path, error);
    if (path.empty()) return {false, host_path + " cannot be examined: " + TextOf(error), {}};
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      return {};
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION) {
      std::vector<FileHolder> holders = RestartManagerHolders(path);
      if (holders.empty()) holders.push_back({-1, "another program", HoldKind::kOpen});
      return {true, "", holders};
    }
    return {false, "an open of " + host_path + " that shares nothing failed: " + TextOf(code), {}};
  }

  GuardResult LockWhole(int fd) override {
    HANDLE handle = files_.HandleOf(fd);
    if (handle == nullptr) return Failed("the file cannot be locked", ERROR_INVALID_HANDLE);
    OVERLAPPED whole{};
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                     MAXDWORD, &whole)) {
      return {};
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_SHARING_VIOLATION) {
      return Failed("the file cannot be locked", code);
    }
    // Windows does not say who holds a lock.
    const FileHolder holder{-1, "another process or another open of it", HoldKind::kLock};
    return GuardResult{"the file is locked by " + DescribeHolder(holder), static_cast<int>(code)};
  }

  BackupResult MakeBackupOfPieces(const PiecedFile& file, const std::string& backup_dir,
                                  std::chrono::system_clock::time_point now,
                                  const std::string& kind,
                                  const BackupProgress& progress) override {
    uint32_t error = 0;
    const std::wstring source = WindowsLongPath(file.host_path, error);
    HANDLE from = source.empty() ? INVALID_HANDLE_VALUE : OpenToRead(source);
    if (from == INVALID_HANDLE_VALUE) {
      const DWORD code = source.empty() ? error : ::GetLastError();
      return BackupFailure(file.host_path + " cannot be opened for the backup: " + TextOf(code),
                           static_cast<int>(code));
    }
    LARGE_INTEGER size{};
    if (::GetFileType(from) != FILE_TYPE_DISK || !::GetFileSizeEx(from, &size)) {
      ::CloseHandle(from);
      return BackupFailure(file.host_path + " is not an ordinary file that can be backed up",
                           ERROR_INVALID_FUNCTION);
    }
    const uint64_t bytes =
        file.pieces.empty() ? static_cast<uint64_t>(size.QuadPart) : PiecedSize(file.pieces);
    const std::string stem = BackupStem(file.host_path, backup_dir, now, file.name);

    // COPY_FILE_FAIL_IF_EXISTS refuses every name that is taken, so nothing is overwritten.
    if (progress) progress(0, 2 * bytes);
    const std::function<bool()> stop_asked = [this] { return StopAsked(); };
    CopyProgress told{&progress, bytes, &stop_asked};
    std::string path;
    std::string temporary;
    std::wstring target;
    DWORD code = ERROR_FILE_EXISTS;
    for (int counter = 1; counter <= kMostNameCounters && code == ERROR_FILE_EXISTS; ++counter) {
      path = BackupName(stem, counter, kind);
      temporary = path + std::string(kTemporarySuffix);
      const std::wstring final_name = WindowsLongPath(path, error);
      target = final_name.empty() ? final_name : WindowsLongPath(temporary, error);
      if (target.empty()) {
        code = error;
        break;
      }
      // A name is taken also by a plan file left without its backup.
      const std::wstring plan_name = WindowsLongPath(path + ".plan", error);
      if (::GetFileAttributesW(final_name.c_str()) != INVALID_FILE_ATTRIBUTES ||
          (!plan_name.empty() &&
           ::GetFileAttributesW(plan_name.c_str()) != INVALID_FILE_ATTRIBUTES)) {
        continue;
      }
      if (file.pieces.empty()) {
        code = ::CopyFileExW(source.c_str(), target.c_str(), OnCopied, &told, nullptr,
                             COPY_FILE_FAIL_IF_EXISTS)
                   ? ERROR_SUCCESS
                   : ::GetLastError();
      } else {
        // CREATE_NEW refuses every name that is taken, as the copy's flag does.
        HANDLE made = ::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        code = made == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
        if (made != INVALID_HANDLE_VALUE) {
          const GuardResult copied =
              CopyPieces(from, file.pieces, made, bytes, progress, stop_asked);
          ::CloseHandle(made);
          if (!copied.ok()) {
            ::DeleteFileW(target.c_str());
            ::CloseHandle(from);
            return BackupFailure("the backup " + path + " could not be made: " + copied.message,
                                 copied.error);
          }
        }
      }
      if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
    }
    if (code != ERROR_SUCCESS) {
      ::CloseHandle(from);
      BackupResult failed = BackupFailure(
          "the backup " + path + " cannot be created: " + TextOf(code), static_cast<int>(code));
      failed.stopped = StopAsked();
      return failed;
    }
    if (progress) progress(bytes, 2 * bytes);

    GuardResult result;
    // The copy is opened for writing too, which FlushFileBuffers needs.
    HANDLE to = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (to == INVALID_HANDLE_VALUE) {
      result = Failed("the backup cannot be opened again", ::GetLastError());
    } else {
      result = Check(from, file.pieces, to, bytes, progress, stop_asked);
      if (result.ok() && !::FlushFileBuffers(to)) {
        result = Failed("the backup cannot be flushed to disk", ::GetLastError());
      }
      if (!::CloseHandle(to) && result.ok()) {
        result = Failed("the backup cannot be closed", ::GetLastError());
      }
    }
    ::CloseHandle(from);
    if (!result.ok()) {
      ::DeleteFileW(target.c_str());
      BackupResult failed = BackupFailure(
          "the backup " + path + " could not be made: " + result.message, result.error);
      failed.stopped = StopAsked();
      return failed;
    }
    return {path, temporary, "", 0, "", false};
  }

  GuardResult Sync(int fd) override {
    HANDLE handle = files_.HandleOf(fd);
    if (handle == nullptr || !::FlushFileBuffers(handle)) {
      return Failed("the file cannot be flushed to disk",
                    handle == nullptr ? ERROR_INVALID_HANDLE : ::GetLastError());
    }
    return {};
  }

  GuardResult WriteNewFile(const std::string& host_path, const std::string& text,
                           const std::string&) override {
    const std::string temporary = host_path + std::string(kTemporarySuffix);
    GuardResult result = WriteFlushed(temporary, text);
    if (!result.ok()) return result;
    return MoveWritten(temporary, host_path, false);
  }

  GuardResult RewriteFile(const std::string& host_path, const std::string& text) override {
    const std::string temporary = host_path + std::string(kTemporarySuffix);
    GuardResult result = WriteFlushed(temporary, text);
    if (!result.ok()) return result;
    return MoveWritten(temporary, host_path, true);
  }

  GuardResult PublishFile(const std::string& temporary_path,
                          const std::string& host_path) override {
    return MoveWritten(temporary_path, host_path, false);
  }

  GuardResult RemoveFile(const std::string& host_path) override {
    uint32_t error = 0;
    const std::wstring target = WindowsLongPath(host_path, error);
    if (target.empty()) return Failed("cannot remove " + host_path, error);
    if (!::DeleteFileW(target.c_str())) {
      return Failed("cannot remove " + host_path, ::GetLastError());
    }
    return {};
  }

 private:
  WindowsFileSystem& files_;
};

}  // namespace

std::unique_ptr<FileGuard> MakeWindowsFileGuard(WindowsFileSystem& files) {
  return std::make_unique<WindowsFileGuard>(files);
}

}  // namespace zonefix::platform
