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

// After windows.h, which they need.
#include <shellapi.h>
#include <tlhelp32.h>

#include <cwchar>

namespace zonefix {

// Windows keeps its standard handles apart from the files a program opens, and a write to
// a vanished reader fails without a signal: nothing to prepare.
void PrepareHostProcess() {}

// The C runtime's argv is in the ANSI code page; the wide command line has every name whole.
// "/?", the Windows way to ask a program for its help, is read as --help, and so are the
// "-?" and "/h" of the same habit.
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
    if (argument == "/?" || argument == "-?" || argument == "/h") argument = "--help";
  }
  return arguments;
}

bool StandardIsTerminal(StandardStream stream) {
  return platform::IsConsoleHandle(
      ::GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

// A console takes what it is given at once; a pipe without a reader fails the write at once.
// Only a pipe whose reader has stopped reading can hold the write up: Windows has no
// timed write on an anonymous pipe, so neither `seconds` nor the deadline is kept there.
std::string WriteStandard(StandardStream stream, std::string_view bytes, double, double) {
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
  objects.guard = platform::MakeWindowsFileGuard(*files);
  objects.files = std::move(files);
  objects.environment = std::make_unique<platform::WindowsEnvironment>();
  return objects;
}

namespace {

// The executable name of this process's parent; empty when it cannot be found.
std::wstring ParentProcessName() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return {};
  const DWORD self = ::GetCurrentProcessId();
  DWORD parent = 0;
  std::wstring name;
  for (int pass = 0; pass < 2; ++pass) {
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
         more = ::Process32NextW(snapshot, &entry)) {
      if (pass == 0 && entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
      if (pass == 1 && parent != 0 && entry.th32ProcessID == parent) name = entry.szExeFile;
    }
  }
  ::CloseHandle(snapshot);
  return name;
}

// True when the console closes with this process: no other process is attached to it, and
// Explorer started this one (a double click, or a shortcut).
bool ConsoleClosesAtExit() {
  DWORD attached[2];
  if (::GetConsoleProcessList(attached, 2) != 1) return false;
  return ::_wcsicmp(ParentProcessName().c_str(), L"explorer.exe") == 0;
}

}  // namespace

void HoldClosingConsole() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (!platform::IsConsoleHandle(input) || !ConsoleClosesAtExit()) return;
  WriteStandard(StandardStream::kOutput, "\r\nPress any key to close this window.", 0);
  // Keys typed during the run do not count: only one pressed now closes the window.
  ::FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (!::ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace zonefix
