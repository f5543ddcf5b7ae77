/*
 * Packs the two area codes into 32-bit words, so that a phone's first three characters are
 * compared or replaced in one step.
 */
#include "record/phone_move.h"

namespace zonefix {

PhoneMove::PhoneMove(std::string_view old_code, std::string_view new_code,
                     const std::array<int16_t, kExchangeSlots>& moved)
    : moved_(moved) {
  std::array<uint8_t, 4> code{};
  std::array<uint8_t, 4> mask{};
  for (std::size_t i = 0; i < 3 && i < new_code.size(); ++i) {
    code[i] = static_cast<uint8_t>(new_code[i]);
    mask[i] = 0xFF;
  }
  new_code_ = std::bit_cast<uint32_t>(code);
  new_mask_ = std::bit_cast<uint32_t>(mask);
  // applies_ stays false here, so no phone ever moves.
  if (old_code.size() != 3) return;
  applies_ = true;
  std::memcpy(&old_code_, old_code.data(), 3);
}

}  // namespace zonefix
