// Fuzzes the record loop on arbitrary ALLUSERS.DAT bytes, with an optional host fault.
// Input: one byte choosing the fault, then the file. The loop must end (returning, refusing
// the file, or reporting the injected fault), keep the file's length, and change nothing
// but the two 14-byte phone text areas of handled records, each into its padded text with
// the area code possibly moved; a normal run changes exactly RecordsFixed records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/run_end.h"
#include "fuzz_board.h"
#include "support/user_file_layout.h"
#include "update/record_loop/update_loop.h"

namespace {

using zonefix::fuzzing::FuzzBoard;
using zonefix::fuzzing::Require;
using zonefix::testing::HostCall;
using zonefix::testing::kDataField;
using zonefix::testing::kLeadingAt;
using zonefix::testing::kNameField;
using zonefix::testing::kRecordLengthAt;
using zonefix::testing::kShortestRecord;
using zonefix::testing::kVoiceField;
using zonefix::testing::TextField;

constexpr std::size_t kPhones[] = {kVoiceField.at, kDataField.at};  // phones' length bytes
constexpr std::size_t kPhoneArea = kVoiceField.area;

// Injects the fault that `plan` chooses; false when it chooses none.
bool InjectFault(FuzzBoard& board, uint8_t plan) {
  const int nth = (plan >> 3) + 1;
  switch (plan & 7) {
    case 4:
      board.fs().FailCall(HostCall::kRead, zonefix::platform::HostError::kDeviceFault, nth);
      return true;
    case 5:
      board.fs().FailCall(HostCall::kWrite, zonefix::platform::HostError::kDeviceFault, nth);
      return true;
    case 6:
      board.fs().FailCall(HostCall::kSize, zonefix::platform::HostError::kDeviceFault, nth);
      return true;
    case 7:
      board.fs().FailCall(HostCall::kWrite, zonefix::platform::HostError::kNoSpace, nth, nth * 5);
      return true;
    default:
      return false;
  }
}

// The phone's text area as a rewrite puts it back, with the area code kept or moved.
std::string Padded(std::string_view record, std::size_t length_at, bool moved) {
  const std::size_t length = static_cast<uint8_t>(record[length_at]);
  std::string text(record.substr(length_at + 1, length));
  text.resize(kPhoneArea, ' ');
  if (moved && text.starts_with("714")) text.replace(0, 3, "909");
  return text;
}

// Whether a phone's text area went from `before` to one of the forms a rewrite may give.
bool PhoneRewrittenSoundly(std::string_view before, std::string_view after, std::size_t at) {
  const std::string_view old = before.substr(at + 1, kPhoneArea);
  const std::string_view now = after.substr(at + 1, kPhoneArea);
  if (now == old) return true;
  if (static_cast<uint8_t>(before[at]) > kPhoneArea) return false;
  return now == Padded(before, at, false) || now == Padded(before, at, true);
}

// The record length the header gives, reading missing bytes as blanks.
std::size_t HeaderLength(std::string_view file) {
  const auto byte = [&](std::size_t i) -> std::size_t {
    return i < file.size() ? static_cast<uint8_t>(file[i]) : ' ';
  };
  return byte(kRecordLengthAt) | byte(kRecordLengthAt + 1) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 16) return -1;
  const std::string before(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzBoard board({}, before);
  const bool faulted = InjectFault(board, data[0]);
  auto& state = board.state();
  state.UserFilePath = zonefix::fuzzing::kUserFilePath;

  const bool returned = board.Run([&board](zonefix::ProgramState& state) {
    zonefix::UpdateAllRecords(state, board.machine(), zonefix::BuiltInPlan());
  });
  const std::string after = board.Read(zonefix::fuzzing::kUserFile);

  Require(after.size() == before.size(), "the file's length changed");
  if (!returned) {
    Require(state.ExitStatus == zonefix::kExitNothingDone ||
                (faulted && state.ExitStatus == zonefix::kExitServiceError),
            "the loop ended the program without a refusal or an injected fault");
  }
  if (!returned && state.ExitStatus == zonefix::kExitNothingDone) {
    Require(after == before, "a refused file was changed");
  }

  const std::size_t length = HeaderLength(before);
  long handled = 0;
  long changed = 0;
  for (std::size_t at = 0; at < before.size(); ++at) {
    const std::size_t number = length == 0 ? 0 : at / length;
    const std::size_t offset = length == 0 ? at : at % length;
    const bool whole = length != 0 && (number + 1) * length <= before.size();
    const auto inside = [&](TextField f) { return offset > f.at && offset <= f.at + f.area; };
    const bool in_phone = inside(kVoiceField) || inside(kDataField);
    if (before[at] != after[at]) {
      Require(number >= 1 && whole && in_phone, "a byte outside the phone areas changed");
    }
  }
  if (length >= kShortestRecord) {
    for (std::size_t number = 1; (number + 1) * length <= before.size(); ++number) {
      const std::string_view old(before.data() + number * length, length);
      const std::string_view now(after.data() + number * length, length);
      const bool live =
          old.substr(kLeadingAt, 4) == std::string_view("\0\0\0\0", 4) && old[kNameField.at] != 0;
      handled += live;
      if (old == now) continue;
      ++changed;
      Require(live, "a passed-over or nameless record was changed");
      for (std::size_t phone : kPhones) {
        Require(PhoneRewrittenSoundly(old, now, phone), "a phone area was rewritten wrongly");
      }
    }
  }
  if (returned && !faulted) {
    Require(state.FileHandle == 0, "the user data file was left open");
    Require(state.RecordsFixed == changed, "RecordsFixed differs from the records changed");
    Require(state.RecordsRead == handled, "RecordsRead differs from the records handled");
  }
  return 0;
}
