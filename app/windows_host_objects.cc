// The host objects of a Windows process.
#include "app/host_objects.h"
#include "platform/console/windows_console_mode.h"
#include "platform/console/windows_output.h"
#include "platform/files/windows_api.h"
#include "platform/files/windows_environment.h"
#include "platform/files/windows_error_map.h"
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
// "/?", the Windows way to ask a program for its help, is read as --help.
std::vector<std::string> HostArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) {
    arguments.assign(argv + 1, argv + argc);
  } else {
    for (int i = 1; i < count; ++i) arguments.push_back(platform::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
  }
  for (std::string& argument : arguments) {
    if (argument == "/?") argument = "--help";
  }
  return arguments;
}

bool StandardIsTerminal(StandardStream stream) {
  return platform::IsConsoleHandle(
      ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

// A console takes what it is given at once; a pipe without a reader fails the write at once.
// Only a pipe whose reader has stopped reading can hold the write up: Windows has no
// timed write on an anonymous pipe, so `seconds` is not kept there.
std::string WriteStandard(StandardStream stream, std::string_view bytes, double) {
  platform::WindowsOutput output(
      ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
  output.Write(bytes);
  if (!output.Failed()) return {};
  const DWORD code = ::GetLastError();
  return platform::HostResult{0, platform::MapWindowsError(code).error, 0, static_cast<int>(code)}
      .ErrorText();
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
