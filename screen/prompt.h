// Key prompt, timed pause and tones.
#pragma once

#include <cstdint>

#include "state/program_state.h"

namespace zonefix {

// Waits for one keystroke; `character` gets its one-character text and `scan` its scan code.
// Returns false when the keyboard input has ended.
bool ReadKey(ProgramState& state, Text& character, uint8_t& scan);

// Waits for a key from AllowedKeys (any key when empty) and echoes it; result in KeyAnswer.
// At the end of the input KeyboardEnded becomes TRUE and KeyAnswer is left empty.
void PromptKey(ProgramState& state);

// Waits PauseSeconds x 10 changes of the tenth-second clock reading, or until a keystroke.
void Pause(ProgramState& state);

// Sounds BeepFrequency hertz for 2 clock ticks.
void Beep(ProgramState& state);

}  // namespace zonefix
