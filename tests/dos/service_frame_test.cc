#include "dos/service_frame.h"

#include <gtest/gtest.h>

#include "dos/dos_machine.h"
#include "dos/services.h"
#include "support/dos_fixture.h"
#include "tests/dos/service_calls.h"

namespace zonefix::dos {
namespace {

using testing::CallFileSize;
using testing::CallOpen;
using testing::DosFixture;
using testing::HostCall;

// A handler the program had in force before any service: counts what it hears.
struct OuterHandler : platform::CriticalErrorHook {
  int OnCriticalError(uint8_t device_code) override {
    heard.push_back(device_code);
    return platform::kActionFail;
  }
  std::vector<uint8_t> heard;
};

class ServiceFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.temp.WriteFile("A.DAT", "abcdef");
    CallOpen(f.machine(), s, 2, "A.DAT");
    ASSERT_EQ(s.ServiceError, 0);
    f.fs.set_critical_error_hook(&outer);
  }

  DosFixture f;
  ProgramState& s = f.state();
  OuterHandler outer;
};

TEST_F(ServiceFrameTest, LeavingAnUninstalledFrameChangesNothing) {
  f.machine().LeaveServiceFrame();
  EXPECT_EQ(f.fs.critical_error_hook(), &outer);
  EXPECT_FALSE(f.machine().frame().SavedCriticalHandler.installed);
}

TEST_F(ServiceFrameTest, TheFrameSwapsTheHandlerInAndOut) {
  f.machine().EnterServiceFrame();
  EXPECT_EQ(f.fs.critical_error_hook(), &f.machine().critical_error_handler());
  f.machine().frame().CriticalErrorCode = 9;
  f.machine().EnterServiceFrame();  // already installed: only clears the code
  EXPECT_EQ(f.machine().frame().CriticalErrorCode, 0);
  EXPECT_EQ(f.machine().frame().SavedCriticalHandler.handler, &outer);
  f.machine().LeaveServiceFrame();
  EXPECT_EQ(f.fs.critical_error_hook(), &outer);
}

TEST_F(ServiceFrameTest, DeviceFaultsDecideTheServiceError) {
  struct Case {
    uint8_t device_code;
    platform::HostError host_error;  // kNone: the host recovers and serves the call
    int16_t error;
  };
  const Case cases[] = {
      {platform::kDeviceNotReady, platform::HostError::kDeviceFault,
       ServiceErrorFor(kGeneralFailure)},  // DOS's error wins
      {platform::kDeviceNotReady, platform::HostError::kNone,
       2},  // served, yet the recorded code fails it
      {platform::kDeviceReadFault, platform::HostError::kAccessDenied,
       ServiceErrorFor(kAccessDenied)},
      {platform::kDeviceWriteProtect, platform::HostError::kNone,
       0},  // code 0 cannot be told from no fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    f.fs.FaultCall(HostCall::kSize, c.device_code, c.host_error);
    s.FileSize = 777;
    CallFileSize(f.machine(), s);
    EXPECT_EQ(s.ServiceError, c.error);
    if (c.error != 0) {
      EXPECT_EQ(s.FileSize, 777u);  // the size is not written
    }
    // The next service starts afresh, and the outer handler is back and heard nothing.
    CallFileSize(f.machine(), s);
    EXPECT_EQ(s.ServiceError, 0);
    EXPECT_EQ(s.FileSize, 6u);
    EXPECT_EQ(f.fs.critical_error_hook(), &outer);
    EXPECT_TRUE(outer.heard.empty());
  }
}

TEST_F(ServiceFrameTest, ServicesOutsideTheFrameMeetTheHandlerInForce) {
  f.fs.FaultCall(HostCall::kClose, platform::kDeviceGeneralFailure);
  DosClose(f.machine(), s.FileHandle, s.CloseResult);
  EXPECT_EQ(s.CloseResult, kGeneralFailure);
  EXPECT_EQ(outer.heard, std::vector<uint8_t>{platform::kDeviceGeneralFailure});
  EXPECT_EQ(f.machine().frame().CriticalErrorCode, 0);
}

}  // namespace
}  // namespace zonefix::dos
