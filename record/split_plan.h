// A split plan: the area code being split, the code that replaces it, the exchanges that
// move and the rule their phones are judged by, read from and written as a small text file.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/phone_form.h"
#include "record/phone_move.h"

namespace zonefix {

struct SplitPlan {
  std::string old_area_code;              // three digits, the code being split
  std::string new_area_code;              // three digits, different from old_area_code
  std::bitset<kExchangeSlots> moved;      // set at each exchange that moves to new_area_code
  MoveRule rule = MoveRule::kPositional;  // how a phone's exchange is read

  bool operator==(const SplitPlan&) const = default;
};

// Whether `a` and `b` split alike: the same two codes and the same exchanges, whatever rule.
bool SameSplit(const SplitPlan& a, const SplitPlan& b);

// The outcome of reading a plan: the plan, or a one-line message saying why it was refused.
struct PlanOrError {
  std::optional<SplitPlan> plan;  // empty when the text was refused
  std::string error;              // "FILE:LINE: what is wrong" when refused
};

// The built-in split: the area code being split, the code that replaces it and the 210
// exchanges that move, ascending.
inline constexpr std::string_view kBuiltInOldAreaCode = "714";
inline constexpr std::string_view kBuiltInNewAreaCode = "909";
extern const std::array<int16_t, 210> kBuiltInMovedExchanges;

// The built-in split as a plan, made once from the constants above.
const SplitPlan& BuiltInPlan();

// The move of a phone that `plan` makes.
PhoneMove MoveOf(const SplitPlan& plan);

// Reads a plan text: "old NNN" and "new NNN" once each, one or more "exchanges" lines of
// single exchanges and ascending ranges A-B, at most one "rule positional" or "rule any-form"
// line (none: positional), blank lines and whole lines of comment starting with "#";
// keywords are lower case, words are separated by blanks or tabs. CRLF line ends,
// a leading UTF-8 byte-order mark and blanks or tabs around the words are accepted. The
// first fault refuses the text; `file_name` is the name the error message gives.
PlanOrError ParsePlan(std::string_view text, std::string_view file_name);

// The plan as a text that ParsePlan reads back to the same plan: a comment header, the two
// codes and the exchanges ascending, ten single exchanges to an "exchanges" line, then for
// the any-form rule a "rule any-form" line (a positional plan has no rule line).
std::string FormatPlan(const SplitPlan& plan);

}  // namespace zonefix
