#include "platform/files/windows_environment.h"

#include "platform/files/windows_api.h"
#include "platform/files/windows_text.h"

namespace zonefix::platform {

std::optional<std::string> WindowsEnvironment::Get(const std::string& name) const {
  const std::optional<std::wstring> wide_name = WideFromUtf8(name);
  if (!wide_name || wide_name->empty()) return std::nullopt;
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name->c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    // 0 is both "not set" and "set to nothing"; only the error code tells them apart.
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Utf8FromWide(value);
    }
    value.resize(length);  // too small: `length` counts the terminating zero
  }
}

}  // namespace zonefix::platform
