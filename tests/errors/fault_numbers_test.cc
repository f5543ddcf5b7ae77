/*
 * Checks which fault number FaultNumberOf gives for a caught failure, be it a standard exception,
 * a thrown value that is no exception, a std::system_error or a HostFault. Each failure is held as
 * an exception_ptr, which lets one table carry unlike types and keeps their dynamic type for the
 * function to sort by.
 */
#include "errors/fault_numbers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/files/host_error.h"

namespace zonefix {
namespace {

// make_error_code puts a std::errc in the generic category, so these rows use portable error
// values on whatever host runs the test.
std::exception_ptr HostError(std::errc error) {
  return std::make_exception_ptr(std::system_error(std::make_error_code(error), "terminal"));
}

// The device code matters in the kDeviceFault rows, where kDeviceNotReady gives 71 and
// kDeviceReadFault 72; the other rows leave it at 0 and are told apart by their error.
std::exception_ptr OwnFault(platform::HostError error, uint8_t device = 0) {
  return std::make_exception_ptr(
      platform::HostFault("report file", platform::HostFailure(error, 0, device)));
}

TEST(FaultNumberOfTest, EachKindOfFailureHasItsNumber) {
  struct Case {
    const char* what;
    std::exception_ptr fault;
    int16_t number;
  };
  // Several rows guard the order of the tests on type. out_of_range, length_error,
  // invalid_argument and domain_error derive from logic_error, while overflow_error, range_error
  // and system_error derive from runtime_error; looking at a base first would turn them all into
  // 51. bad_array_new_length derives from bad_alloc and shares its 7.
  const Case cases[] = {
      {"bad_alloc", std::make_exception_ptr(std::bad_alloc()), 7},
      {"bad_array_new_length", std::make_exception_ptr(std::bad_array_new_length()), 7},
      {"length_error", std::make_exception_ptr(std::length_error("")), 14},
      {"out_of_range", std::make_exception_ptr(std::out_of_range("")), 9},
      {"invalid_argument", std::make_exception_ptr(std::invalid_argument("")), 5},
      {"domain_error", std::make_exception_ptr(std::domain_error("")), 5},
      {"overflow_error", std::make_exception_ptr(std::overflow_error("")), 6},
      {"range_error", std::make_exception_ptr(std::range_error("")), 6},
      {"logic_error", std::make_exception_ptr(std::logic_error("")), 51},
      {"runtime_error", std::make_exception_ptr(std::runtime_error("")), 51},
      {"not an exception", std::make_exception_ptr(42), 51},
      // Host I/O failures: the three disk faults where they fit, else a device I/O error.
      {"EACCES", HostError(std::errc::permission_denied), 70},
      {"EPERM", HostError(std::errc::operation_not_permitted), 70},
      {"EROFS", HostError(std::errc::read_only_file_system), 70},
      {"ENXIO", HostError(std::errc::no_such_device_or_address), 71},
      {"ENODEV", HostError(std::errc::no_such_device), 71},
      {"EPIPE", HostError(std::errc::broken_pipe), 71},
      {"EBADF", HostError(std::errc::bad_file_descriptor), 71},
      {"ENOTTY", HostError(std::errc::inappropriate_io_control_operation), 71},
      {"EIO", HostError(std::errc::io_error), 72},
      {"ENOSPC", HostError(std::errc::no_space_on_device), 61},
      {"ETIMEDOUT", HostError(std::errc::timed_out), 57},
#ifndef _WIN32  // Windows's own category holds Windows error codes
      // The host's own category is matched by the error it stands for.
      {"EIO, system category",
       std::make_exception_ptr(std::system_error(EIO, std::system_category(), "terminal")), 72},
#endif
      // A host failure of our own kind, from whatever host: by its error and device code.
      {"HostFault no space", OwnFault(platform::HostError::kNoSpace), 61},
      {"HostFault denied", OwnFault(platform::HostError::kReadOnly), 70},
      {"HostFault not ready",
       OwnFault(platform::HostError::kDeviceFault, platform::kDeviceNotReady), 71},
      {"HostFault read fault",
       OwnFault(platform::HostError::kDeviceFault, platform::kDeviceReadFault), 72},
      {"HostFault too big", OwnFault(platform::HostError::kFileTooBig), 57},
  };
  // The exception_ptr prints nothing useful, so a failed row is named by its what text.
  for (const Case& c : cases) EXPECT_EQ(FaultNumberOf(c.fault), c.number) << c.what;
}

}  // namespace
}  // namespace zonefix
