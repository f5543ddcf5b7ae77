/*
 * Reads the plan file through ReadTextFile, which is given the size limit, and passes the text to
 * ParsePlan; a failed read comes back as a refusal with no plan.
 */
#include "update/plan/plan_file.h"

#include "platform/files/read_text_file.h"

namespace zonefix {

namespace {

// The refusal of `path` for `reason`.
PlanOrError Unreadable(const std::string& path, const std::string& reason) {
  return {std::nullopt, "cannot read plan file '" + path + "': " + reason};
}

}  // namespace

PlanOrError ReadPlanFile(platform::HostFileSystem& files, const std::string& path) {
  const platform::TextFileRead read = platform::ReadTextFile(files, path, kPlanFileLimit);
  if (!read.text) {
    // The size refusal is told apart only by the opening words of its reason, so they must match
    // what ReadTextFile gives.
    return Unreadable(path, read.reason.starts_with("larger than")
                                ? read.reason + ", which no plan is"
                                : read.reason);
  }
  return ParsePlan(*read.text, path);
}

}  // namespace zonefix
