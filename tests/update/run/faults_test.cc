// Host faults and stop signals in the middle of an update: the run ends with the right
// report and exit status, the records before the fault are rewritten, the records after it
// are untouched, and no record is left half-written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "errors/run_end.h"
#include "platform/console/stop_signal.h"
#include "platform/files/host_file_system.h"
#include "platform/host.h"
#include "support/board_fixture.h"
#include "support/user_file_builder.h"

#ifndef _WIN32
#include "platform/files/posix_syscalls.h"
#endif

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::HostCall;
using testing::HostCallRecord;
using testing::UserFileBuilder;

constexpr uint16_t kLength = 128;
constexpr int kRecords = 7;

// Seven records: all but 4 (staying) and 6 (passed over) move.
std::string Users() {
  UserFileBuilder users(kLength);
  users.Add({.name = "ANN ONE", .voice = "714-242-0001"})
      .Add({.name = "BOB TWO", .data = "714-989-0002"})
      .Add({.name = "CY THREE", .voice = "714-243-0003", .data = "714-244-0003"})
      .Add({.name = "DI FOUR", .voice = "909-242-0004"})
      .Add({.name = "ED FIVE", .voice = "714-245-0005"})
      .Add({.leading = 1, .name = "FAY SIX", .voice = "714-246-0006"})
      .Add({.name = "GUS SEVEN", .voice = "714-247-0007"});
  return users.Bytes();
}

// Users() as a clean run leaves it: both phone areas of each moved record written out in
// full, blank-padded, with the new area code where the old one was.
std::string UsersUpdated() {
  UserFileBuilder users(kLength);
  users.Add({}).Add({}).Add({}).Add({}).Add({}).Add({}).Add({});
  std::string bytes = Users();
  const auto area = [](const std::string& text) {
    return text + std::string(14 - text.size(), ' ');
  };
  const struct {
    int record;
    const char* voice;
    const char* data;
  } moved[] = {{1, "909-242-0001", ""},
               {2, "", "909-989-0002"},
               {3, "909-243-0003", "909-244-0003"},
               {5, "909-245-0005", ""},
               {7, "909-247-0007", ""}};
  for (const auto& m : moved) {
    bytes.replace(users.Offset(m.record, 78), 14, area(m.voice));
    bytes.replace(users.Offset(m.record, 94), 14, area(m.data));
  }
  return bytes;
}

// Record `number` (0 is the header) of a user file.
std::string RecordOf(const std::string& file, int number) {
  return file.substr(static_cast<std::size_t>(number) * kLength, kLength);
}

// What a run left behind.
struct Outcome {
  int status = 0;                     // exit status
  std::string users;                  // ALLUSERS.DAT afterwards
  std::string error_row;              // row 22 of the last screen
  int32_t records_fixed = 0;          // the counter at the end
  std::vector<HostCallRecord> calls;  // host calls of the run
};

// Runs the program on the standard board, answering "Y", after `prepare` has armed faults.
Outcome RunBoard(const std::function<void(BoardFixture&)>& prepare = {}) {
  BoardFixture board;
  board.WriteBoard(Users());
  board.console.keyboard.Type('Y');
  if (prepare) prepare(board);
  Outcome outcome;
  outcome.status = board.Run();
  outcome.users = board.Users();
  outcome.error_row = board.screen().TrimmedRow(22);
  outcome.records_fixed = board.state().RecordsFixed;
  outcome.calls = board.dos.fs.calls();
  return outcome;
}

// The 1-based ordinal, among calls of `kind`, of the first one at byte `at` in a trace.
int OrdinalAt(const std::vector<HostCallRecord>& calls, HostCall kind, int64_t at) {
  int ordinal = 0;
  for (const HostCallRecord& call : calls) {
    if (call.call != kind) continue;
    ++ordinal;
    if (call.at == at) return ordinal;
  }
  ADD_FAILURE() << "no call at " << at;
  return 0;
}

// The `ordinal`-th call of `kind` in a trace.
HostCallRecord NthCall(const std::vector<HostCallRecord>& calls, HostCall kind, int ordinal) {
  for (const HostCallRecord& call : calls) {
    if (call.call == kind && --ordinal == 0) return call;
  }
  return {};
}

// How many calls of `kind` a trace holds.
int CountOf(const std::vector<HostCallRecord>& calls, HostCall kind) {
  int count = 0;
  for (const HostCallRecord& call : calls) count += call.call == kind;
  return count;
}

const Outcome& CleanRun() {
  static const Outcome clean = RunBoard();
  return clean;
}

// Records 1..last_rewritten as the clean run left them, the rest as they were.
void ExpectRewrittenUpTo(const Outcome& outcome, int last_rewritten) {
  const std::string before = Users();
  ASSERT_EQ(outcome.users.size(), before.size());
  EXPECT_EQ(RecordOf(outcome.users, 0), RecordOf(before, 0));
  for (int number = 1; number <= kRecords; ++number) {
    const std::string expected = number <= last_rewritten ? UsersUpdated() : before;
    EXPECT_EQ(RecordOf(outcome.users, number), RecordOf(expected, number))
        << "record " << number << (number <= last_rewritten ? " not rewritten" : " touched");
  }
}

TEST(FaultsTest, CleanRunRewritesEveryMovingRecordWithOneReadAndOneWriteEach) {
  const Outcome& clean = CleanRun();
  EXPECT_EQ(clean.status, kExitUpdated);
  EXPECT_EQ(clean.records_fixed, 5);
  // The configuration, the header for the prompt's count and for the walk, each record, and
  // the read that finds the end.
  EXPECT_EQ(CountOf(clean.calls, HostCall::kRead), 3 + kRecords + 1);
  EXPECT_EQ(CountOf(clean.calls, HostCall::kWrite), 5);
  // The rewind of each file and the size the prompt's count is taken from, no more.
  EXPECT_EQ(CountOf(clean.calls, HostCall::kSize), 3);
  EXPECT_EQ(testing::FirstDifference(clean.users, UsersUpdated()), "");
}

// Where a fault strikes, found in the clean run's trace of host calls.
enum class Moment {
  kConfigRead,     // the read of RODEDEZU.DAT
  kHeaderRead,     // the read of ALLUSERS.DAT's header
  kUserFileSize,   // the size query of ALLUSERS.DAT before its header is read
  kRecordRead,     // the read of the record
  kRecordWrite,    // the write-back of the record
  kUserFileClose,  // the close of ALLUSERS.DAT after the loop
};

struct FaultCase {
  const char* name;
  Moment moment;
  int record;                 // the record the fault strikes (for record moments)
  platform::HostError error;  // host error of the failing call
  std::size_t bytes_first;    // bytes a failing write stores before failing
  int16_t service_error;      // the code shown after "ECode error:"
  int last_rewritten;         // records 1..this are rewritten afterwards
  int device = -1;            // device code of a fault the call meets first; -1: none
};

// Names the case in test output.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

// Ordinal of the call the case strikes, and its kind, from the clean run's trace.
std::pair<HostCall, int> Target(const FaultCase& c) {
  const auto& calls = CleanRun().calls;
  const int64_t at = int64_t{c.record} * kLength;
  switch (c.moment) {
    case Moment::kConfigRead:
      return {HostCall::kRead, 1};
    case Moment::kHeaderRead:  // the walk's, after the prompt's count
      return {HostCall::kRead, 3};
    case Moment::kUserFileSize:
      return {HostCall::kSize, 3};
    case Moment::kRecordRead:
      return {HostCall::kRead, OrdinalAt(calls, HostCall::kRead, at)};
    case Moment::kRecordWrite:
      return {HostCall::kWrite, OrdinalAt(calls, HostCall::kWrite, at)};
    case Moment::kUserFileClose:
      return {HostCall::kClose, CountOf(calls, HostCall::kClose)};
  }
  return {HostCall::kRead, 0};
}

constexpr int16_t kEio = 287;       // the code shown for a failing device (EIO)
constexpr int16_t kDiskFull = 295;  // the code shown for a full disk (ENOSPC)

class HostFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HostFaultTest, ReportsAndKeepsEveryRecordWhole) {
  const FaultCase& c = GetParam();
  const auto [kind, ordinal] = Target(c);
  ASSERT_GT(ordinal, 0);
  if (kind == HostCall::kRead || kind == HostCall::kWrite) {
    const int64_t bytes = c.moment == Moment::kConfigRead   ? 256
                          : c.moment == Moment::kHeaderRead ? 16
                                                            : kLength;
    const HostCallRecord target = NthCall(CleanRun().calls, kind, ordinal);
    ASSERT_EQ(target.amount, bytes) << "struck the wrong call";
    ASSERT_EQ(target.at, int64_t{c.record} * kLength) << "struck the wrong call";
  }
  const Outcome outcome = RunBoard([&, kind = kind, ordinal = ordinal](BoardFixture& board) {
    if (c.device >= 0) {
      board.dos.fs.FaultCall(kind, static_cast<uint8_t>(c.device), c.error, ordinal);
    } else {
      board.dos.fs.FailCall(kind, c.error, ordinal, c.bytes_first);
    }
  });

  EXPECT_EQ(outcome.status, kExitServiceError);
  EXPECT_NE(outcome.error_row.find("ECode error: " + std::to_string(c.service_error) + ","),
            std::string::npos)
      << outcome.error_row;
  ExpectRewrittenUpTo(outcome, c.last_rewritten);
}

// Records 1, 2, 3, 5 and 7 move: a fault at record 5 comes after three rewrites.
INSTANTIATE_TEST_SUITE_P(
    AtChosenRecords, HostFaultTest,
    ::testing::Values(
        FaultCase{"ConfigReadFails", Moment::kConfigRead, 0, platform::HostError::kDeviceFault, 0,
                  kEio, 0},
        FaultCase{"HeaderReadFails", Moment::kHeaderRead, 0, platform::HostError::kDeviceFault, 0,
                  kEio, 0},
        FaultCase{"FirstRecordReadFails", Moment::kRecordRead, 1, platform::HostError::kDeviceFault,
                  0, kEio, 0},
        FaultCase{"ReadFailsAtRecord5", Moment::kRecordRead, 5, platform::HostError::kDeviceFault,
                  0, kEio, 4},
        FaultCase{"DeviceFaultOnReadAtRecord5", Moment::kRecordRead, 5,
                  platform::HostError::kDeviceFault, 0, kEio, 4, platform::kDeviceReadFault},
        // The host serves the call, yet the device code it recorded fails the service.
        FaultCase{"DeviceFaultOnServedReadOfRecord3", Moment::kRecordRead, 3,
                  platform::HostError::kNone, 0, platform::kDeviceReadFault, 2,
                  platform::kDeviceReadFault},
        FaultCase{"WriteFailsAtRecord3", Moment::kRecordWrite, 3, platform::HostError::kDeviceFault,
                  0, kEio, 2},
        FaultCase{"WriteFailsAtLastRecord", Moment::kRecordWrite, 7,
                  platform::HostError::kDeviceFault, 0, kEio, 6},
        FaultCase{"DeviceFaultOnServedWriteOfRecord5", Moment::kRecordWrite, 5,
                  platform::HostError::kNone, 0, platform::kDeviceWriteFault, 5,
                  platform::kDeviceWriteFault},
        FaultCase{"UserFileSizeFails", Moment::kUserFileSize, 0, platform::HostError::kDeviceFault,
                  0, kEio, 0},
        FaultCase{"DiskFullBeforeAnyByte", Moment::kRecordWrite, 2, platform::HostError::kNoSpace,
                  0, kDiskFull, 1},
        FaultCase{"DiskFullAfterLeadingBytes", Moment::kRecordWrite, 5,
                  platform::HostError::kNoSpace, 40, kDiskFull, 4},
        // Cut after "90" of the new area code: the record is put back as it was read.
        FaultCase{"DiskFullInsideVoiceArea", Moment::kRecordWrite, 5, platform::HostError::kNoSpace,
                  79, kDiskFull, 4},
        FaultCase{"DiskFullInsideDataArea", Moment::kRecordWrite, 7, platform::HostError::kNoSpace,
                  100, kDiskFull, 6},
        // A write cut short and then refused is put back the same way, whatever the error.
        FaultCase{"DeviceFailsInsideVoiceArea", Moment::kRecordWrite, 5,
                  platform::HostError::kDeviceFault, 79, kEio, 4},
        FaultCase{"FileTooBigInsideDataArea", Moment::kRecordWrite, 7,
                  platform::HostError::kFileTooBig, 100, kEio, 6},
        FaultCase{"DeniedInsideVoiceArea", Moment::kRecordWrite, 3,
                  platform::HostError::kAccessDenied, 85, 261, 2},
        FaultCase{"UserFileCloseFails", Moment::kUserFileClose, 0,
                  platform::HostError::kDeviceFault, 0, kEio, kRecords}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// A torn record whose putting back fails too is named on the screen and on standard error,
// and no record after it is touched.
TEST(TornRecordTest, ARecordThatCannotBePutBackIsNamed) {
  const int ordinal = OrdinalAt(CleanRun().calls, HostCall::kWrite, 5 * kLength);
  BoardFixture board;
  board.WriteBoard(Users());
  board.console.keyboard.Type('Y');
  board.dos.fs.FailCall(HostCall::kWrite, platform::HostError::kDeviceFault, ordinal,
                        79);  // "90" of "909" reaches the file
  board.dos.fs.FailCall(HostCall::kWrite, platform::HostError::kDeviceFault,
                        ordinal + 1);  // and the record as read does not
  EXPECT_EQ(board.Run(), kExitServiceError);
  EXPECT_NE(board.screen().TrimmedRow(22).find("ECode error: 287,"), std::string::npos);
  EXPECT_NE(board.screen().TrimmedRow(18).find("Record 5 of ALLUSERS.DAT is damaged"),
            std::string::npos)
      << board.screen().TrimmedRow(18);
  EXPECT_NE(board.errors.All().find("zonefix: Record 5 of ALLUSERS.DAT is damaged: it was written "
                                    "in part and could not be put back\n"),
            std::string::npos)
      << board.errors.All();
  const std::string users = board.Users();
  EXPECT_EQ(users.substr(5 * kLength + 77, 3), "904");  // torn as the host left it
  for (int number : {6, 7}) EXPECT_EQ(RecordOf(users, number), RecordOf(Users(), number));
}

#ifndef _WIN32  // the file size limit of a POSIX host
// The file size limit of the host, as `ulimit -f` sets it with SIGXFSZ ignored: a write is cut
// at the limit, and one that starts there fails with EFBIG.
int64_t file_size_limit = 0;
ssize_t LimitedPwrite(int fd, const void* data, size_t count, off_t at) {
  if (at >= file_size_limit) {
    errno = EFBIG;
    return -1;
  }
  return ::pwrite(fd, data, std::min<std::size_t>(count, file_size_limit - at), at);
}

TEST(TornRecordTest, AFileSizeLimitInsideAPhoneLeavesTheRecordAsRead) {
  BoardFixture board(testing::Storage::kDisk);
  board.WriteBoard(Users());
  board.console.keyboard.Type('Y');
  platform::PosixSyscalls limited = platform::RealPosixSyscalls();
  limited.pwrite = LimitedPwrite;
  file_size_limit = 5 * kLength + 79;  // after "90" of record 5's new voice area code
  board.dos.fs.UseSyscalls(limited);
  EXPECT_EQ(board.Run(), kExitServiceError);
  EXPECT_NE(board.screen().TrimmedRow(22).find("ECode error: 287,"), std::string::npos)
      << board.screen().TrimmedRow(22);
  // Put back whole: nothing is damaged.
  EXPECT_EQ(board.errors.All().find("damaged"), std::string::npos) << board.errors.All();
  Outcome outcome;
  outcome.users = board.Users();
  ExpectRewrittenUpTo(outcome, 4);
}
#endif  // _WIN32

// A stop signal that arrives once the record loop has read record `after`.
class StopAfterRecord : public platform::StopSignal {
 public:
  StopAfterRecord(const testing::FakeHostFileSystem& fs, int after, int signal)
      : fs_(fs), after_(after), signal_(signal) {}

  int Pending() override {
    for (const HostCallRecord& call : fs_.calls()) {
      if (call.call == HostCall::kRead && call.at == int64_t{after_} * kLength) return signal_;
    }
    return 0;
  }

 private:
  const testing::FakeHostFileSystem& fs_;
  int after_;
  int signal_;
};

// A stop between two records ends the run with 128 + the signal once the record read last is
// whole, every board file closed.
TEST(FaultsTest, StopSignalBetweenRecordsEndsAfterAWholeRecord) {
  struct Case {
    int after;
    int signal;
  };
  const Case cases[] = {
      {1, SIGTERM},       {2, SIGINT}, {5, SIGTERM}, {kRecords, SIGINT},
#ifndef _WIN32
      {kRecords, SIGHUP},  // hangup is a POSIX signal
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.after) + " " + std::to_string(c.signal));
    std::unique_ptr<StopAfterRecord> stop;
    const Outcome outcome = RunBoard([&](BoardFixture& board) {
      stop = std::make_unique<StopAfterRecord>(board.dos.fs, c.after, c.signal);
      board.state().host->stop = stop.get();
    });
    EXPECT_EQ(outcome.status, kExitSignalBase + c.signal);
    ExpectRewrittenUpTo(outcome, c.after);
    int closes = 0;
    for (const HostCallRecord& call : outcome.calls) closes += call.call == HostCall::kClose;
    EXPECT_EQ(closes, 3);  // RODEDEZU.DAT, ALLUSERS.DAT for the prompt's count and for the run
  }
}

// The presentations other than progress frames, and the cells at the end.
struct Shown {
  std::vector<platform::CellGrid> waits;
  platform::CellGrid last;
};

// With progress frames held back, the newest record's values reach the cells only when the
// screen is next used: a fault, a service error or a stop in the middle of the loop must show
// the same screens as a run that draws every record.
TEST(FaultsTest, AnEndInTheLoopShowsTheNewestRecordAsADrawnRunDoes) {
  const auto run = [](bool frames_due, const std::function<void(BoardFixture&)>& prepare) {
    BoardFixture board;
    board.WriteBoard(Users());
    board.console.keyboard.Type('Y');
    board.screen().recorder.frames_due = frames_due;
    if (prepare) prepare(board);
    board.Run();
    Shown shown;
    for (const auto& p : board.screen().recorder.presented) {
      if (p.reason != platform::PresentReason::kProgress) shown.waits.push_back(p.cells);
    }
    shown.last = board.screen().Cells();
    return shown;
  };
  const int read_of_record6 = OrdinalAt(CleanRun().calls, HostCall::kRead, 6 * kLength);
  const int write_of_record5 = OrdinalAt(CleanRun().calls, HostCall::kWrite, 5 * kLength);
  std::unique_ptr<StopAfterRecord> stop;
  const struct {
    const char* name;
    std::function<void(BoardFixture&)> prepare;
    const char* newest_name;  // row 11 at the first wait after the loop began
  } cases[] = {
      {"clean run", {}, "GUS SEVEN"},
      {"read fault after record 5",
       [&](BoardFixture& board) {
         board.dos.fs.FailCall(HostCall::kRead, platform::HostError::kDeviceFault, read_of_record6);
       },
       "ED FIVE"},
      {"device fault on the read after record 5",
       [&](BoardFixture& board) {
         board.dos.fs.FaultCall(HostCall::kRead, platform::kDeviceReadFault,
                                platform::HostError::kDeviceFault, read_of_record6);
       },
       "ED FIVE"},
      {"write fault at record 5",
       [&](BoardFixture& board) {
         board.dos.fs.FailCall(HostCall::kWrite, platform::HostError::kDeviceFault,
                               write_of_record5);
       },
       "ED FIVE"},
      {"stop after record 5",
       [&](BoardFixture& board) {
         stop = std::make_unique<StopAfterRecord>(board.dos.fs, 5, SIGINT);
         board.state().host->stop = stop.get();
       },
       "ED FIVE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shown drawn = run(true, c.prepare);
    const Shown held = run(false, c.prepare);
    ASSERT_EQ(held.waits.size(), drawn.waits.size());
    for (std::size_t i = 0; i < drawn.waits.size(); ++i) {
      EXPECT_EQ(held.waits[i], drawn.waits[i]) << "wait " << i;
    }
    EXPECT_EQ(held.last, drawn.last);
    // The first wait that shows a record shows the newest one read.
    const auto name_shown = [](const platform::CellGrid& cells) {
      const std::string row = BoardFixture::RowOf(cells, 11);
      if (row.find("User's Name: ") == std::string::npos) return std::string();
      std::string name = row.substr(34, 35);
      return name.erase(name.find_last_not_of(' ') + 1);
    };
    const auto first =
        std::find_if(held.waits.begin(), held.waits.end(),
                     [&](const platform::CellGrid& cells) { return !name_shown(cells).empty(); });
    ASSERT_NE(first, held.waits.end());
    EXPECT_EQ(name_shown(*first), c.newest_name);
  }
}

}  // namespace
}  // namespace zonefix
