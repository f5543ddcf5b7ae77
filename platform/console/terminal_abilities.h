// What a terminal can do of what the terminal renderer writes, decided once when the console
// opens: on POSIX from the terminal's terminfo entry (posix_terminfo.h), elsewhere all of it.
#pragma once

namespace zonefix::platform {

// Each ability names the ECMA-48 sequences the renderer writes for it; a terminal that lacks
// one is written to without them, by absolute moves, blanks, and a reset of the rendition.
struct TerminalAbilities {
  bool column_move = true;        // ESC [ n G (hpa)
  bool relative_moves = true;     // ESC [ n A, B, C, D (cuu, cud, cuf, cub)
  bool erase_characters = true;   // ESC [ n X (ech)
  bool erase_line = true;         // ESC [ K (el)
  bool erase_screen = true;       // ESC [ 2 J, the whole screen in place; else ESC [ H ESC [ J
  bool cursor_visibility = true;  // ESC [ ? 25 l and ESC [ ? 25 h (civis, cnorm)
  bool bold = true;               // SGR 1
  bool blink = true;              // SGR 5
  bool reverse = true;            // SGR 7
  bool single_resets = true;      // SGR 22, 25, 27: one attribute off; else a reset
  bool colours = true;            // SGR 30-37 and 40-47 (setaf, setab)
  bool default_colours = true;    // SGR 39 and 49 (op); else a reset
  bool bright_colours = true;     // SGR 90-97; else bright is bold

  bool operator==(const TerminalAbilities&) const = default;
};

}  // namespace zonefix::platform
