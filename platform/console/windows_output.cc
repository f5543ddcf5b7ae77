#include "platform/console/windows_output.h"

#include <algorithm>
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

// The length of the UTF-8 character that `lead` starts (1 for a byte that starts none).
std::size_t SequenceLength(uint8_t lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC0 && lead <= 0xDF) return 2;
  return 1;
}

}  // namespace

std::size_t CompleteUtf8Length(std::string_view bytes) {
  // Looks back over at most three continuation bytes for the last lead byte.
  std::size_t back = 0;
  while (back < 3 && back < bytes.size() &&
         (static_cast<uint8_t>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back == bytes.size()) return bytes.size();  // continuation bytes alone: not ours to hold
  const auto lead = static_cast<uint8_t>(bytes[bytes.size() - 1 - back]);
  const std::size_t length = SequenceLength(lead);
  if (length > back + 1) return bytes.size() - 1 - back;  // the last character is unfinished
  return bytes.size();
}

WindowsOutput::WindowsOutput(void* handle) : handle_(handle), console_(IsConsoleHandle(handle)) {}

void WindowsOutput::Write(std::string_view bytes) {
  if (failed_) return;
  if (console_) {
    WriteToConsole(bytes);
  } else {
    WriteBytes(bytes);
  }
}

void WindowsOutput::WriteBytes(std::string_view bytes) {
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
