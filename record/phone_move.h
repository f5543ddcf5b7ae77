// The move of a phone to the new area code: a phone moves when its first three characters
// are the old area code and its characters 5 to 7 the three digits of a moved exchange; the
// new code then takes the place of the old one.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "record/user_record.h"
#include "state/flags.h"

namespace zonefix {

inline constexpr int kExchangeSlots = 1000;  // every three-digit exchange, 000 to 999

// What the move makes of one phone.
struct PhoneVerdict {
  bool moves = false;     // the phone moves to the new area code
  bool read = false;      // it starts with the old area code, so `exchange` was read
  int16_t exchange = -1;  // characters 5 to 7 as a number; -1 when not three digits
};

class PhoneMove {
 public:
  // Moves phones from `old_code` (only a code of three characters can start a phone) to as
  // much of the first three characters of `new_code` as it has, where `moved` holds TRUE.
  PhoneMove(std::string_view old_code, std::string_view new_code,
            const std::array<int16_t, kExchangeSlots>& moved);

  // The verdict on the phone `phone` as shown (its text, then blanks; 7 bytes readable).
  PhoneVerdict JudgeShown(const char* phone) const {
    if (!applies_ || !StartsWithOldCode(phone)) return {};
    return ExchangeVerdict(phone);
  }

  // The verdict on the phone whose length byte is at `length_byte` in a whole record, as it
  // is shown (its text, then blanks). Inline: the record loop judges two phones a record.
  PhoneVerdict JudgeStored(const uint8_t* length_byte) const {
    if (!applies_) return {};
    const unsigned length = *length_byte;
    const char* text = reinterpret_cast<const char*>(length_byte + 1);
    // Characters 5 to 7 of the shown phone are digits only when the text reaches them; a
    // shorter one that starts with the old code has an exchange of blanks.
    if (length - 7u > kPhoneWidth - 7u) {
      if (length - 3u < 4u && StartsWithOldCode(text)) return {false, true, -1};
      return {};
    }
    if (!StartsWithOldCode(text)) return {};
    return ExchangeVerdict(text);
  }

  // Whether `exchange` (0 to 999) moves.
  bool ExchangeMoves(int exchange) const { return moved_[exchange] == TRUE; }

  // Whether the first three of the four readable bytes at `text` are the old code.
  bool OldCodeAt(const char* text) const { return applies_ && StartsWithOldCode(text); }

  // Whether PutNew puts three characters: the new code has them all.
  bool PutsWholeCode() const { return new_mask_ == kFirstThree; }

  // Puts the new code, or as much of its first three characters as it has, over the first
  // of the four bytes at `phone`.
  void PutNew(char* phone) const {
    uint32_t head = 0;
    std::memcpy(&head, phone, sizeof head);
    head = (head & ~new_mask_) | new_code_;
    std::memcpy(phone, &head, sizeof head);
  }

 private:
  // The first three bytes of a 32-bit word in memory, whatever the byte order.
  static constexpr uint32_t kFirstThree =
      std::bit_cast<uint32_t>(std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0});

  // The first three of the four bytes at `phone` are the old code's.
  bool StartsWithOldCode(const char* phone) const {
    uint32_t head = 0;
    std::memcpy(&head, phone, sizeof head);
    return (head & kFirstThree) == old_code_;
  }

  // The exchange of the phone at `phone` and whether it moved.
  PhoneVerdict ExchangeVerdict(const char* phone) const {
    // A byte below '0' wraps round to a large value.
    const unsigned hundreds = static_cast<unsigned char>(phone[4]) - '0';
    const unsigned tens = static_cast<unsigned char>(phone[5]) - '0';
    const unsigned ones = static_cast<unsigned char>(phone[6]) - '0';
    if (std::max({hundreds, tens, ones}) > 9) return {false, true, -1};
    const auto exchange = static_cast<int16_t>(hundreds * 100 + tens * 10 + ones);
    return {moved_[exchange] == TRUE, true, exchange};
  }

  bool applies_ = false;   // the old code is three characters long
  uint32_t old_code_ = 0;  // the old code's three bytes and a 0 byte, as a word in memory order
  uint32_t new_code_ = 0;  // the bytes of the new code that PutNew puts, in place
  uint32_t new_mask_ = 0;  // the bytes of a phone that PutNew replaces
  std::array<int16_t, kExchangeSlots> moved_{};  // TRUE at each moved exchange
};

}  // namespace zonefix
