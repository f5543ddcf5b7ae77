// The rule that undoes the update one record at a time: a record's phones are put back from
// a backup only where the record still holds exactly what the update made of the backup's.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "record/phone_form.h"
#include "record/phone_move.h"

namespace zonefix {

enum class UndoVerdict {
  kPutBack,        // the record holds what the update made of it: its phones go back
  kNotMoved,       // the update did not change this record
  kNameChanged,    // the name differs from the backup's
  kPhoneEdited,    // a phone differs from what the update wrote
  kAlreadyUndone,  // the phones are as in the backup already
  kBeyondBackup,   // the backup has no such record
  kTornWrite,      // the update's write reached the disk in part: it goes back as kPutBack
};

// The verdict on one record and, for kPutBack and kTornWrite, the whole record to write.
struct UndoDecision {
  UndoVerdict verdict = UndoVerdict::kNotMoved;
  std::vector<uint8_t> bytes;  // the current record with the backup's phone text areas
};

// Whether `verdict` puts the record's phones back.
inline bool PutsBack(UndoVerdict verdict) {
  return verdict == UndoVerdict::kPutBack || verdict == UndoVerdict::kTornWrite;
}

// The verdict as a person reads it, e.g. "name changed since the update".
const char* UndoReason(UndoVerdict verdict);

// Whether phone text `phone` in the form NNN-NNN-NNNN begins with a byte-mix of `old_code`
// and `new_code` (each of its first three characters the one code's or the other's, but
// neither code whole) before an exchange that `move` moves: what a write of the update cut
// off at a page boundary inside the area code leaves.
bool MaybeTornPhone(const PhoneMove& move, std::string_view old_code, std::string_view new_code,
                    std::string_view phone);

class UndoRule {
 public:
  // Judges user records that the update changed by `move` under `rule`.
  explicit UndoRule(const PhoneMove& move, MoveRule rule = MoveRule::kPositional)
      : move_(move, rule) {}

  // Decides on one record from the record as the backup has it (empty or shorter when the
  // backup ends before it) and the record as the file has it now. The answer depends on the
  // two records alone. A record torn by a crash in the update's write (every byte outside the
  // phone text areas the backup's, every byte inside them the backup's or the update's) is
  // put back as kTornWrite.
  UndoDecision Decide(std::span<const uint8_t> backup, std::span<const uint8_t> current) const;

  // The record as the update writes `record` back; empty when the update leaves it alone.
  std::vector<uint8_t> AsUpdated(std::span<const uint8_t> record) const;

 private:
  FormMove move_;  // the update's move of a phone, under the rule it was made under
};

}  // namespace zonefix
