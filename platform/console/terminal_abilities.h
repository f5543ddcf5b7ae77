// What a terminal can do of what the terminal renderer writes, decided once when the console
// opens: on POSIX from the terminal's terminfo entry (posix_terminfo.h), elsewhere all of it.
#pragma once

#include <array>
#include <string>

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
  // The SGR parameters that set each colour, in the form the terminal takes ("31", "91",
  // "38;5;1"): foregrounds by ANSI number 0-15, backgrounds 0-7.
  std::array<std::string, 16> foreground = {"30", "31", "32", "33", "34", "35", "36", "37",
                                            "90", "91", "92", "93", "94", "95", "96", "97"};
  std::array<std::string, 8> background = {"40", "41", "42", "43", "44", "45", "46", "47"};

  bool operator==(const TerminalAbilities&) const = default;
};

}  // namespace zonefix::platform
