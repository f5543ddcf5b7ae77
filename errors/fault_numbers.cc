#include "errors/fault_numbers.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/files/host_error.h"

namespace zonefix {

namespace {

using platform::HostError;

// Host errors, and the disk fault each becomes; a device fault is told apart by its code.
struct HostErrorFault {
  HostError error;
  int16_t fault;
};

constexpr HostErrorFault kHostErrorFaults[] = {
    {HostError::kAccessDenied, kFaultAccessDenied}, {HostError::kReadOnly, kFaultAccessDenied},
    {HostError::kBrokenPipe, kFaultNotReady},       {HostError::kBadHandle, kFaultNotReady},
    {HostError::kNotTerminal, kFaultNotReady},      {HostError::kNoSpace, kFaultDiskFull},
};

// The fault of a host error: a disk fault where one fits, else a device I/O error.
int16_t FaultOfHostError(const platform::HostResult& result) {
  if (result.error == HostError::kDeviceFault) {
    return result.device_code == platform::kDeviceNotReady ? kFaultNotReady : kFaultBadMedium;
  }
  for (const HostErrorFault& entry : kHostErrorFaults) {
    if (result.error == entry.error) return entry.fault;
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
  } catch (const platform::HostFault& error) {
    return FaultOfHostError(error.result());
  } catch (const std::system_error& error) {
    return FaultOfHostError(platform::HostResultOf(error.code()));
  } catch (...) {
    return kFaultInternalError;
  }
}

}  // namespace zonefix
