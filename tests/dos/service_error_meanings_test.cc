// The codes a service can give, each with its meaning, and the manual's list of them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "dos/error_codes.h"

namespace zonefix::dos {
namespace {

// The DIAGNOSTICS section of the manual page.
std::string Diagnostics() {
  std::ifstream page(std::string(ZONEFIX_SOURCE_DIR) + "/doc/zonefix.1");
  const std::string text((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  const std::size_t start = text.find("\n.SH DIAGNOSTICS\n");
  const std::size_t end = text.find("\n.SH ", start + 1);
  return start == std::string::npos ? "" : text.substr(start, end - start);
}

TEST(ServiceErrorMeaningsTest, EveryCodeTheServicesGiveHasAMeaningAndIsInTheManual) {
  const std::string diagnostics = Diagnostics();
  ASSERT_FALSE(diagnostics.empty());
  std::set<int> seen;
  for (const ServiceErrorMeaning& row : ServiceErrorMeanings()) {
    EXPECT_TRUE(seen.insert(row.service_error).second) << row.service_error;
    EXPECT_STREQ(MeaningOf(row.service_error), row.meaning);
    EXPECT_NE(diagnostics.find("\n.B " + std::to_string(row.service_error) + "\n"),
              std::string::npos)
        << "the manual does not list " << row.service_error;
  }
  // Every host error, whatever DOS error it becomes, gives a listed code.
  for (int error = 1; error <= static_cast<int>(platform::HostError::kOther); ++error) {
    const auto host = static_cast<platform::HostError>(error);
    for (const uint8_t device : {platform::kDeviceWriteProtect, platform::kDeviceNotReady}) {
      const int16_t code = ServiceErrorFor(DosErrorForHost(platform::HostFailure(host, 0, device)));
      EXPECT_TRUE(seen.count(code)) << error << " gives " << code;
    }
  }
  for (const uint8_t device : {platform::kDeviceNotReady, platform::kDeviceReadFault}) {
    EXPECT_TRUE(seen.count(device)) << int(device);
  }
  EXPECT_STREQ(MeaningOf(ServiceErrorFor(kDiskFull)), "disk full");
  EXPECT_STREQ(MeaningOf(999), "unknown error");
}

}  // namespace
}  // namespace zonefix::dos
