#include "update/report/report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "errors/fault_numbers.h"
#include "errors/run_end.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "support/fake_host_file_system.h"
#include "support/report_fixture.h"
#include "support/temp_dir.h"
#include "support/user_file_builder.h"

namespace zonefix {
namespace {

using testing::FakeHostFileSystem;
using testing::HostCall;
using testing::MixedUsers;
using testing::ReportFixture;
using testing::RewrittenRecords;
using testing::TempDir;
using testing::UserFileBuilder;

constexpr uint16_t kLength = 128;
const std::string kHeader(UpdateReport::kHeader);

TEST(CsvFieldTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string field, csv;
  };
  const Case cases[] = {
      {"", ""},
      {"ANN LEE", "ANN LEE"},
      {"Riverside, CA", "\"Riverside, CA\""},
      {"O\"Brien", "\"O\"\"Brien\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {"'quoted'", "'quoted'"},
      // Leading formula characters are data and stay as they are.
      {"=1+2", "=1+2"},
      {"-5", "-5"},
      {"@SUM", "@SUM"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.field), c.csv) << c.field;
}

TEST(ReportLineTest, EightFieldsInUtf8EndedByCrLf) {
  const ReportEntry entry{4,
                          "O\"Brien, J\x81rgen",
                          "Ontario",
                          "714-241-1234",
                          "714-241-1234",
                          "714-989-0000",
                          "909-989-0000"};
  EXPECT_EQ(ReportLine(entry, "moved"),
            "4,\"O\"\"Brien, Jürgen\",Ontario,714-241-1234,714-241-1234,714-989-0000,"
            "909-989-0000,moved\r\n");
  EXPECT_EQ(ReportLine(ReportEntry{65535, "A", "", "", "", "", ""}, ""), "65535,A,,,,,,\r\n");
  EXPECT_EQ(ReportLine(ReportEntry{2, "A", "", "", "", "", ""}, "left alone: a, b"),
            "2,A,,,,,,\"left alone: a, b\"\r\n");
}

TEST(UpdateReportTest, CreatesANewFileWithTheHeaderInOneWrite) {
  FakeHostFileSystem files(testing::Storage::kMemory);
  const testing::ScratchFiles& dir = files.memory_scratch();
  std::string problem;
  auto report = UpdateReport::Create(files, dir.Path("r.csv"), problem);
  ASSERT_NE(report, nullptr) << problem;
  EXPECT_EQ(dir.ReadFile("r.csv"), kHeader);
  EXPECT_EQ(files.Count(HostCall::kCreateNew), 1);
  EXPECT_EQ(files.Count(HostCall::kWrite), 1);

  report->Add({7, "A", "B", "714-242-0000", "909-242-0000", "", ""}, "moved");
  EXPECT_EQ(dir.ReadFile("r.csv"), kHeader + "7,A,B,714-242-0000,909-242-0000,,,moved\r\n");
  EXPECT_EQ(files.Count(HostCall::kWrite), 2);
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(UpdateReportTest, NeverWritesThroughANameThatIsTaken) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    void (*make)(const TempDir& dir);  // puts something at "r.csv"
  };
  const Case cases[] = {
      {"file", [](const TempDir& dir) { dir.WriteFile("r.csv", "keep"); }},
      {"link to a file",
       [](const TempDir& dir) {
         dir.WriteFile("target", "keep");
         fs::create_symlink(dir.Path("target"), dir.Path("r.csv"));
       }},
      {"dangling link",
       [](const TempDir& dir) { fs::create_symlink(dir.Path("target"), dir.Path("r.csv")); }},
      {"directory", [](const TempDir& dir) { dir.MakeDirectory("r.csv"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    c.make(dir);
    FakeHostFileSystem files;
    std::string problem;
    EXPECT_EQ(UpdateReport::Create(files, dir.Path("r.csv"), problem), nullptr);
    EXPECT_EQ(problem, "report file '" + dir.Path("r.csv") + "' already exists; name a new file");
    EXPECT_EQ(files.Count(HostCall::kWrite), 0);
    EXPECT_FALSE(dir.Exists("target") && dir.ReadFile("target") != "keep");
    EXPECT_FALSE(fs::is_regular_file(dir.Path("r.csv")) && dir.ReadFile("r.csv") != "keep");
  }
}
#endif  // _WIN32

TEST(UpdateReportTest, SaysWhyAFileCannotBeMade) {
  FakeHostFileSystem files(testing::Storage::kMemory);
  const testing::ScratchFiles& dir = files.memory_scratch();
  std::string problem;
  EXPECT_EQ(UpdateReport::Create(files, dir.Path("none/r.csv"), problem), nullptr);
  EXPECT_EQ(problem.rfind("cannot create report file '" + dir.Path("none/r.csv") + "': ", 0), 0u)
      << problem;

  files.FailCall(HostCall::kWrite, platform::HostError::kNoSpace);
  EXPECT_EQ(UpdateReport::Create(files, dir.Path("r.csv"), problem), nullptr);
  EXPECT_EQ(problem.rfind("cannot write report file", 0), 0u) << problem;
}

TEST(UpdateReportTest, AFileWhoseHeaderFailsIsRemovedSoTheNextRunCanMakeIt) {
  FakeHostFileSystem files(testing::Storage::kMemory);
  const testing::ScratchFiles& dir = files.memory_scratch();
  std::string problem;
  files.FailCall(HostCall::kWrite, platform::HostError::kDeviceFault, 1,
                 10);  // part of the header reaches the file
  EXPECT_EQ(UpdateReport::Create(files, dir.Path("r.csv"), problem), nullptr);
  EXPECT_FALSE(dir.Exists("r.csv"));
  EXPECT_EQ(files.Count(HostCall::kClose), 1);

  auto report = UpdateReport::Create(files, dir.Path("r.csv"), problem);
  ASSERT_NE(report, nullptr) << problem;
  EXPECT_EQ(dir.ReadFile("r.csv"), kHeader);
}

#ifndef _WIN32  // on the real disk of a POSIX host
TEST(UpdateReportTest, DiscardRemovesOnlyTheFileItMade) {
  TempDir dir;
  dir.WriteFile("other.csv", "keep");
  FakeHostFileSystem files;
  std::string problem;
  auto report = UpdateReport::Create(files, dir.Path("r.csv"), problem);
  ASSERT_NE(report, nullptr) << problem;
  report->Discard();
  report->Discard();
  EXPECT_FALSE(dir.Exists("r.csv"));
  EXPECT_EQ(files.Count(HostCall::kClose), 1);
  EXPECT_EQ(files.Count(HostCall::kRemove), 1);
  report.reset();  // the descriptor is not closed twice
  EXPECT_EQ(files.Count(HostCall::kClose), 1);

  EXPECT_EQ(UpdateReport::Create(files, dir.Path("other.csv"), problem), nullptr);
  EXPECT_EQ(files.Count(HostCall::kRemove), 1);
  EXPECT_EQ(dir.ReadFile("other.csv"), "keep");
}
#endif  // _WIN32

TEST(ReportedRunTest, ListsExactlyTheRewrittenRecords) {
  const std::string before = MixedUsers().Bytes();
  ReportFixture run(before);
  EXPECT_EQ(run.board.Run(), kExitUpdated);
  EXPECT_EQ(run.Report(),
            kHeader +
                "1,\"O\"\"Brien, Pat\",\"Riverside, CA\",714-242-1234,909-242-1234,,,moved\r\n"
                "4,JüRGEN MöLLER,Ontario,714-241-1234,714-241-1234,714-989-0000,"
                "909-989-0000,moved\r\n");
  EXPECT_EQ(run.ReportedRecords(), RewrittenRecords(before, run.board.Users(), kLength));
}

TEST(ReportedRunTest, ADryRunReportsWhatARealRunThenRewrites) {
  const std::string before = MixedUsers().Bytes();
  ReportFixture dry(before);
  dry.board.state().options.dry_run = true;
  EXPECT_EQ(dry.board.Run(), kExitUpdated);
  EXPECT_EQ(dry.board.Users(), before);

  ReportFixture real(before);
  EXPECT_EQ(real.board.Run(), kExitUpdated);
  EXPECT_EQ(dry.Report(), real.Report());
  EXPECT_EQ(dry.ReportedRecords().size(), 2u);
}

// A board whose phones are in other forms, beside one moved plainly.
UserFileBuilder OtherFormUsers() {
  UserFileBuilder users(kLength);
  users.Add({.name = "ANN", .voice = "(714) 242-1234"})
      .Add({.name = "BOB", .voice = "714-242-0000", .data = "7141242000"})
      .Add({.name = "CY", .voice = "714-248-0000", .data = "(909) 242-1234"})
      .Add({.name = "DEE", .voice = "714-243-0000"});
  return users;
}

TEST(ReportedRunTest, PhonesInOtherFormsAreListedWithWhatBecameOfThem) {
  const std::string before = OtherFormUsers().Bytes();
  ReportFixture run(before);
  EXPECT_EQ(run.board.Run(), kExitUpdated);
  EXPECT_EQ(run.Report(),
            kHeader +
                "1,ANN,,(714) 242-1234,(714) 242-1234,,,left alone: not in the 714-NNN-NNNN "
                "form\r\n"
                "2,BOB,,714-242-0000,909-242-0000,7141242000,9091242000,\"voice: moved / data: "
                "moved by position, exchange 242; as a number its exchange is 124\"\r\n"
                "4,DEE,,714-243-0000,909-243-0000,,,moved\r\n");
  EXPECT_EQ(RewrittenRecords(before, run.board.Users(), kLength), (std::vector<int>{2, 4}));
  EXPECT_EQ(run.board.state().OtherFormsLeftAlone, 1);
  EXPECT_EQ(run.board.state().OtherFormsMoved, 1);

  // A dry run lists the same.
  ReportFixture dry(before);
  dry.board.state().options.dry_run = true;
  EXPECT_EQ(dry.board.Run(), kExitUpdated);
  EXPECT_EQ(dry.board.Users(), before);
  EXPECT_EQ(dry.Report(), run.Report());

  // The any-form rule changes exactly the phones listed.
  ReportFixture any(before);
  any.board.run.plan.rule = MoveRule::kAnyForm;
  EXPECT_EQ(any.board.Run(), kExitUpdated);
  EXPECT_EQ(any.Report(),
            kHeader +
                "1,ANN,,(714) 242-1234,(909) 242-1234,,,moved in its own form\r\n"
                "2,BOB,,714-242-0000,909-242-0000,7141242000,7141242000,\"voice: moved / data: "
                "left alone as a number, exchange 124; by position its exchange is 242\"\r\n"
                "4,DEE,,714-243-0000,909-243-0000,,,moved\r\n");
  EXPECT_EQ(RewrittenRecords(before, any.board.Users(), kLength), (std::vector<int>{1, 2, 4}));
}

// A stop signal that arrives once the record loop has taken `handled` records.
class StopAfterRecords : public platform::StopSignal {
 public:
  StopAfterRecords(const ProgramState& state, int handled) : state_(state), handled_(handled) {}

  int Pending() override {
    const bool in_loop = state_.FileHandle != 0;  // the user data file is open
    return in_loop && state_.RecordNumber == handled_ ? SIGINT : 0;
  }

 private:
  const ProgramState& state_;
  int handled_;
};

TEST(ReportedRunTest, AStoppedRunReportsTheRecordsReallyWritten) {
  struct Case {
    int handled;              // records the loop takes before the stop
    std::vector<int> listed;  // records then rewritten and reported
  };
  const Case cases[] = {{0, {}}, {1, {1}}, {3, {1}}, {4, {1, 4}}, {5, {1, 4}}};
  const std::string before = MixedUsers().Bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handled);
    ReportFixture run(before);
    StopAfterRecords stop(run.board.state(), c.handled);
    run.board.state().host->stop = &stop;
    EXPECT_EQ(run.board.Run(), kExitSignalBase + SIGINT);
    EXPECT_EQ(RewrittenRecords(before, run.board.Users(), kLength), c.listed);
    EXPECT_EQ(run.ReportedRecords(), c.listed);
  }
}

TEST(ReportedRunTest, ARecordWhoseWriteFailsIsNotReported) {
  const std::string before = MixedUsers().Bytes();
  ReportFixture run(before);
  run.board.dos.fs.FailCall(HostCall::kWrite, platform::HostError::kDeviceFault,
                            2);  // the write of record 4
  EXPECT_EQ(run.board.Run(), kExitServiceError);
  EXPECT_EQ(RewrittenRecords(before, run.board.Users(), kLength), (std::vector<int>{1}));
  EXPECT_EQ(run.ReportedRecords(), (std::vector<int>{1}));
}

TEST(ReportedRunTest, AReportThatCannotBeWrittenStopsTheRun) {
  UserFileBuilder users = MixedUsers();
  users.Add({.name = "LAST", .voice = "714-242-9999"});
  const std::string before = users.Bytes();
  ReportFixture run(before);
  run.report_files.FailCall(HostCall::kWrite, platform::HostError::kNoSpace,
                            2);  // the line of record 4
  EXPECT_EQ(run.board.Run(), kExitFault);
  EXPECT_EQ(run.board.state().FaultNumber, kFaultDiskFull);
  // Record 4 was written before its line failed; record 6 is not touched.
  EXPECT_EQ(RewrittenRecords(before, run.board.Users(), kLength), (std::vector<int>{1, 4}));
  EXPECT_EQ(run.ReportedRecords(), (std::vector<int>{1}));
}

TEST(ReportedRunTest, AReportLineCutShortIsTakenBackAndItsRecordNamed) {
  UserFileBuilder users = MixedUsers();
  const std::string before = users.Bytes();
  // kNone: the host takes the 10 bytes and reports success, a short write no error names.
  for (const platform::HostError error :
       {platform::HostError::kNoSpace, platform::HostError::kDeviceFault,
        platform::HostError::kNone}) {
    SCOPED_TRACE(static_cast<int>(error));
    ReportFixture run(before);
    // 10 bytes of record 4's line
    if (error == platform::HostError::kNone) {
      run.report_files.ShortenWrite(2, 10);
    } else {
      run.report_files.FailCall(HostCall::kWrite, error, 2, 10);
    }
    EXPECT_EQ(run.board.Run(), kExitFault);
    const std::string report = run.Report();
    EXPECT_TRUE(report.ends_with("\r\n")) << report;
    EXPECT_EQ(run.ReportedRecords(), (std::vector<int>{1}));
    EXPECT_EQ(RewrittenRecords(before, run.board.Users(), kLength), (std::vector<int>{1, 4}));
    EXPECT_NE(run.board.screen().TrimmedRow(18).find("Record 4 was rewritten but could not be"),
              std::string::npos)
        << run.board.screen().TrimmedRow(18);
    // After the line that named the user file before the prompt.
    const auto& lines = run.board.errors.writes;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("zonefix: ALLUSERS.DAT is ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("zonefix: Record 4 was rewritten but could not be listed", 0), 0u)
        << lines[1];
  }
}

}  // namespace
}  // namespace zonefix
