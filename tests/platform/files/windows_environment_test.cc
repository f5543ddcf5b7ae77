// The Windows environment: values in UTF-8, an empty value apart from an unset variable.
#include "platform/files/windows_environment.h"

#include <gtest/gtest.h>

#include "platform/files/windows_api.h"

namespace zonefix::platform {
namespace {

TEST(WindowsEnvironmentTest, GivesValuesAsUtf8AndTellsEmptyFromUnset) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZONEFIX_DRIVE_C", L"D:\\Brett\\Grüße"));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZONEFIX_EMPTY", L""));
  ::SetEnvironmentVariableW(L"ZONEFIX_UNSET", nullptr);
  const std::wstring long_value(1000, L'x');
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZONEFIX_LONG", long_value.c_str()));
  const WindowsEnvironment environment;
  EXPECT_EQ(environment.Get("ZONEFIX_DRIVE_C"), "D:\\Brett\\Grüße");
  EXPECT_EQ(environment.Get("ZONEFIX_EMPTY"), "");
  EXPECT_EQ(environment.Get("ZONEFIX_UNSET"), std::nullopt);
  EXPECT_EQ(environment.Get("ZONEFIX_LONG"), std::string(1000, 'x'));
  EXPECT_EQ(environment.Get("zonefix_drive_c"), "D:\\Brett\\Grüße");  // Windows ignores case
  EXPECT_EQ(environment.Get(""), std::nullopt);
}

}  // namespace
}  // namespace zonefix::platform
