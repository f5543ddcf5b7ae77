// What a run did, in one line for the operator once the screen is gone, and the hint for a
// board that was not found.
#pragma once

#include <string>
#include <string_view>

#include "record/phone_form.h"
#include "state/program_state.h"

namespace zonefix {

// The one line that says how the run ended, from its counters, the file it worked on and
// ExitStatus, as in "37 records read, 21 rewritten in C:\WC30\DATA\ALLUSERS.DAT" (written as
// zonefix's line, ProgramLine); a cancel or a missing or refused file says so instead, and a
// service error, a fault or a stop says so with the counts. Within 80 columns for the default
// file. A run that listed phones in other forms adds their counts, worded by `rule`, the rule
// in force ("; 12 numbers in other forms left alone, see --report"); a run that made a backup
// adds "; the file as it was is in BACKUP" with its host path; one that was to make a backup
// before its first write but wrote nothing adds "; no backup made: nothing was rewritten"; a
// service error after records were rewritten ends with what to do ("; run zonefix again to
// finish, or --undo the backup to put them back"). Without a line end.
std::string RunSummary(const ProgramState& state, MoveRule rule);

// What main knows of a run beyond ProgramState, for the summary as JSON.
struct RunEndPaths {
  std::string user_file_host;  // ALLUSERS.DAT's host path; empty when none was found
  std::string report;          // the report file the run leaves; empty for none
};

// The summary as one JSON object on one line, ended by a line end: "status", "reason" (the
// run end's name), "message" (`message`: RunSummary's line, or a refusal's own), "mode", the
// counts, "backup", "report" and "file" with its "host" and "dos" paths (null where there is
// none). The fields are those the manual's "The JSON summary" lists.
std::string RunSummaryJson(const ProgramState& state, const RunEndPaths& paths,
                           const std::string& message);

// `text` as a JSON string in double quotes: quotes, backslashes and control characters
// escaped, UTF-8 kept, and each byte that is not part of valid UTF-8 given as U+FFFD.
std::string JsonString(std::string_view text);

// The hint for a run that ended because RODEDEZU.DAT or ALLUSERS.DAT was not found while
// drive C was not mapped (and so was the host root); empty for any other run.
std::string BoardNotFoundHint(const ProgramState& state, bool drive_c_mapped);

}  // namespace zonefix
