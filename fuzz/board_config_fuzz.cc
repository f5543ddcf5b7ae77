// Fuzzes the configuration lookup and reader on arbitrary RODEDEZU.DAT bytes. The file must
// be found, read without changing it and closed again; the system name and the user data
// file's path must follow from the two length bytes (missing bytes read as blanks).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_board.h"
#include "support/user_file_layout.h"
#include "update/run/config_lookup.h"

namespace {

using zonefix::fuzzing::Require;

constexpr std::size_t kNameLength = zonefix::testing::kSystemNameField.at;
constexpr std::size_t kDirectoryLength = zonefix::testing::kDataDirectoryField.at;

// The byte at `offset` of the first 256, a blank where the file is shorter.
uint8_t ByteAt(const std::string& file, std::size_t offset) {
  return offset < file.size() ? static_cast<uint8_t>(file[offset]) : ' ';
}

// The `length` bytes after `offset`, blanks where the file is shorter.
std::string TextAt(const std::string& file, std::size_t offset, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i)
    text.push_back(static_cast<char>(ByteAt(file, offset + 1 + i)));
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > 4096) return -1;
  const std::string config(reinterpret_cast<const char*>(data), size);
  zonefix::fuzzing::FuzzBoard board(config, {});
  auto& state = board.state();
  state.UserFilePath = zonefix::fuzzing::kUserFilePath;
  const zonefix::Text default_path = state.UserFilePath;

  bool found = false;
  const bool returned = board.Run([&](zonefix::ProgramState& s) {
    found = zonefix::LocateConfigFile(s, board.machine());
    if (found) zonefix::ReadBoardConfig(s, board.machine());
  });

  Require(returned, "reading the configuration ended the program");
  Require(found, "RODEDEZU.DAT in the current directory was not found");
  Require(state.FileHandle == 0, "the configuration file was left open");
  Require(board.Read(zonefix::fuzzing::kConfigFile) == config, "the configuration changed");

  const uint8_t name_length = ByteAt(config, kNameLength);
  const uint8_t directory_length = ByteAt(config, kDirectoryLength);
  zonefix::Text name;
  if (name_length <= 30) name = TextAt(config, kNameLength, name_length);
  zonefix::Text path = default_path;
  if (name_length >= 1 && directory_length >= 1) {
    path = (directory_length <= 60 ? TextAt(config, kDirectoryLength, directory_length) : "") +
           "ALLUSERS.DAT";
  }
  Require(state.SystemName == name, "SystemName is not the configuration's system name");
  Require(state.UserFilePath == path, "UserFilePath does not follow from the data directory");
  Require((board.screen().TrimmedRow(9).find("Updating user record data from:") !=
           std::string::npos) == (name_length >= 1),
          "the row-9 message does not follow the system name's length byte");
  return 0;
}
