/*
 * Finds the board's configuration file and takes the path of the user file from it.
 * LocateConfigFile leaves the last path it tried in ConfigFilePath and ReadBoardConfig reads that
 * path, so the second belongs after a true result of the first. Both work through fields of
 * ProgramState, which later steps overwrite.
 */
#include "update/run/config_lookup.h"

#include "dos/services.h"
#include "platform/host.h"
#include "record/board_config.h"
#include "record/user_record.h"
#include "screen/message_rows.h"
#include "update/user_file/board_file.h"
#include "update/user_file/record_fields.h"

namespace zonefix {

namespace {

constexpr std::size_t kDirectoryTextLength = 67;

// True when a directory entry matches `name`.
bool FileExists(ProgramState& state, dos::DosMachine& dos, const Text& name) {
  dos::DosCountFiles(dos, WithNul(name), state.FileCount);
  return state.FileCount >= 1;
}

}  // namespace

bool LocateConfigFile(ProgramState& state, dos::DosMachine& dos) {
  state.ConfigFilePath = kConfigFileName;
  if (FileExists(state, dos, state.ConfigFilePath)) return true;

  // Asked for the sake of CurrentDrive, which a PATH entry without a drive needs below; the
  // directory text itself is blanked again before the search.
  state.DirectoryText = Blanks(kDirectoryTextLength);
  state.CurrentDrive = 0;
  state.ServiceFunction = 1;
  dos::DosDirectory(dos, state.ServiceFunction, state.CurrentDrive, state.DirectoryText,
                    state.ServiceError);

  state.DirectoryText = Blanks(kDirectoryTextLength);
  state.FileAttribute = 0;
  dos::DosSearchPath(dos, WithNul(kConfigFileName), state.FileAttribute, state.DirectoryText,
                     state.ServiceError);

  state.DirectoryText = TrimTrailingBlanks(UpperCase(state.DirectoryText));
  if (state.DirectoryText.empty()) return false;
  // Position 1 lies past the end of an empty text, so the test for empty has to come first.
  const Text after_drive = state.DirectoryText.substr(1, 2);
  if (after_drive != ":\\" && after_drive != ":/") {
    // An entry without a drive is taken from the root of the current drive.
    const char drive = static_cast<char>((state.CurrentDrive & 0xFF) + 64);
    // With CurrentDrive 3 the letter is 3 + 64 = 67, 'C', and "WC30" becomes "C:\WC30".
    state.DirectoryText = Text{drive, ':', '\\'} + state.DirectoryText;
  }
  state.DirectoryText.back() = '\\';  // in place of the byte 0 that ended the directory
  state.ConfigFilePath = state.DirectoryText + kConfigFileName;
  return FileExists(state, dos, state.ConfigFilePath);
}

void ReadBoardConfig(ProgramState& state, dos::DosMachine& dos) {
  state.FileHandle = 0;
  ReadFileStart(state, dos, state.ConfigFilePath, 0, kConfigBytes);

  state.FieldPosition = kSystemNamePosition;
  state.FieldMaximum = kSystemNameMaximum;
  ExtractField(state);
  // Copied out here because the next ExtractField reuses the same Field members.
  state.SystemName = state.FieldText;
  // A blank system name skips the data directory too, and UserFilePath then keeps the value it
  // had.
  if (state.FieldLength >= 1) {
    ShowMessageOnRow(state, 9, "Updating user record data from: " + state.SystemName);

    state.FieldPosition = kDataDirectoryPosition;
    state.FieldMaximum = kDataDirectoryMaximum;
    ExtractField(state);
    // The two parts are joined as they are, so the directory has to bring its own closing
    // backslash.
    if (state.FieldLength >= 1) state.UserFilePath = state.FieldText + Text(kUserFileName);
  }
  CloseBoardFile(state, dos);
}

}  // namespace zonefix
