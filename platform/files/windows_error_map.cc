/*
 * Translates Windows error codes and std::error_code values into the host layer's portable errors,
 * and turns a HostResult back into words. MapWindowsError looks a code up in one constant table;
 * HostResultOf uses it for system codes and a second table for the C runtime's. The native number
 * kept in the result links the two directions: when it is not 0, ErrorText asks Windows for the
 * wording, otherwise it uses the portable error's own text.
 */
#include "platform/files/windows_error_map.h"

#include <string>
#include <system_error>

#include "platform/files/host_file_system.h"
#include "platform/files/windows_api.h"
#include "platform/files/windows_text.h"

namespace zonefix::platform {

namespace {

// One Windows error code and what it stands for.
struct WindowsErrorRow {
  uint32_t code;             // the Windows error code
  MappedWindowsError value;  // what MapWindowsError gives for it
};

// A failure of the name or the call, and a fault of the device with its DOS device code.
constexpr MappedWindowsError Plain(HostError error) {
  return MappedWindowsError{error, false, 0, false};
}
// The device code given here is final, since by_transfer stays false; the one row whose code
// depends on the transfer is spelled out in full instead.
constexpr MappedWindowsError Fault(HostError error, uint8_t device) {
  return MappedWindowsError{error, true, device, false};
}

// The first row with a matching code wins, so a second row for the same code would never be
// reached. ERROR_SUCCESS needs its row, because a code not listed comes out as kInvalidArgument.
// The error and the fault flag are independent: ERROR_WRITE_PROTECT reports kReadOnly yet is still
// a device fault, while ERROR_CRC gives kDeviceFault with kDeviceReadFault.
constexpr WindowsErrorRow kWindowsErrorRows[] = {
    {ERROR_SUCCESS, Plain(HostError::kNone)},
    {ERROR_FILE_NOT_FOUND, Plain(HostError::kNotFound)},
    {ERROR_PATH_NOT_FOUND, Plain(HostError::kNotFound)},
    {ERROR_INVALID_NAME, Plain(HostError::kNotFound)},
    {ERROR_BAD_PATHNAME, Plain(HostError::kNotFound)},
    {ERROR_INVALID_DRIVE, Plain(HostError::kNotFound)},
    {ERROR_BAD_NETPATH, Plain(HostError::kNotFound)},
    {ERROR_BAD_NET_NAME, Plain(HostError::kNotFound)},
    // A name that is not UTF-8 cannot exist here.
    {ERROR_NO_UNICODE_TRANSLATION, Plain(HostError::kNotFound)},
    {ERROR_FILE_EXISTS, Plain(HostError::kExists)},
    {ERROR_ALREADY_EXISTS, Plain(HostError::kExists)},
    {ERROR_ACCESS_DENIED, Plain(HostError::kAccessDenied)},
    {ERROR_SHARING_VIOLATION, Plain(HostError::kAccessDenied)},
    {ERROR_LOCK_VIOLATION, Plain(HostError::kAccessDenied)},
    {ERROR_PRIVILEGE_NOT_HELD, Plain(HostError::kAccessDenied)},
    {ERROR_CANNOT_MAKE, Plain(HostError::kAccessDenied)},
    {ERROR_DIRECTORY, Plain(HostError::kNotDirectory)},
    {ERROR_DIR_NOT_EMPTY, Plain(HostError::kNotEmpty)},
    {ERROR_DISK_FULL, Plain(HostError::kNoSpace)},
    {ERROR_HANDLE_DISK_FULL, Plain(HostError::kNoSpace)},
    {ERROR_TOO_MANY_OPEN_FILES, Plain(HostError::kTooManyOpenFiles)},
    {ERROR_FILENAME_EXCED_RANGE, Plain(HostError::kNameTooLong)},
    {ERROR_INVALID_HANDLE, Plain(HostError::kBadHandle)},
    {ERROR_NOT_ENOUGH_MEMORY, Plain(HostError::kNoMemory)},
    {ERROR_OUTOFMEMORY, Plain(HostError::kNoMemory)},
    {ERROR_BROKEN_PIPE, Plain(HostError::kBrokenPipe)},
    {ERROR_NO_DATA, Plain(HostError::kBrokenPipe)},
    {ERROR_OPERATION_ABORTED, Plain(HostError::kInterrupted)},
    {ERROR_NOT_SAME_DEVICE, Plain(HostError::kCrossDevice)},
    {ERROR_NEGATIVE_SEEK, Plain(HostError::kNotSeekable)},
    {ERROR_SEEK_ON_DEVICE, Plain(HostError::kNotSeekable)},
    {ERROR_WRITE_PROTECT, Fault(HostError::kReadOnly, kDeviceWriteProtect)},
    {ERROR_NOT_READY, Fault(HostError::kDeviceFault, kDeviceNotReady)},
    {ERROR_DEV_NOT_EXIST, Fault(HostError::kDeviceFault, kDeviceNotReady)},
    {ERROR_CRC, Fault(HostError::kDeviceFault, kDeviceReadFault)},
    {ERROR_READ_FAULT, Fault(HostError::kDeviceFault, kDeviceReadFault)},
    {ERROR_SECTOR_NOT_FOUND, Fault(HostError::kDeviceFault, kDeviceReadFault)},
    {ERROR_WRITE_FAULT, Fault(HostError::kDeviceFault, kDeviceWriteFault)},
    {ERROR_GEN_FAILURE, Fault(HostError::kDeviceFault, kDeviceGeneralFailure)},
    // The device code follows the transfer: a read fault or a write fault.
    {ERROR_IO_DEVICE,
     MappedWindowsError{HostError::kDeviceFault, true, kDeviceGeneralFailure, true}},
};

}  // namespace

MappedWindowsError MapWindowsError(uint32_t code) {
  for (const WindowsErrorRow& row : kWindowsErrorRows) {
    if (row.code == code) return row.value;
  }
  // An unlisted code is also no device fault, so its device code is 0.
  return Plain(HostError::kInvalidArgument);
}

}  // namespace zonefix::platform

namespace zonefix::platform {

// The result's value is 0 on every path. Only the error, the device code and the native number are
// carried over; the device_fault and by_transfer flags are dropped, so ERROR_IO_DEVICE arrives
// here with kDeviceGeneralFailure whichever way the transfer went.
HostResult HostResultOf(const std::error_code& code) {
  // A default-constructed error_code belongs to this category with value 0, so it takes this
  // branch and gives kNone.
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
    // The native number stays 0 because this is a C runtime number, which ErrorText would look up
    // as a Windows code: 17 is EEXIST to the runtime but ERROR_NOT_SAME_DEVICE to Windows.
    if (condition == row.errc) return HostResult{0, row.error, row.device, 0};
  }
  return HostResult{0, HostError::kOther, 0, 0};
}

std::string HostResult::ErrorText() const {
  if (native_error == 0) return HostErrorText(error);
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER Windows allocates the text itself and stores its address in `text`, hence
  // the cast of a pointer to the pointer; LocalFree must release it. IGNORE_INSERTS leaves marks
  // such as %1 in the message as they are, since no arguments are passed to fill them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(native_error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return HostErrorText(error);
  // The text is copied out before its buffer is freed.
  std::wstring message(text, length);
  ::LocalFree(text);
  // Windows ends its texts with a full stop and a line end; the program adds its own.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    // For example, "Access is denied." followed by \r\n loses \n, \r and the full stop in turn,
    // leaving "Access is denied".
    message.pop_back();
  }
  // A message made up only of the trimmed characters ends up empty, so the portable text takes its
  // place.
  return message.empty() ? HostErrorText(error) : Utf8FromWide(message);
}

}  // namespace zonefix::platform
