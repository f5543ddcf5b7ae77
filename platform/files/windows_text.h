// UTF-8 <-> UTF-16 for the Windows host: the program speaks UTF-8, Windows' wide calls UTF-16.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zonefix::platform {

// `text` as UTF-16; nothing when it is not valid UTF-8.
std::optional<std::wstring> WideFromUtf8(std::string_view text);
// `text` as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

}  // namespace zonefix::platform
