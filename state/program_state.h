// ProgramState: the one record of working variables that every routine reads and writes.
// Each group of fields belongs to the subsystem named above it, and the rooms in brackets
// write it; fields start at 0 or empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"
#include "state/flags.h"
#include "state/padded_text.h"
#include "state/text.h"

namespace zonefix {

// Size of the program's data segment, into which DOS transfers blocks.
inline constexpr std::size_t kDataSegmentSize = 65536;
// Offset of RecordBuffer's first byte within the data segment.
inline constexpr uint16_t kRecordBufferOffset = 0;

// Options of the command line (none change the original behaviour unless given).
struct RunOptions {
  bool dry_run = false;         // read and count, write nothing
  std::string report_path;      // CSV report of rewritten records; empty for none
  std::string plan_path;        // plan file of another split; empty for the built-in one
  bool list_exchanges = false;  // print the plan in force instead of running
  std::vector<std::string> dosbox_config_paths;  // emulator configs whose mounts map drives
  bool force = false;         // go on although another process holds ALLUSERS.DAT
  bool no_backup = false;     // make no backup before the first write
  std::string backup_dir;     // directory of the backup; empty: beside ALLUSERS.DAT
  std::string undo_path;      // put the phones back from this backup; empty: update
  bool assume_plan = false;   // undo a backup without a readable plan under the plan in force
  std::string board_dir;      // DOS directory standing in for the working directory
  bool summary_json = false;  // the summary as one JSON object on standard error
  // Judge phones in other forms as numbers: --any-form, the plan's rule line, or for an undo
  // the rule of the backup's plan.
  bool any_form = false;
  // A fault hook for the whole-program tests, off at 0: the record loop holds before this
  // record until a stop comes (ZONEFIX_HOLD_AT_RECORD), so a signal lands mid-loop.
  uint16_t hold_at_record = 0;
};

struct ProgramState {
  Host* host = nullptr;  // the run's devices, set by whoever wires the run; never owned here
  RunOptions options;

  // --- Run sequence (update/run/; the backup's by update/user_file/, the end by errors/) ---
  Text UserFilePath;            // path of ALLUSERS.DAT
  std::string UserFileImage;    // host path of the disk image ALLUSERS.DAT lies in; empty: none
  int ExitStatus = 0;           // status the outermost run function returns
  int16_t EndReason = 0;        // how the run ended: a RunEnd of errors/run_end.h; 0 running
  int16_t ConfigFound = FALSE;  // RODEDEZU.DAT was found (the run summary tells the ends apart)
  Text BackupPath;              // host path of the backup this run made; empty for none
  int16_t BackupDue = FALSE;    // TRUE while a backup is to be made before the first write
  // Host path of the newest backup beside the file made for a run of this kind that stopped
  // part-way; empty when the run before this one went to its end, or there was none.
  Text StoppedRunBackup;
  // Host path of the backup that holds the file as it was before the first of the stopped runs
  // this run follows (StoppedRunBackup, or the one it follows); empty with StoppedRunBackup.
  Text FirstBackupPath;

  // --- Exchange table (update/plan/) ---
  Text OldAreaCode;                           // "714", or the plan's old code
  Text NewAreaCode;                           // "909", or the plan's new code
  int16_t ExchangeCount = 0;                  // 210, or the plan's number of exchanges
  std::array<int16_t, 1000> MovedExchange{};  // TRUE at each moved exchange

  // --- Board configuration lookup (update/run/) ---
  Text ConfigFilePath;       // where RODEDEZU.DAT was found
  Text DirectoryText;        // 67-character work text for directory services
  int16_t CurrentDrive = 0;  // 1 = A, 2 = B, 3 = C ...
  Text SystemName;           // the board's name, up to 30 characters
  std::string LookedAt;      // where a board file not found was looked for (UTF-8)

  // --- User data file access (update/user_file/, update/record_loop/) ---
  int16_t FileHandle = 0;      // DOS handle of the open board file; 0 when none
  Text BoardFilePath;          // DOS path of the board file opened last; empty before any
  int16_t RecordLength = 0;    // bytes per record
  uint16_t RecordNumber = 0;   // current record; the header is record 0
  int16_t EndOfFile = FALSE;   // TRUE once a read came back short
  int16_t SkipRecord = FALSE;  // TRUE when the record just read is passed over
  int16_t FieldPosition = 0;   // 1-based position in RecordBuffer
  int16_t FieldMaximum = 0;    // longest text ExtractField takes
  int16_t FieldLength = 0;     // length byte found by ExtractField
  Text FieldText;              // text found by ExtractField
  int32_t WordValue = 0;       // result of ReadWord, 0 to 65535
  // The program's data segment; RecordBuffer is its first RecordLength bytes from
  // kRecordBufferOffset, and DOS reads into it in place.
  std::array<uint8_t, kDataSegmentSize> DataSegment{};

  // --- Record rewrite and progress display (update/record_loop/, update/working_screen/) ---
  PaddedText<35> ShownName;         // name followed by blanks
  PaddedText<35> ShownCity;         // city followed by blanks
  PaddedText<14> VoicePhone;        // voice phone followed by blanks
  PaddedText<14> DataPhone;         // data phone followed by blanks
  int16_t VoiceMoved = FALSE;       // TRUE when the voice phone's area code was replaced
  int16_t DataMoved = FALSE;        // TRUE when the data phone's area code was replaced
  int16_t Exchange = 0;             // numeric value of a phone's characters 5 to 7
  int32_t RecordsRead = 0;          // records shown so far
  int32_t RecordsFixed = 0;         // records written back so far
  int32_t OtherFormsMoved = 0;      // phones listed as in another form that moved
  int32_t OtherFormsLeftAlone = 0;  // phones listed as in another form that were left alone
  int32_t TornWritesFinished = 0;   // records an earlier run's cut-off write left torn, finished
  int32_t MaybeTorn = 0;            // phones listed as maybe torn, left alone

  // --- Text screen and keyboard (screen/; the values it is handed by its callers) ---
  int16_t ForeColour = 0;          // requested, then adapted, foreground
  int16_t BackColour = 0;          // requested, then adapted, background
  Text MessageText;                // line for ShowMessage
  std::array<Text, 3> TitleLines;  // title lines for ShowTitleFrame
  int16_t FirstRow = 0;            // first row ClearRows blanks
  int16_t LastRow = 0;             // last row ClearRows blanks
  Text AllowedKeys;                // keys PromptKey accepts; empty for any
  Text KeyAnswer;                  // key that ended PromptKey
  int16_t KeyboardEnded = FALSE;   // TRUE once PromptKey met the end of the input
  int16_t PauseSeconds = 0;        // length of a pause; used as its countdown
  int16_t BeepFrequency = 0;       // pitch of the next Beep in hertz

  // --- Error handling and shutdown (errors/; ServiceError by the DOS calls of update/) ---
  int16_t FaultNumber = 0;     // number of the trapped fault; 0 until one is trapped
  int16_t ServiceError = 0;    // result of the last DOS service with an error output
  int16_t ServiceElement = 0;  // shown after the code; never assigned
  int16_t CloseResult = 0;     // result of DosClose at shutdown

  // --- DOS service parameters (update/: the arguments and results of its DOS calls) ---
  int16_t ServiceFunction = 0;   // variant of a service
  int16_t AccessMode = 0;        // DOS open mode
  int16_t FileAttribute = 0;     // DOS file attribute or search attribute
  int32_t FilePosition = 0;      // byte position; 0 means the current position
  int16_t ByteCount = 0;         // in: bytes to transfer; out: bytes transferred
  uint32_t FileSize = 0;         // size from DosFileSize
  int16_t FileCount = 0;         // matches from DosCountFiles
  int16_t DosVersionNumber = 0;  // major x 100 + minor
};

// The first byte of RecordBuffer.
inline uint8_t* RecordBufferBytes(ProgramState& state) {
  return state.DataSegment.data() + kRecordBufferOffset;
}
inline const uint8_t* RecordBufferBytes(const ProgramState& state) {
  return state.DataSegment.data() + kRecordBufferOffset;
}

}  // namespace zonefix
