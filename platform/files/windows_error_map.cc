/*
 * Turns Windows failures into the host layer's error values, and those into text. A GetLastError
 * code goes through the switch in MapWindowsError; a std::error_code goes through HostResultOf,
 * which uses the same switch for the system category and a table of std::errc conditions for the
 * rest. The raw Windows code travels in HostResult beside the mapped value, so ErrorText can ask
 * Windows for its exact message and falls back on HostErrorText when there is none.
 */
#include "platform/files/windows_error_map.h"

#include <string>
#include <system_error>

#include "platform/files/host_file_system.h"
#include "platform/files/windows_api.h"
#include "platform/files/windows_text.h"

namespace zonefix::platform {

MappedWindowsError MapWindowsError(uint32_t code) {
  auto plain = [](HostError error) { return MappedWindowsError{error, false, 0, false}; };
  auto fault = [](HostError error, uint8_t device) {
    return MappedWindowsError{error, true, device, false};
  };
  switch (code) {
    case ERROR_SUCCESS:
      return plain(HostError::kNone);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:  // a name that is not UTF-8 cannot exist here
      return plain(HostError::kNotFound);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return plain(HostError::kExists);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
      return plain(HostError::kAccessDenied);
    case ERROR_DIRECTORY:
      return plain(HostError::kNotDirectory);
    case ERROR_DIR_NOT_EMPTY:
      return plain(HostError::kNotEmpty);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return plain(HostError::kNoSpace);
    case ERROR_TOO_MANY_OPEN_FILES:
      return plain(HostError::kTooManyOpenFiles);
    case ERROR_FILENAME_EXCED_RANGE:
      return plain(HostError::kNameTooLong);
    case ERROR_INVALID_HANDLE:
      return plain(HostError::kBadHandle);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return plain(HostError::kNoMemory);
    case ERROR_BROKEN_PIPE:
    // Writing to a pipe whose other end is closing gives ERROR_NO_DATA, so it counts as a broken
    // pipe too.
    case ERROR_NO_DATA:
      return plain(HostError::kBrokenPipe);
    case ERROR_OPERATION_ABORTED:
      return plain(HostError::kInterrupted);
    case ERROR_NOT_SAME_DEVICE:
      return plain(HostError::kCrossDevice);
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
      return plain(HostError::kNotSeekable);
    // Flagged as a device fault although its error value is kReadOnly, so a caller must test
    // device_fault, not compare with kDeviceFault.
    case ERROR_WRITE_PROTECT:
      return fault(HostError::kReadOnly, kDeviceWriteProtect);
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return fault(HostError::kDeviceFault, kDeviceNotReady);
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_SECTOR_NOT_FOUND:
      return fault(HostError::kDeviceFault, kDeviceReadFault);
    case ERROR_WRITE_FAULT:
      return fault(HostError::kDeviceFault, kDeviceWriteFault);
    case ERROR_GEN_FAILURE:
      return fault(HostError::kDeviceFault, kDeviceGeneralFailure);
    // This code does not say whether a read or a write failed, hence by_transfer. HostResultOf
    // does not know the transfer and keeps the general failure.
    case ERROR_IO_DEVICE:
      return MappedWindowsError{HostError::kDeviceFault, true, kDeviceGeneralFailure, true};
    default:
      return plain(HostError::kInvalidArgument);
  }
}

}  // namespace zonefix::platform

namespace zonefix::platform {

HostResult HostResultOf(const std::error_code& code) {
  // The category decides what the number means: 5 is access denied as a Windows code but EIO in
  // the C runtime, so runtime numbers must not reach MapWindowsError.
  if (code.category() == std::system_category()) {
    const MappedWindowsError mapped = MapWindowsError(static_cast<uint32_t>(code.value()));
    return HostResult{0, mapped.error, mapped.device_code, code.value()};
  }
  // The C runtime's numbers (std::errc) for the few failures the program tells apart.
  const std::error_condition condition = code.default_error_condition();
  struct ErrcRow {
    std::errc errc;   // the runtime's number
    HostError error;  // what it stands for, as on POSIX
    uint8_t device;   // the device code of a device fault
  };
  static constexpr ErrcRow kErrcRows[] = {
      {std::errc::no_such_file_or_directory, HostError::kNotFound, 0},
      {std::errc::file_exists, HostError::kExists, 0},
      {std::errc::permission_denied, HostError::kAccessDenied, 0},
      {std::errc::operation_not_permitted, HostError::kAccessDenied, 0},
      {std::errc::read_only_file_system, HostError::kReadOnly, 0},
      {std::errc::no_space_on_device, HostError::kNoSpace, 0},
      {std::errc::file_too_large, HostError::kFileTooBig, 0},
      {std::errc::io_error, HostError::kDeviceFault, kDeviceGeneralFailure},
      {std::errc::no_such_device_or_address, HostError::kDeviceFault, kDeviceNotReady},
      {std::errc::no_such_device, HostError::kDeviceFault, kDeviceNotReady},
      {std::errc::broken_pipe, HostError::kBrokenPipe, 0},
      {std::errc::bad_file_descriptor, HostError::kBadHandle, 0},
      {std::errc::inappropriate_io_control_operation, HostError::kNotTerminal, 0},
  };
  for (const ErrcRow& row : kErrcRows) {
    // The first matching row wins. native_error stays 0 because FormatMessageW would read a
    // runtime number as an unrelated Windows code; ErrorText then describes the HostError instead.
    if (condition == row.errc) return HostResult{0, row.error, row.device, 0};
  }
  return HostResult{0, HostError::kOther, 0, 0};
}

std::string HostResult::ErrorText() const {
  if (native_error == 0) return HostErrorText(error);
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER Windows stores a pointer to its own buffer through the cast argument, and
  // LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 as they are, since no
  // arguments are passed for them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(native_error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return HostErrorText(error);
  std::wstring message(text, length);
  ::LocalFree(text);
  // Windows ends its texts with a full stop and a line end; the program adds its own.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  // A message made up only of stops, spaces and line ends has been trimmed to nothing by now.
  return message.empty() ? HostErrorText(error) : Utf8FromWide(message);
}

}  // namespace zonefix::platform
