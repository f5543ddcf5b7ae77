// The rule that undoes the update one record at a time: a record's phones are put back from
// a backup only where the record still holds exactly what the update made of the backup's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "state/program_state.h"

namespace zonefix {

// Where the fields the update reads and writes lie in a user record; positions are 1-based
// and name a field's length byte, its text area following it.
struct RecordLayout {
  std::size_t name_position = 5;    // the user's name
  std::size_t name_width = 25;      // the name's text area
  std::size_t voice_position = 77;  // the voice phone
  std::size_t data_position = 93;   // the data phone
  std::size_t phone_width = 14;     // a phone's text area, also the longest phone read
};

// The layout the record loop uses.
inline constexpr RecordLayout kUserRecordLayout{};

enum class UndoVerdict {
  kPutBack,        // the record holds what the update made of it: its phones go back
  kNotMoved,       // the update did not change this record
  kNameChanged,    // the name differs from the backup's
  kPhoneEdited,    // a phone differs from what the update wrote
  kAlreadyUndone,  // the phones are as in the backup already
  kBeyondBackup,   // the backup has no such record
};

// The verdict on one record and, for kPutBack, the whole record to write.
struct UndoDecision {
  UndoVerdict verdict = UndoVerdict::kNotMoved;
  std::vector<uint8_t> bytes;  // the current record with the backup's phone text areas
};

// The verdict as a person reads it, e.g. "name changed since the update".
const char* UndoReason(UndoVerdict verdict);

class UndoRule {
 public:
  // Judges records laid out as `layout`, moved by the update from `old_code` to `new_code`
  // where `moved_exchange` (as ProgramState's MovedExchange) holds TRUE.
  UndoRule(const RecordLayout& layout, const Text& old_code, const Text& new_code,
           const std::array<int16_t, 1000>& moved_exchange);
  ~UndoRule();
  UndoRule(const UndoRule&) = delete;
  UndoRule& operator=(const UndoRule&) = delete;

  // Decides on one record from the record as the backup has it (empty or shorter when the
  // backup ends before it) and the record as the file has it now. The answer depends on the
  // two records alone.
  UndoDecision Decide(std::span<const uint8_t> backup, std::span<const uint8_t> current) const;

 private:
  // The record as the update writes `record` back; empty when the update leaves it alone.
  std::vector<uint8_t> AsUpdated(std::span<const uint8_t> record) const;

  RecordLayout layout_;
  // The update's own routines run on this state, which holds the move rule; a working copy.
  std::unique_ptr<ProgramState> scratch_;
};

}  // namespace zonefix
