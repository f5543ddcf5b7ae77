// Reads the resources of a program as Windows does and prints them, one "NAME=VALUE" a line:
// the version resource's product name, product and file version and description, then the
// manifest's text after a line "manifest:".
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files/windows_api.h"
#include "platform/files/windows_text.h"

using namespace zonefix::platform;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: resource_probe PROGRAM.exe\n");
    return 2;
  }
  const std::wstring path = WideFromUtf8(argv[1]).value_or(L"");
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<char> version(size);
  if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, version.data())) {
    std::printf("no version resource\n");
    return 1;
  }
  for (const wchar_t* name :
       {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription"}) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    const bool found = ::VerQueryValueW(version.data(), key.c_str(), &value, &length) && length > 0;
    std::printf("%s=%s\n", Utf8FromWide(name).c_str(),
                found ? Utf8FromWide(static_cast<const wchar_t*>(value)).c_str() : "(none)");
  }
  HMODULE program = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC found =
      program ? ::FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
  HGLOBAL loaded = found ? ::LoadResource(program, found) : nullptr;
  if (loaded == nullptr) {
    std::printf("no manifest\n");
    return 1;
  }
  std::printf("manifest:\n%.*s\n", static_cast<int>(::SizeofResource(program, found)),
              static_cast<const char*>(::LockResource(loaded)));
  return 0;
}
