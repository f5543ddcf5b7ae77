// A probe of the cross-build chain: built with MinGW-w64, run under Wine. It prints its
// arguments as UTF-8, whether each standard handle is a console, and a line of its input,
// then exits with the status its first argument gives.
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), needed, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

bool IsConsole(DWORD which) {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(which), &mode) != 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  for (int i = 1; i < count; ++i)
    std::cout << "argument " << i << ": " << Utf8(arguments[i]) << "\n";
  std::cout << "console: input " << IsConsole(STD_INPUT_HANDLE) << " output "
            << IsConsole(STD_OUTPUT_HANDLE) << "\n";
  std::string line;
  if (std::getline(std::cin, line)) std::cout << "input: " << line << "\n";
  std::cerr << "to standard error\n";
  const int status = count > 1 ? std::atoi(Utf8(arguments[1]).c_str()) : 0;
  ::LocalFree(arguments);
  return status;
}
