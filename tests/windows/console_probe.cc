// The Windows console twins in a real console: the screen buffer sized to the screen and put
// back, cells drawn through the console API, raw keys through ReadConsoleInputW as PC
// keystrokes, and Ctrl+C as a stop with status 130. It draws a box and "ready" on row 1 and
// one row per key until q, or until a stop request; then it writes the buffer's size before,
// during and after as its last line.
#include <string>

#include "platform/console/cell_screen.h"
#include "platform/console/windows_console_mode.h"
#include "platform/console/windows_console_renderer.h"
#include "platform/console/windows_keyboard.h"
#include "platform/console/windows_output.h"
#include "platform/console/windows_screen_buffer.h"
#include "platform/console/windows_stop_signal.h"
#include "platform/files/windows_api.h"

using namespace zonefix::platform;

namespace {

// The buffer and window size of console output `output`, as "COLUMNSxROWS/COLUMNSxROWS".
std::string Sizes(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(output, &info)) return "none";
  return std::to_string(info.dwSize.X) + "x" + std::to_string(info.dwSize.Y) + "/" +
         std::to_string(info.srWindow.Right - info.srWindow.Left + 1) + "x" +
         std::to_string(info.srWindow.Bottom - info.srWindow.Top + 1);
}

}  // namespace

int main() {
  WindowsStopSignal stop;
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  int status = 0;
  const std::string before = Sizes(output);
  std::string during;
  {
    WindowsConsoleMode mode(input, output);
    during = Sizes(output);
    WindowsScreenBuffer buffer(output);
    WindowsConsoleRenderer renderer(buffer, true);
    CellScreen screen(renderer);
    screen.SetColourPair(14, 1);
    screen.WriteText("\xc9\xcd\xbb ready input " + std::to_string(mode.input_active()));
    screen.Present(PresentReason::kBeforeKey);
    WindowsConsoleKeyboard keyboard(input, &stop, stop.event());
    int row = 2;
    try {
      while (const std::optional<KeyStroke> key = keyboard.ReadKey()) {
        screen.MoveCursor(row++, 1);
        screen.WriteText("key " + std::to_string(key->character) + "/" + std::to_string(key->scan));
        screen.Present(PresentReason::kBeforeKey);
        if (key->character == 'q') break;
      }
    } catch (const StopSignalled& stopped) {
      screen.MoveCursor(row, 1);
      screen.WriteText("stopped " + std::to_string(stopped.signal));
      status = 128 + stopped.signal;
    }
    screen.MoveCursor(row + 1, 1);
    screen.Present(PresentReason::kEnd);
    renderer.Finish();
  }
  WindowsOutput lines(output);
  lines.Write("buffer " + before + " " + during + " " + Sizes(output) + "\n");
  return status;
}
