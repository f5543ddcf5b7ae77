// The Windows console twins in a real console: virtual-terminal output, raw keys through
// ReadConsoleInputW as PC keystrokes, and Ctrl+C as a stop with status 130. It prints one
// line per key until q, or until a stop request.
#include <cstdio>
#include <string>

#include "platform/console/windows_console_mode.h"
#include "platform/console/windows_keyboard.h"
#include "platform/console/windows_output.h"
#include "platform/console/windows_stop_signal.h"
#include "platform/files/windows_api.h"

using namespace zonefix::platform;

int main() {
  WindowsStopSignal stop;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  int status = 0;
  {
    WindowsConsoleMode mode(input, output);
    SetWindowsRescueOutput(output);
    WindowsOutput screen(output);
    int columns = 0;
    int rows = 0;
    ConsoleWindowSize(output, columns, rows);
    screen.Write("mode input " + std::to_string(mode.input_active()) + " output " +
                 std::to_string(mode.output_active()) + " size " + std::to_string(columns) + "x" +
                 std::to_string(rows) + "\r\n");
    screen.Write("\x1b[1;33;44m\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 ready\x1b[0m\r\n");
    WindowsConsoleKeyboard keyboard(input, &stop, stop.event());
    try {
      while (const std::optional<KeyStroke> key = keyboard.ReadKey()) {
        screen.Write("key " + std::to_string(key->character) + "/" + std::to_string(key->scan) +
                     "\r\n");
        if (key->character == 'q') break;
      }
    } catch (const StopSignalled& stopped) {
      screen.Write("stopped " + std::to_string(stopped.signal) + "\r\n");
      status = 128 + stopped.signal;
    }
    SetWindowsRescueOutput(nullptr);
  }
  return status;
}
