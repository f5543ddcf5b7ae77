// A board run with a CSV report: the report file lives in a scratch directory of its own,
// served in memory by its own recording host file system, so that the board's host calls stay the
// board's and faults can be injected into either.
//
//   ReportFixture run(users.Bytes());
//   EXPECT_EQ(run.board.Run(), 0);
//   EXPECT_EQ(run.ReportedRecords(), RewrittenRecords(before, run.board.Users(), 128));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/board_fixture.h"
#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"
#include "support/user_file_builder.h"
#include "update/report/report.h"

namespace zonefix::testing {

class ReportFixture {
 public:
  static constexpr const char* kReportFile = "moves.csv";

  // The standard board with `users` as ALLUSERS.DAT, "Y" typed, and a new report attached.
  explicit ReportFixture(const std::string& users) {
    board.WriteBoard(users);
    board.console.keyboard.Type('Y');
    std::string problem;
    board.run.report = UpdateReport::Create(report_files, ReportPath(), problem);
    EXPECT_NE(board.run.report, nullptr) << problem;
  }

  std::string ReportPath() const { return report_dir.Path(kReportFile); }
  // The report file's content now.
  std::string Report() const { return report_dir.ReadFile(kReportFile); }

  // The record numbers of the report's lines after the header, in file order.
  std::vector<int> ReportedRecords() const {
    std::vector<int> numbers;
    const std::string text = Report();
    std::size_t start = text.find("\r\n");
    while (start != std::string::npos && start + 2 < text.size()) {
      numbers.push_back(std::stoi(text.substr(start + 2)));
      start = text.find("\r\n", start + 2);
    }
    return numbers;
  }

  FakeHostFileSystem report_files{Storage::kMemory};         // the report's host file system
  ScratchFiles& report_dir = report_files.memory_scratch();  // where the report file is
  BoardFixture board;  // the board and its doubles; its report, on report_files, goes first
};

// The numbers of the records (header excluded) in which two user files of records of
// `length` bytes differ.
inline std::vector<int> RewrittenRecords(const std::string& before, const std::string& after,
                                         std::size_t length) {
  std::vector<int> numbers;
  for (std::size_t offset = length; offset < before.size(); offset += length) {
    if (before.compare(offset, length, after, offset, length) != 0) {
      numbers.push_back(static_cast<int>(offset / length));
    }
  }
  return numbers;
}

// A small board of records of 128 bytes: 1 moves its voice phone, 2 stays, 3 is passed over, 4
// moves its data phone only, 5 has no name.
inline UserFileBuilder MixedUsers() {
  UserFileBuilder users(128);
  users.Add({.name = "O\"Brien, Pat", .city = "Riverside, CA", .voice = "714-242-1234"})
      .Add({.name = "BOB ROSS", .city = "Los Angeles", .voice = "213-555-0100"})
      .Add({.leading = 1, .name = "GONE", .voice = "714-242-0000"})
      .Add({.name = "J\x81RGEN M\x94LLER",
            .city = "Ontario",
            .voice = "714-241-1234",
            .data = "714-989-0000"})
      .Add({.name = "X", .voice = "714-242-5555", .name_length = 0});
  return users;
}

}  // namespace zonefix::testing
