// The one walk over the user file's records that the update and the undo share: open, check,
// ready the backup, read records 1, 2, ... until a short read with a stop check before each, hand
// each to the walk's own step, then commit and close.
#pragma once

#include "dos/dos_machine.h"
#include "platform/console/cell_screen.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "record/user_record.h"
#include "state/program_state.h"
#include "update/user_file/board_file.h"
#include "update/user_file/file_safety.h"
#include "update/user_file/user_file.h"
#include "update/working_screen/shown_record.h"

namespace zonefix {

// Walks the records of UserFilePath on machine `dos` for `walk`, which gives:
//   Check(state): the file is open and its record length known; it may refuse the run;
//   Take(state, dos): record RecordNumber is whole in RecordBuffer; records whose leading value
//     passes them over reach it only when Walk::kTakesSkippedRecords;
//   deferred_writes(): the screen writes held back while records are taken, or nullptr.
// A pending stop signal between two records ends the program with exit status 128 + N; the
// file is committed to disk (not in a dry run) and closed at the end, and the run's backup
// marked as of a run that went to its end (MarkRunFinished).
template <typename Walk>
void WalkUserRecords(ProgramState& state, dos::DosMachine& dos, Walk& walk) {
  OpenUserFile(state, dos);
  walk.Check(state);
  // The backup itself is made by the first write (WriteRecordBack), if any.
  PrepareBackup(state, dos);
  state.RecordNumber = 0;
  {
    platform::CellScreen& screen = *state.host->screen;
    platform::StopSignal* const stop = state.host->stop;
    // Held values reach the cells when the screen is next used or shown: on a frame that is
    // due, on any way out of the loop, and before anything else draws.
    const DeferredWritesScope deferred(screen, walk.deferred_writes());
    for (;;) {
      platform::ThrowIfStopRequested(stop);
      // After the last record number the 16-bit number would wrap round to the header.
      if (state.RecordNumber == kMostUserFileRecords) break;
      ++state.RecordNumber;
      ReadRecord(state, dos);
      if (state.EndOfFile == TRUE) break;
      if (!Walk::kTakesSkippedRecords && state.SkipRecord == TRUE) continue;
      walk.Take(state, dos);
      screen.Present(platform::PresentReason::kProgress);
    }
  }
  if (!state.options.dry_run) CommitBoardFile(state, dos);
  CloseBoardFile(state, dos);
  MarkRunFinished(state, dos);
}

}  // namespace zonefix
