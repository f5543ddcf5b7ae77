// What a run did, in a few lines for the operator once the screen is gone, and the hint for a
// board that was not found.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "dos/drive_map.h"
#include "record/phone_form.h"
#include "state/program_state.h"

namespace zonefix {

// What the run did, as lines of one fact each for the operator (each written as zonefix's
// line, ProgramLine, without a line end), from its counters, the file it worked on and
// ExitStatus. The first says how the run ended, as in "37 records read, 21 rewritten in
// C:\WC30\DATA\ALLUSERS.DAT" (a cancel or a missing or refused file says so instead, and a
// service error, a fault or a stop says so with the counts), within 80 columns for the
// default file. A run that listed phones in other forms has a line for each of their counts,
// worded by `rule`, the rule in force ("12 numbers in other forms left alone, see --report"),
// and one for each count of torn records ("1 torn write finished", "2 phones maybe torn, left
// alone"); a run that made a backup a line "the file as it was is in BACKUP" with its host
// path, or after a run that stopped part-way one naming FirstBackupPath as the file as it was
// before that run and one naming BACKUP as the file as this run found it; one that was to make
// a backup before its first write but wrote nothing "no backup made: nothing was rewritten";
// a service error after records were rewritten a line of what to do ("run zonefix again to
// finish, or --undo the backup to put them back").
std::vector<std::string> RunSummaryLines(const ProgramState& state, MoveRule rule);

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

// What the hint for a board not found goes by: the host's working directory, as the shell
// names it ("C:\..." on Windows), and which drives a variable or a config maps.
struct HintFacts {
  std::string working_directory;
  std::array<bool, dos::kDriveCount> mapped{};  // A to Z
};

// The hint for a run that ended because RODEDEZU.DAT or ALLUSERS.DAT was not found while the
// drive of the data directory was not mapped (drive C then is the host root), in the host's
// terms, one line each; none for any other run. When the working directory ends with the
// data directory's leading part (C:\WC30\DATA\ and /home/sysop/dos/WC30), it gives the line
// to paste that maps the drive and runs zonefix, and the mount line for the emulator's config.
std::vector<std::string> BoardNotFoundHint(const ProgramState& state, const HintFacts& facts);

}  // namespace zonefix
