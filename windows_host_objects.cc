// The host objects of a Windows process.
#include "host_objects.h"
#include "platform/files/windows_api.h"
#include "platform/files/windows_environment.h"
#include "platform/files/windows_file_guard.h"
#include "platform/files/windows_file_system.h"
#include "platform/files/windows_text.h"

// After windows.h, which it needs.
#include <shellapi.h>

namespace zonefix {

// Windows keeps its standard handles apart from the files a program opens, and a write to
// a vanished reader fails without a signal: nothing to prepare.
void PrepareHostProcess() {}

// The C runtime's argv is in the ANSI code page; the wide command line has every name whole.
std::vector<std::string> HostArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(platform::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

HostObjects MakeHostObjects() {
  HostObjects objects;
  auto files = std::make_unique<platform::WindowsFileSystem>();
  objects.guard = std::make_unique<platform::WindowsFileGuard>(*files);
  objects.files = std::move(files);
  objects.environment = std::make_unique<platform::WindowsEnvironment>();
  return objects;
}

}  // namespace zonefix
