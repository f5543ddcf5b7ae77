#include "platform/files/windows_file_guard.h"

#include <algorithm>
#include <cstring>
#include <optional>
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
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD got = 0;
  if (!::ReadFile(file, data, count, &got, &where)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

struct CopyProgress {
  const BackupProgress* progress;
  uint64_t size;
};

DWORD CALLBACK OnCopied(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                        DWORD, HANDLE, HANDLE, LPVOID data) {
  const auto* copy = static_cast<const CopyProgress*>(data);
  if (*copy->progress) (*copy->progress)(static_cast<uint64_t>(done.QuadPart), 2 * copy->size);
  return PROGRESS_CONTINUE;
}

// Reads the file and its copy again and compares them byte for byte.
GuardResult Check(HANDLE from, HANDLE to, uint64_t size, const BackupProgress& progress) {
  LARGE_INTEGER copied{};
  if (!::GetFileSizeEx(to, &copied))
    return Failed("the backup cannot be examined", ::GetLastError());
  const std::string problem = CopySizeProblem(static_cast<uint64_t>(copied.QuadPart), size);
  if (!problem.empty()) return {problem, ERROR_INVALID_DATA};
  std::vector<uint8_t> original(kBufferSize);
  std::vector<uint8_t> copy(kBufferSize);
  for (uint64_t done = 0; done < size;) {
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(kBufferSize, size - done));
    const int64_t got = ReadAt(from, original.data(), want, done);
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

}  // namespace

FileAccess WindowsFileGuard::Access(const std::string& host_path) {
  FileAccess access;
  uint32_t error = 0;
  const std::wstring path = WindowsLongPath(host_path, error);
  if (path.empty()) return access;  // the open will tell
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return access;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    access.directory = true;  // whether files can be made in it, the backup's creation tells
    return access;
  }
  access.write_bit = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  // Every kind of sharing, so that the board's own open does not count against the write.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // Another program's open or lock is the in-use check's to name, not a read-only file.
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return access;
    access.writable = false;
    access.read_only_mount = code == ERROR_WRITE_PROTECT;
    access.reason = TextOf(code);
    return access;
  }
  access.disk_file = ::GetFileType(file) == FILE_TYPE_DISK;
  ::CloseHandle(file);
  return access;
}

namespace {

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

}  // namespace

HoldersAnswer WindowsFileGuard::Holders(const std::string& host_path) {
  const std::optional<std::wstring> path = WideFromUtf8(host_path);
  if (!path) return {false, "the file's name cannot be given to Windows", {}};
  // This process holds the file open while it asks, so that the answer can be checked: a
  // Restart Manager that does not list this process (as Wine's, which lists none) cannot
  // tell who holds the file.
  HANDLE own = ::CreateFileW(path->c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD own_error = own == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
  std::vector<RM_PROCESS_INFO> found;
  const DWORD code = RestartManagerList(*path, found);
  if (own != INVALID_HANDLE_VALUE) ::CloseHandle(own);
  if (code != ERROR_SUCCESS) {
    return {false, "the Restart Manager cannot be asked: " + TextOf(code), {}};
  }
  const DWORD self = ::GetCurrentProcessId();
  HoldersAnswer answer;
  bool listed_self = false;
  for (const RM_PROCESS_INFO& process : found) {
    const DWORD pid = process.Process.dwProcessId;
    if (pid == self) {
      listed_self = true;
      continue;
    }
    answer.holders.push_back(
        {static_cast<int>(pid), ProgramOfProcess(pid, process.strAppName), HoldKind::kOpen});
  }
  if (own_error != ERROR_SUCCESS && answer.holders.empty()) {
    return {false, "the Restart Manager's answer cannot be checked: " + TextOf(own_error), {}};
  }
  if (own_error == ERROR_SUCCESS && !listed_self) {
    return {false,
            "this host's Restart Manager does not list the programs that have a file open; a "
            "lock held by one is still found when the file is locked",
            {}};
  }
  return answer;
}

GuardResult WindowsFileGuard::LockWhole(int fd) {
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

GuardResult WindowsFileGuard::Sync(int fd) {
  HANDLE handle = files_.HandleOf(fd);
  if (handle == nullptr || !::FlushFileBuffers(handle)) {
    return Failed("the file cannot be flushed to disk",
                  handle == nullptr ? ERROR_INVALID_HANDLE : ::GetLastError());
  }
  return {};
}

GuardResult WindowsFileGuard::WriteNewFile(const std::string& host_path, const std::string& text,
                                           const std::string&) {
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
  // NTFS journals the new name itself; a directory needs no flush of its own here.
  if (!result.ok()) ::DeleteFileW(target.c_str());
  return result;
}

GuardResult WindowsFileGuard::RemoveFile(const std::string& host_path) {
  uint32_t error = 0;
  const std::wstring target = WindowsLongPath(host_path, error);
  if (target.empty()) return Failed("cannot remove " + host_path, error);
  if (!::DeleteFileW(target.c_str())) return Failed("cannot remove " + host_path, ::GetLastError());
  return {};
}

BackupResult WindowsFileGuard::MakeBackup(const std::string& host_path,
                                          const std::string& backup_dir,
                                          std::chrono::system_clock::time_point now,
                                          const BackupProgress& progress) {
  uint32_t error = 0;
  const std::wstring source = WindowsLongPath(host_path, error);
  HANDLE from = source.empty() ? INVALID_HANDLE_VALUE : OpenToRead(source);
  if (from == INVALID_HANDLE_VALUE) {
    const DWORD code = source.empty() ? error : ::GetLastError();
    return BackupFailure(host_path + " cannot be opened for the backup: " + TextOf(code),
                         static_cast<int>(code));
  }
  LARGE_INTEGER size{};
  if (::GetFileType(from) != FILE_TYPE_DISK || !::GetFileSizeEx(from, &size)) {
    ::CloseHandle(from);
    return BackupFailure(host_path + " is not an ordinary file that can be backed up",
                         ERROR_INVALID_FUNCTION);
  }
  const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
  const std::string stem = BackupStem(host_path, backup_dir, now);

  // COPY_FILE_FAIL_IF_EXISTS refuses every name that is taken, so nothing is overwritten.
  if (progress) progress(0, 2 * bytes);
  CopyProgress told{&progress, bytes};
  std::string path;
  std::wstring target;
  DWORD code = ERROR_FILE_EXISTS;
  for (int counter = 1; counter <= kMostNameCounters && code == ERROR_FILE_EXISTS; ++counter) {
    path = BackupName(stem, counter);
    target = WindowsLongPath(path, error);
    if (target.empty()) {
      code = error;
      break;
    }
    code = ::CopyFileExW(source.c_str(), target.c_str(), OnCopied, &told, nullptr,
                         COPY_FILE_FAIL_IF_EXISTS)
               ? ERROR_SUCCESS
               : ::GetLastError();
    if (code == ERROR_ALREADY_EXISTS) code = ERROR_FILE_EXISTS;
  }
  if (code != ERROR_SUCCESS) {
    ::CloseHandle(from);
    return BackupFailure("the backup " + path + " cannot be created: " + TextOf(code),
                         static_cast<int>(code));
  }
  if (progress) progress(bytes, 2 * bytes);

  GuardResult result;
  // The copy is opened for writing too, which FlushFileBuffers needs.
  HANDLE to = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (to == INVALID_HANDLE_VALUE) {
    result = Failed("the backup cannot be opened again", ::GetLastError());
  } else {
    result = Check(from, to, bytes, progress);
    if (result.ok() && !::FlushFileBuffers(to)) {
      result = Failed("the backup cannot be flushed to disk", ::GetLastError());
    }
    if (!::CloseHandle(to) && result.ok()) {
      result = Failed("the backup cannot be closed", ::GetLastError());
    }
  }
  ::CloseHandle(from);
  // NTFS journals the new name itself; a directory needs no flush of its own here.
  if (!result.ok()) {
    ::DeleteFileW(target.c_str());
    return BackupFailure("the backup " + path + " could not be made: " + result.message,
                         result.error);
  }
  return {path, "", 0, ""};
}

}  // namespace zonefix::platform
