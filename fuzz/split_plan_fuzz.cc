// Fuzzes the plan reader on arbitrary text. A refused plan gives one line naming the file
// and a line of it; an accepted plan is valid, and writing it out reads back to the same plan.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_board.h"
#include "record/split_plan.h"

namespace {

using zonefix::fuzzing::Require;

// Whether `code` is three ASCII digits.
bool IsCode(const std::string& code) {
  return code.size() == 3 && code.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const zonefix::PlanOrError result = zonefix::ParsePlan(text, "fuzz.plan");
  if (!result.plan) {
    Require(result.error.starts_with("fuzz.plan:"), "the error does not name the file");
    Require(result.error.find_first_of("\r\n") == std::string::npos, "the error is not one line");
    return 0;
  }
  const zonefix::SplitPlan& plan = *result.plan;
  Require(result.error.empty(), "an accepted plan carries an error");
  Require(IsCode(plan.old_area_code) && IsCode(plan.new_area_code), "a code is not 3 digits");
  Require(plan.old_area_code != plan.new_area_code, "the two codes are the same");
  Require(plan.moved.any(), "an accepted plan moves no exchange");
  const zonefix::PlanOrError again = zonefix::ParsePlan(zonefix::FormatPlan(plan), "fuzz.plan");
  Require(again.plan && *again.plan == plan, "the written plan does not read back the same");
  return 0;
}
