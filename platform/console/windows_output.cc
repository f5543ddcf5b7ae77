#include "platform/console/windows_output.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/console/windows_console_mode.h"
#include "platform/files/windows_api.h"

namespace zonefix::platform {

namespace {

// The most one WriteConsoleW or WriteFile is asked to take.
constexpr std::size_t kMaxPiece = 1u << 16;

// Hands `text` to `write` (data, count, count written; false on failure) in pieces until all
// is through; a failure, or a write that takes nothing, sets `failed`.
template <typename Char, typename Write>
void WriteInPieces(std::basic_string_view<Char> text, bool& failed, const Write& write) {
  while (!failed && !text.empty()) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min(text.size(), kMaxPiece));
    if (!write(text.data(), piece, &written) || written == 0) {
      failed = true;
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace

std::size_t CompleteUtf8Length(std::string_view bytes) {
  // The last byte that is no continuation byte lies among the last four; its leading ones
  // count the bytes of its character, where it starts one of two to four.
  for (std::size_t back = 1; back <= std::min<std::size_t>(bytes.size(), 4); ++back) {
    const int ones = std::countl_one(static_cast<uint8_t>(bytes[bytes.size() - back]));
    if (ones == 1) continue;
    const bool unfinished = ones >= 2 && ones <= 4 && static_cast<std::size_t>(ones) > back;
    return unfinished ? bytes.size() - back : bytes.size();
  }
  return bytes.size();  // continuation bytes alone: not ours to hold
}

WindowsOutput::WindowsOutput(void* handle) : handle_(handle), console_(IsConsoleHandle(handle)) {}

void WindowsOutput::Write(std::string_view bytes) {
  if (failed_) return;
  if (console_) return WriteToConsole(bytes);
  WriteInPieces(bytes, failed_, [this](const char* data, DWORD piece, DWORD* written) {
    return ::WriteFile(handle_, data, piece, written, nullptr);
  });
}

void WindowsOutput::WriteToConsole(std::string_view bytes) {
  std::string text = partial_ + std::string(bytes);
  const std::size_t complete = CompleteUtf8Length(text);
  partial_ = text.substr(complete);
  text.resize(complete);
  if (text.empty()) return;
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(needed > 0 ? needed : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        needed);
  WriteInPieces(std::wstring_view(wide), failed_,
                [this](const wchar_t* data, DWORD piece, DWORD* written) {
                  return ::WriteConsoleW(handle_, data, piece, written, nullptr);
                });
}

}  // namespace zonefix::platform
