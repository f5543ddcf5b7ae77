// Reading the plan file named by --plan from the host, before the screen is up.
#pragma once

#include <string>

#include "platform/files/host_file_system.h"
#include "record/split_plan.h"

namespace zonefix {

// The largest plan file read; a plan of every exchange with comments stays far below it.
inline constexpr std::size_t kPlanFileLimit = 1 << 20;

// Reads the host file `path` whole and parses it as a plan, with `path` as the file name in
// the messages. A file that cannot be opened or read, or is larger than kPlanFileLimit, is
// refused with "cannot read plan file 'PATH': reason"; the file is only read.
PlanOrError ReadPlanFile(platform::HostFileSystem& files, const std::string& path);

}  // namespace zonefix
