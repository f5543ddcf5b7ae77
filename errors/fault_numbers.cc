#include "errors/fault_numbers.h"

#include <new>
#include <stdexcept>
#include <system_error>

namespace zonefix {

namespace {

// Host errors carried by std::system_error, and the fault each becomes.
struct HostErrorFault {
  std::errc error;
  int16_t fault;
};

constexpr HostErrorFault kHostErrorFaults[] = {
    {std::errc::permission_denied, kFaultAccessDenied},
    {std::errc::operation_not_permitted, kFaultAccessDenied},
    {std::errc::read_only_file_system, kFaultAccessDenied},
    {std::errc::no_such_device_or_address, kFaultNotReady},
    {std::errc::no_such_device, kFaultNotReady},
    {std::errc::broken_pipe, kFaultNotReady},
    {std::errc::bad_file_descriptor, kFaultNotReady},
    {std::errc::inappropriate_io_control_operation, kFaultNotReady},
    {std::errc::io_error, kFaultBadMedium},
    {std::errc::no_space_on_device, kFaultDiskFull},
};

// The fault of a host error: a disk fault where one fits, else a device I/O error.
int16_t FaultOfHostError(const std::system_error& error) {
  for (const HostErrorFault& entry : kHostErrorFaults) {
    if (error.code() == entry.error) return entry.fault;
  }
  return kFaultDeviceIoError;
}

}  // namespace

int16_t FaultNumberOf(std::exception_ptr fault) {
  // The most specific kinds come first: each handler takes its kind and those derived from it.
  try {
    std::rethrow_exception(fault);
  } catch (const std::bad_alloc&) {
    return kFaultOutOfMemory;
  } catch (const std::length_error&) {
    return kFaultOutOfStringSpace;
  } catch (const std::out_of_range&) {
    return kFaultSubscriptOutOfRange;
  } catch (const std::invalid_argument&) {
    return kFaultIllegalFunctionCall;
  } catch (const std::domain_error&) {
    return kFaultIllegalFunctionCall;
  } catch (const std::overflow_error&) {
    return kFaultOverflow;
  } catch (const std::range_error&) {
    return kFaultOverflow;
  } catch (const std::system_error& error) {
    return FaultOfHostError(error);
  } catch (...) {
    return kFaultInternalError;
  }
}

}  // namespace zonefix
