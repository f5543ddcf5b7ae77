#include "errors/fault_numbers.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <system_error>

namespace zonefix {
namespace {

template <typename Fault>
int16_t NumberOf(const Fault& fault) {
  return FaultNumberOf(std::make_exception_ptr(fault));
}

std::system_error HostError(std::errc error) {
  return std::system_error(std::make_error_code(error), "terminal");
}

TEST(FaultNumberOfTest, EachKindOfFailureHasItsNumber) {
  EXPECT_EQ(NumberOf(std::bad_alloc()), 7);
  EXPECT_EQ(NumberOf(std::length_error("")), 14);
  EXPECT_EQ(NumberOf(std::out_of_range("")), 9);
  EXPECT_EQ(NumberOf(std::invalid_argument("")), 5);
  EXPECT_EQ(NumberOf(std::overflow_error("")), 6);
  EXPECT_EQ(NumberOf(std::logic_error("")), 51);
  EXPECT_EQ(NumberOf(std::runtime_error("")), 51);
  EXPECT_EQ(NumberOf(42), 51);
  // Host I/O failures: the three disk faults where they fit.
  EXPECT_EQ(NumberOf(HostError(std::errc::permission_denied)), 70);
  EXPECT_EQ(NumberOf(HostError(std::errc::read_only_file_system)), 70);
  EXPECT_EQ(NumberOf(HostError(std::errc::no_such_device_or_address)), 71);
  EXPECT_EQ(NumberOf(HostError(std::errc::broken_pipe)), 71);
  EXPECT_EQ(NumberOf(HostError(std::errc::io_error)), 72);
  EXPECT_EQ(NumberOf(HostError(std::errc::no_space_on_device)), 61);
  EXPECT_EQ(NumberOf(HostError(std::errc::timed_out)), 57);
}

}  // namespace
}  // namespace zonefix
