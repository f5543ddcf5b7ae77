// Starts a console program as the Windows shell does on a double click, for a test that runs
// this launcher as explorer.exe: the program is its child on its console, and the launcher
// then lets go of the console, so that the program is the only process attached to it, as
// it is in the console Windows makes for a program started from the shell. The launcher waits
// for the program and ends with its exit status.
//
//   shell_start.exe [--stay] PROGRAM.exe [ARGUMENT...]
//
// --stay keeps the launcher on the console: two processes attached, as from a command prompt.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// `argument` quoted for a command line as the C runtime reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped; elsewhere they stand.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  const bool stay = argc > 1 && std::wcscmp(argv[1], L"--stay") == 0;
  if (stay) ++first;
  if (first >= argc) {
    std::fputws(L"usage: shell_start [--stay] PROGRAM.exe [ARGUMENT...]\n", stderr);
    return 2;
  }
  std::wstring command_line;
  for (int i = first; i < argc; ++i) {
    if (i > first) command_line += L' ';
    command_line += Quoted(argv[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!::CreateProcessW(argv[first], command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &child)) {
    std::fwprintf(stderr, L"shell_start: cannot start %ls (error %lu)\n", argv[first],
                  ::GetLastError());
    return 2;
  }
  ::CloseHandle(child.hThread);
  if (!stay) ::FreeConsole();
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 2;
  ::GetExitCodeProcess(child.hProcess, &status);
  ::CloseHandle(child.hProcess);
  return static_cast<int>(status);
}
