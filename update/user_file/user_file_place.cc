#include "update/user_file/user_file_place.h"

#include <algorithm>
#include <array>

#include "dos/drive_map.h"
#include "dos/name_resolver.h"
#include "record/user_record.h"
#include "screen/message_rows.h"
#include "state/program_line.h"
#include "update/user_file/file_safety.h"

namespace zonefix {

namespace {

constexpr int kPlaceRow = 17;          // the user file's host path and records
constexpr int kWarningRow = 19;        // the warning for a file outside the board's directory
constexpr std::size_t kRowWidth = 77;  // columns 2 to 78

// The records after the header of the file DOS name `name`, from its record length and size;
// nothing when it cannot be opened or read, is a device (whose reads may wait) or gives no
// record length. Only reads.
std::optional<int64_t> CountRecords(dos::DosMachine& dos, const Text& name) {
  const dos::DosReply opened = dos.OpenFile(name, 0);
  if (opened.failed()) return std::nullopt;
  const auto handle = static_cast<uint16_t>(opened.value);
  const dos::DosReply device = dos.DeviceInformation(handle);
  if (device.failed() || (device.value & dos::kDeviceInformationDevice) != 0) {
    dos.CloseFile(handle);
    return std::nullopt;
  }
  std::array<uint8_t, kHeaderBytes> header{};
  const dos::DosReply size = dos.MoveFilePointer(handle, 2, 0);
  // A file too large to tell its size is refused once it is opened for the walk.
  const dos::DosReply read =
      size.failed() ? size : dos.ReadFileAt(handle, 0, header.data(), kHeaderBytes);
  dos.CloseFile(handle);
  if (read.failed() || read.value < kHeaderBytes) return std::nullopt;
  const int record_length =
      header[kRecordLengthPosition - 1] | (header[kRecordLengthPosition] << 8);
  if (record_length == 0) return std::nullopt;
  const int64_t pieces = size.value / record_length;
  return pieces > 0 ? pieces - 1 : 0;
}

// Whether host path `path` lies below host directory `directory` (or is it).
bool Below(const std::string& path, const std::string& directory) {
  const std::vector<std::string> inner = dos::HostComponents(path);
  const std::vector<std::string> outer = dos::HostComponents(directory);
  // Windows names compare without case; POSIX names as they are.
  const bool windows = !outer.empty() && outer.front().size() >= 2 && outer.front()[1] == ':';
  return inner.size() >= outer.size() &&
         std::equal(outer.begin(), outer.end(), inner.begin(),
                    [windows](const std::string& a, const std::string& b) {
                      return windows ? dos::SameNameIgnoringCase(a, b) : a == b;
                    });
}

// `path` for the screen: bytes beyond ASCII as "?", and cut at the front to `width` columns.
Text ScreenPath(const std::string& path, std::size_t width) {
  Text shown = path;
  std::replace_if(
      shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; },
      '?');
  if (shown.size() > width) shown = "..." + shown.substr(shown.size() - (width - 3));
  return shown;
}

// The records as the operator reads them: "1 record", "40 records".
std::string RecordsText(int64_t records) {
  return std::to_string(records) + (records == 1 ? " record" : " records");
}

// The host path at which DOS name `name` was looked for: its longest part that resolves (a
// missing directory ends it) with the rest below it as written; nothing on an unmapped drive.
std::optional<std::string> LookedAtPath(dos::DosMachine& dos, const Text& name) {
  std::size_t end = name.size();
  while (true) {
    const Text part = name.substr(0, end);
    // "C:" alone is the drive's current directory; its root is "C:\".
    const bool bare_drive = part.size() == 2 && part[1] == ':';
    const std::optional<std::string> found = dos.HostPath(bare_drive ? part + "\\" : part);
    if (found) {
      std::string below = name.substr(end);
      std::replace(below.begin(), below.end(), '\\', '/');
      const std::vector<std::string> rest = dos::HostComponents(below);
      return rest.empty() ? *found : dos::HostPathBelow(*found, rest);
    }
    const std::size_t separator = part.find_last_of("\\/");
    if (separator == Text::npos || end == 0) return std::nullopt;
    end = separator == 2 && part[1] == ':' ? 2 : separator;
    if (end == 0) return std::nullopt;
  }
}

}  // namespace

UserFilePlace FindUserFilePlace(ProgramState& state, dos::DosMachine& dos) {
  UserFilePlace place;
  place.host_path = dos.HostPath(state.UserFilePath).value_or("");
  place.records = CountRecords(dos, state.UserFilePath);
  const std::string config = dos.HostPath(state.ConfigFilePath).value_or("");
  std::vector<std::string> components = dos::HostComponents(config);
  if (!components.empty()) components.pop_back();
  const bool windows =
      !components.empty() && components.front().size() == 2 && components.front()[1] == ':';
  place.board_directory = config.empty() ? "" : dos::HostPathBelow(windows ? "" : "/", components);
  place.outside = !place.host_path.empty() && !place.board_directory.empty() &&
                  !Below(place.host_path, place.board_directory);
  if (place.host_path.empty()) return place;
  std::string line = UserFileName(state) + " is " + place.host_path;
  if (place.records) line += " (" + RecordsText(*place.records) + ")";
  if (place.outside) {
    line += "; it lies outside " + place.board_directory +
            ", where RODEDEZU.DAT was found: another board's file? Enter answers N";
  }
  SayOnErrorStream(state, line);
  return place;
}

void ShowUserFilePlace(ProgramState& state, const UserFilePlace& place) {
  if (place.host_path.empty()) return;
  const std::string lead = "User file: ";
  const std::string tail = place.records ? ", " + RecordsText(*place.records) : "";
  ShowMessageOnRow(
      state, kPlaceRow,
      lead + ScreenPath(place.host_path, kRowWidth - lead.size() - tail.size()) + tail);
  if (place.outside) {
    ShowMessageOnRow(
        state, kWarningRow,
        "WARNING: " + UserFileName(state) + " is outside the board -- Enter answers N");
  }
}

void NoteUserFileLookedAt(ProgramState& state, dos::DosMachine& dos) {
  const std::optional<std::string> host_path = LookedAtPath(dos, state.UserFilePath);
  if (host_path) {
    state.LookedAt = " at " + *host_path;
    return;
  }
  // A name with a drive letter whose drive has no host directory.
  const Text& path = state.UserFilePath;
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = UpperCase(path.substr(0, 1))[0];
    const int index = letter - 'A';
    if (index >= 0 && index < dos::kDriveCount && !dos.drives().drive[index].mapped()) {
      state.LookedAt = ": drive " + std::string(1, letter) + " is not mapped (" +
                       dos::DriveVariable(index) + " is unset)";
    }
  }
}

void NoteConfigLookedAt(ProgramState& state, dos::DosMachine& dos) {
  const std::optional<std::string> working = dos.HostPath(".");
  if (working) state.LookedAt = " in " + *working + " or along PATH";
}

}  // namespace zonefix
