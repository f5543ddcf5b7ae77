#include "platform/files/windows_file_system.h"

#include <algorithm>

#include "platform/files/windows_api.h"
#include "platform/files/windows_error_map.h"
#include "platform/files/windows_text.h"

namespace zonefix::platform {

namespace {

constexpr int kFirstDescriptor = 3;
// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t kMaxPiece = 1u << 30;
// The longest path the wide calls take, in UTF-16 units with the terminating zero.
constexpr std::size_t kLongestPath = 32768;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The kind of an object from its attributes and, for an open handle, its file type.
HostFileKind KindOf(DWORD attributes, DWORD file_type) {
  if (file_type != FILE_TYPE_DISK) return HostFileKind::kOther;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return HostFileKind::kDirectory;
  return HostFileKind::kRegular;
}

// Opens an existing object for looking at it only (directories too, links followed).
HANDLE OpenForQuery(const std::wstring& name) {
  return ::CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Describes an open handle; false with GetLastError set when Windows cannot tell.
bool Describe(HANDLE handle, HostFileInfo& info) {
  const DWORD type = ::GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    info = HostFileInfo{HostFileKind::kOther, 0};
    return true;
  }
  BY_HANDLE_FILE_INFORMATION answer{};
  if (!::GetFileInformationByHandle(handle, &answer)) return false;
  info.kind = KindOf(answer.dwFileAttributes, type);
  info.size =
      info.kind == HostFileKind::kRegular
          ? static_cast<int64_t>((uint64_t{answer.nFileSizeHigh} << 32) | answer.nFileSizeLow)
          : 0;
  return true;
}

// `directory` and `name` joined by one backslash.
std::wstring JoinWide(const std::wstring& directory, const std::wstring& name) {
  if (!directory.empty() && (directory.back() == L'\\' || directory.back() == L'/')) {
    return directory + name;
  }
  return directory + L"\\" + name;
}

}  // namespace

std::wstring WindowsLongPath(const std::string& path, uint32_t& error) {
  error = ERROR_SUCCESS;
  const std::optional<std::wstring> wide = WideFromUtf8(path);
  if (!wide || wide->empty()) {
    error = wide ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION;
    return {};
  }
  if (wide->rfind(L"\\\\?\\", 0) == 0) return *wide;  // already in long form
  // GetFullPathNameW makes the name absolute and settles "/", "." and "..", which the
  // long form itself would take literally.
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) {
      error = ::GetLastError();
      return {};
    }
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device name: no long form
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string WithoutLongPrefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return Utf8FromWide(L"\\\\" + path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) return Utf8FromWide(path.substr(4));
  return Utf8FromWide(path);
}

WindowsFileSystem::~WindowsFileSystem() {
  for (Slot& slot : slots_) {
    if (slot.handle != nullptr) ::CloseHandle(slot.handle);
  }
}

HostResult WindowsFileSystem::Failure(uint32_t code, int64_t done, Transfer transfer) {
  const MappedWindowsError mapped = MapWindowsError(code);
  uint8_t device = 0;
  if (mapped.device_fault) {
    device = mapped.device_code;
    if (mapped.by_transfer && transfer != Transfer::kOther) {
      device = transfer == Transfer::kRead ? kDeviceReadFault : kDeviceWriteFault;
    }
    ReportDeviceFault(device);
  }
  return HostResult{done, mapped.error, device, static_cast<int>(code)};
}

HostResult WindowsFileSystem::LastFailure(int64_t done, Transfer transfer) {
  return Failure(::GetLastError(), done, transfer);
}

WindowsFileSystem::Slot* WindowsFileSystem::Find(int fd) {
  const int index = fd - kFirstDescriptor;
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return nullptr;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  return slot.handle != nullptr ? &slot : nullptr;
}

void* WindowsFileSystem::HandleOf(int fd) {
  const Slot* slot = Find(fd);
  return slot != nullptr ? slot->handle : nullptr;
}

HostResult WindowsFileSystem::OpenHandle(const std::string& path, uint32_t access,
                                         uint32_t disposition, uint32_t attributes,
                                         bool refuse_directory) {
  uint32_t error = 0;
  const std::wstring name = WindowsLongPath(path, error);
  if (name.empty()) return Failure(error, 0, Transfer::kOther);
  // Backup semantics let a directory open, so that it is refused as one (EISDIR) and not
  // as "access denied", which is all Windows says otherwise.
  HANDLE handle = ::CreateFileW(name.c_str(), access, kShareAll, nullptr, disposition,
                                attributes | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // Creating over a directory fails as on POSIX (EISDIR), whatever Windows answers; a new
    // name taken by one stays "exists".
    const DWORD found = ::GetFileAttributesW(name.c_str());
    if (disposition != CREATE_NEW && found != INVALID_FILE_ATTRIBUTES &&
        (found & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return HostFailure(HostError::kIsDirectory);
    }
    return Failure(code, 0, Transfer::kOther);
  }
  HostFileInfo info;
  if (!Describe(handle, info)) {
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    return Failure(code, 0, Transfer::kOther);
  }
  if (refuse_directory && info.kind == HostFileKind::kDirectory) {
    ::CloseHandle(handle);
    return HostFailure(HostError::kIsDirectory);
  }
  const Slot opened{handle, 0, ::GetFileType(handle) == FILE_TYPE_DISK};
  auto free = std::find_if(slots_.begin(), slots_.end(),
                           [](const Slot& slot) { return slot.handle == nullptr; });
  if (free == slots_.end()) free = slots_.insert(slots_.end(), Slot{});
  *free = opened;
  return HostResult{static_cast<int64_t>(free - slots_.begin()) + kFirstDescriptor};
}

HostResult WindowsFileSystem::Open(const std::string& path, HostAccess access) {
  const DWORD rights = access == HostAccess::kRead    ? GENERIC_READ
                       : access == HostAccess::kWrite ? GENERIC_WRITE
                                                      : GENERIC_READ | GENERIC_WRITE;
  return OpenHandle(path, rights, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, true);
}

HostResult WindowsFileSystem::Create(const std::string& path, bool read_only) {
  // The read-only attribute holds for later opens; this handle may still write.
  return OpenHandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS,
                    read_only ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, true);
}

HostResult WindowsFileSystem::CreateNew(const std::string& path) {
  return OpenHandle(path, GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, true);
}

HostResult WindowsFileSystem::Move(int fd, uint8_t* data, std::size_t count, int64_t position,
                                   bool write) {
  Slot* slot = Find(fd);
  const Transfer transfer = write ? Transfer::kWrite : Transfer::kRead;
  if (slot == nullptr) return Failure(ERROR_INVALID_HANDLE, 0, transfer);
  std::size_t done = 0;
  while (done < count) {
    const DWORD piece = static_cast<DWORD>(std::min(count - done, kMaxPiece));
    OVERLAPPED at{};
    OVERLAPPED* where = nullptr;
    if (position >= 0 && slot->disk) {
      const auto offset = static_cast<uint64_t>(position) + done;
      at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      where = &at;
    }
    DWORD moved = 0;
    const BOOL ok = write ? ::WriteFile(slot->handle, data + done, piece, &moved, where)
                          : ::ReadFile(slot->handle, data + done, piece, &moved, where);
    if (!ok) {
      const DWORD code = ::GetLastError();
      // Reading at or past the end, or from a pipe whose writer has gone: the input ends.
      if (!write && (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE)) break;
      return Failure(code, static_cast<int64_t>(done), transfer);
    }
    if (moved == 0) break;  // the end of the file, or the host accepts no more
    done += moved;
  }
  return HostResult{static_cast<int64_t>(done)};
}

HostResult WindowsFileSystem::ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t position) {
  if (position < 0) return HostFailure(HostError::kInvalidArgument);
  return Move(fd, buffer, count, position, false);
}

HostResult WindowsFileSystem::WriteAt(int fd, const uint8_t* buffer, std::size_t count,
                                      int64_t position) {
  if (position < 0) return HostFailure(HostError::kInvalidArgument);
  return Move(fd, const_cast<uint8_t*>(buffer), count, position, true);
}

HostResult WindowsFileSystem::Write(int fd, const uint8_t* buffer, std::size_t count) {
  Slot* slot = Find(fd);
  if (slot == nullptr) return Failure(ERROR_INVALID_HANDLE, 0, Transfer::kWrite);
  // A disk file is written at the descriptor's own position; a device or pipe has none.
  const int64_t position = slot->disk ? slot->position : -1;
  const HostResult result = Move(fd, const_cast<uint8_t*>(buffer), count, position, true);
  slot->position += result.value;
  return result;
}

HostResult WindowsFileSystem::Size(int fd) {
  Slot* slot = Find(fd);
  if (slot == nullptr) return Failure(ERROR_INVALID_HANDLE, 0, Transfer::kOther);
  switch (::GetFileType(slot->handle)) {
    case FILE_TYPE_DISK: {
      LARGE_INTEGER size{};
      if (!::GetFileSizeEx(slot->handle, &size)) return LastFailure(0, Transfer::kOther);
      return HostResult{static_cast<int64_t>(size.QuadPart)};
    }
    case FILE_TYPE_CHAR:
      return HostResult{};  // a device (NUL, CON) ends where it starts
    default:
      return HostFailure(HostError::kNotSeekable);  // a pipe has no end to find
  }
}

HostResult WindowsFileSystem::Truncate(int fd, int64_t size) {
  Slot* slot = Find(fd);
  if (slot == nullptr) return Failure(ERROR_INVALID_HANDLE, 0, Transfer::kOther);
  if (size < 0) return HostFailure(HostError::kInvalidArgument);
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!::SetFileInformationByHandle(slot->handle, FileEndOfFileInfo, &end, sizeof end)) {
    return LastFailure(0, Transfer::kWrite);
  }
  return HostResult{};
}

HostResult WindowsFileSystem::Close(int fd) {
  Slot* slot = Find(fd);
  if (slot == nullptr) return Failure(ERROR_INVALID_HANDLE, 0, Transfer::kOther);
  HANDLE handle = slot->handle;
  *slot = Slot{};  // released whatever CloseHandle answers
  if (!::CloseHandle(handle)) return LastFailure(0, Transfer::kOther);
  return HostResult{};
}

HostResult WindowsFileSystem::Stat(const std::string& path, HostFileInfo& info) {
  uint32_t error = 0;
  const std::wstring name = WindowsLongPath(path, error);
  if (name.empty()) return Failure(error, 0, Transfer::kOther);
  HANDLE handle = OpenForQuery(name);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure(0, Transfer::kOther);
  HostResult result;
  if (!Describe(handle, info)) result = LastFailure(0, Transfer::kOther);
  ::CloseHandle(handle);
  return result;
}

HostResult WindowsFileSystem::ListDirectory(const std::string& path,
                                            std::vector<HostDirEntry>& entries) {
  HostFileInfo info;
  if (const HostResult found = Stat(path, info); !found.ok()) return found;
  if (info.kind != HostFileKind::kDirectory) return HostFailure(HostError::kNotDirectory);
  uint32_t error = 0;
  const std::wstring directory = WindowsLongPath(path, error);
  if (directory.empty()) return Failure(error, 0, Transfer::kOther);
  entries.clear();
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(JoinWide(directory, L"*").c_str(), FindExInfoBasic, &entry,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // The root of a drive has no "." or "..": empty, it has nothing to find at all.
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return HostResult{};
    return LastFailure(0, Transfer::kRead);
  }
  HostResult result;
  do {
    const std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    HostDirEntry found{Utf8FromWide(name), HostFileKind::kRegular};
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link: what it points to decides, as stat would tell; a dangling one is "other".
      found.kind = HostFileKind::kOther;
      HANDLE target = OpenForQuery(JoinWide(directory, name));
      HostFileInfo linked;
      if (target != INVALID_HANDLE_VALUE) {
        if (Describe(target, linked)) found.kind = linked.kind;
        ::CloseHandle(target);
      }
    } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      found.kind = HostFileKind::kDirectory;
    }
    entries.push_back(std::move(found));
  } while (::FindNextFileW(search, &entry));
  if (::GetLastError() != ERROR_NO_MORE_FILES) result = LastFailure(0, Transfer::kRead);
  ::FindClose(search);
  return result;
}

HostResult WindowsFileSystem::CurrentDirectory(std::string& path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return LastFailure(0, Transfer::kOther);
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);
  }
  path = WithoutLongPrefix(buffer);
  return HostResult{};
}

HostResult WindowsFileSystem::RealPath(const std::string& path, std::string& resolved) {
  uint32_t error = 0;
  const std::wstring name = WindowsLongPath(path, error);
  if (name.empty()) return Failure(error, 0, Transfer::kOther);
  HANDLE handle = OpenForQuery(name);
  if (handle == INVALID_HANDLE_VALUE) return LastFailure(0, Transfer::kOther);
  // Room for the longest path Windows has, since some hosts (Wine) give no size when the
  // buffer is short.
  std::wstring buffer(kLongestPath, L'\0');
  HostResult result;
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      // Wine answers "more data" for any path past MAX_PATH: the absolute name, with its
      // dots settled, is then the best answer there is (links and case left as given).
      if (::GetLastError() == ERROR_MORE_DATA) {
        resolved = WithoutLongPrefix(name);
      } else {
        result = LastFailure(0, Transfer::kOther);
      }
      break;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      resolved = WithoutLongPrefix(buffer);
      break;
    }
    buffer.resize(length);  // too small: `length` counts the terminating zero
  }
  ::CloseHandle(handle);
  return result;
}

template <typename Call>
HostResult WindowsFileSystem::OnName(const std::string& path, Call call) {
  uint32_t error = 0;
  const std::wstring name = WindowsLongPath(path, error);
  if (name.empty()) return Failure(error, 0, Transfer::kOther);
  if (!call(name.c_str())) return LastFailure(0, Transfer::kOther);
  return HostResult{};
}

HostResult WindowsFileSystem::MakeDirectory(const std::string& path) {
  return OnName(path, [](const wchar_t* name) { return ::CreateDirectoryW(name, nullptr); });
}

HostResult WindowsFileSystem::RemoveDirectory(const std::string& path) {
  return OnName(path, [](const wchar_t* name) { return ::RemoveDirectoryW(name); });
}

HostResult WindowsFileSystem::Remove(const std::string& path) {
  return OnName(path, [](const wchar_t* name) { return ::DeleteFileW(name); });
}

}  // namespace zonefix::platform
