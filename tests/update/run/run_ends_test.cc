// Every row of the table of run ends, produced by a real run (or by the checks before the
// screen): its screen line, its summary line and its exit status; and the line on standard
// error that names what a service was doing when it failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dos/drive_map.h"
#include "errors/run_end.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "state/program_line.h"
#include "support/board_fixture.h"
#include "support/fake_file_guard.h"
#include "support/recording_output.h"
#include "support/run_end_doubles.h"
#include "support/user_file_builder.h"
#include "update/command_line/command_line.h"
#include "update/report/run_summary.h"
#include "update/run/image_drives.h"
#include "update/run/pre_screen_checks.h"
#include "update/user_file/undo_backup.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::FaultingKeyboard;
using testing::HostCall;
using testing::StopAfterSecondRecord;
using testing::ThreeUsers;
using testing::UserFileBuilder;

constexpr const char* kPath = "C:\\WC30\\DATA\\ALLUSERS.DAT";

// A whole board with a scripted guard, standard error kept, and whatever doubles a case adds.
struct Board {
  Board() {
    board.state().host->guard = &guard;
    board.state().host->errors = &errors;
    board.dos.machine().set_file_guard(&guard);
  }
  // Whether a row of the screen, as the run left it or as it was shown before the last
  // pause (the normal end clears the screen after it), holds `text`.
  bool Shows(const std::string& text) {
    for (const platform::CellGrid& cells :
         {board.screen().Cells(), board.LastPresented(platform::PresentReason::kBeforePause)}) {
      for (int row = 1; row <= 25; ++row) {
        if (BoardFixture::RowOf(cells, row).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }
  // Opens `bytes`, written as C:\BACKUP.BAK, as the backup of an undo.
  void UndoFrom(const std::string& bytes) {
    board.dos.temp.WriteFile("BACKUP.BAK", bytes);
    std::string problem;
    board.run.undo = UndoBackup::Open(board.dos.fs, board.dos.temp.Path("BACKUP.BAK"), problem);
    ASSERT_NE(board.run.undo, nullptr) << problem;
  }

  BoardFixture board;
  testing::FakeFileGuard guard;
  testing::RecordingOutput errors;
  std::unique_ptr<FaultingKeyboard> keyboard;
  std::unique_ptr<StopAfterSecondRecord> stop;
};

// One way a whole run ends, as the operator sees it.
struct BoardCase {
  std::function<void(Board&)> set_up;  // the board's files and keys, and what goes wrong
  int status;
  std::string screen;   // a line the screen shows at the end; empty for none to look for
  std::string summary;  // the summary line, without the backup a run made
};

std::map<RunEnd, BoardCase> BoardCases() {
  const auto users = [](const char* keys) {
    return [keys](Board& b) {
      b.board.WriteBoard(ThreeUsers());
      b.board.console.keyboard.TypeText(keys);
    };
  };
  const auto file = [](const std::string& bytes) {
    return [bytes](Board& b) {
      b.board.WriteBoard(bytes);
      b.board.console.keyboard.Type('Y');
    };
  };
  const std::string path = kPath;
  std::map<RunEnd, BoardCase> cases;
  cases[RunEnd::kUpdated] = {users("Y"), 0, "Telephone Area Codes Updated",
                             "zonefix: 3 records read, 2 rewritten in " + path};
  cases[RunEnd::kRestored] = {[&](Board& b) {
                                users("Y")(b);
                                // A byte outside every field differs: not the file as it is.
                                std::string backup = ThreeUsers();
                                backup.back() ^= 1;
                                b.UndoFrom(backup);
                              },
                              0, "Telephone Area Codes Restored",
                              "zonefix: 3 records read, 0 rewritten in " + path};
  cases[RunEnd::kDryRun] = {[&](Board& b) {
                              users("Y")(b);
                              b.board.state().options.dry_run = true;
                            },
                            0, "Dry run -- no records were written",
                            "zonefix: dry run: 3 records read, 2 to rewrite in " + path};
  cases[RunEnd::kCancelled] = {users("n"), 1, "CANCELLED AT OPERATOR'S REQUEST",
                               "zonefix: cancelled at the prompt; nothing written"};
  cases[RunEnd::kInputEnded] = {users(""), 1, "CANCELLED AT OPERATOR'S REQUEST",
                                "zonefix: end of input at the prompt; nothing written"};
  cases[RunEnd::kConfigMissing] = {
      [](Board& b) { b.board.dos.temp.WriteFile(BoardFixture::kUserFile, ThreeUsers()); }, 1,
      "Unable to locate RODEDEZU.DAT -- nothing done.",
      "zonefix: RODEDEZU.DAT not found in DIR/WC30 or along PATH; nothing written"};
  cases[RunEnd::kUserFileMissing] = {
      [](Board& b) { b.board.WriteConfig(); }, 1, "UNABLE TO LOCATE " + path,
      "zonefix: " + path + " not found at DIR/WC30/DATA/ALLUSERS.DAT; nothing written"};
  cases[RunEnd::kNotDiskFile] = {[&](Board& b) {
                                   users("Y")(b);
                                   b.guard.access_answer.disk_file = false;
                                 },
                                 1, "ALLUSERS.DAT is not a disk file -- nothing done.",
                                 "zonefix: " + path + " is not a disk file; nothing written"};
  cases[RunEnd::kNoRecordLength] = {
      file(UserFileBuilder(0).Bytes()), 1,
      "ALLUSERS.DAT header gives no record length -- nothing done.",
      "zonefix: " + path + " gives no record length; nothing written"};
  cases[RunEnd::kRecordsTooShort] = {
      file(UserFileBuilder(64).Bytes()), 1,
      "ALLUSERS.DAT records of 64 bytes are too short -- nothing done.",
      "zonefix: " + path + " records too short; nothing written"};
  cases[RunEnd::kRecordsTooLong] = {
      file(UserFileBuilder(40000).Bytes()), 1,
      "ALLUSERS.DAT records of 40000 bytes are too long -- nothing done.",
      "zonefix: " + path + " records too long; nothing written"};
  cases[RunEnd::kTooManyRecords] = {
      file(UserFileBuilder(107).Trailing(std::size_t{107} * 65537).Bytes()), 1,
      "ALLUSERS.DAT holds more than 65535 records -- nothing done.",
      "zonefix: " + path + " holds too many records; nothing written"};
  cases[RunEnd::kReadOnly] = {[&](Board& b) {
                                users("Y")(b);
                                b.guard.access_answer.writable = false;
                                b.guard.access_answer.read_only_mount = true;
                                b.guard.access_answer.reason = "Read-only file system";
                              },
                              1, "ALLUSERS.DAT IS READ-ONLY -- nothing done.",
                              "zonefix: " + path + " cannot be written; nothing written"};
  cases[RunEnd::kCannotWrite] = {[&](Board& b) {
                                   users("Y")(b);
                                   b.guard.access_answer.writable = false;
                                   b.guard.access_answer.reason = "Too many open files";
                                 },
                                 1, "ALLUSERS.DAT CANNOT BE WRITTEN -- nothing done.",
                                 "zonefix: " + path + " cannot be written; nothing written"};
  cases[RunEnd::kInUse] = {[&](Board& b) {
                             users("Y")(b);
                             b.guard.holders_answer.holders = {{42, "boardemu"}};
                           },
                           1, "ALLUSERS.DAT IS IN USE -- nothing done.",
                           "zonefix: " + path + " in use by another process; nothing written"};
  cases[RunEnd::kBackupFailed] = {[&](Board& b) {
                                    users("Y")(b);
                                    b.guard.backup_answer.message = "No space left on device";
                                  },
                                  1, "BACKUP OF ALLUSERS.DAT FAILED -- nothing done.",
                                  "zonefix: backup of " + path + " failed; nothing written"};
  cases[RunEnd::kNoBackupPossible] = {
      [&](Board& b) {
        users("Y")(b);
        b.guard.access_answer.free_bytes = 10;
        b.guard.access_answer.size = 11;
      },
      1, "NO BACKUP OF ALLUSERS.DAT CAN BE MADE -- nothing done.",
      "zonefix: no backup of " + path + " can be made; nothing written"};
  cases[RunEnd::kBackupRecordLength] = {
      [&](Board& b) {
        users("Y")(b);
        b.UndoFrom(UserFileBuilder(256).Add({.name = "ANN LEE"}).Bytes());
      },
      1, "BACKUP RECORD LENGTH DIFFERS -- nothing done.",
      "zonefix: record length differs from the backup's; nothing written"};
  cases[RunEnd::kNothingToPutBack] = {
      [&](Board& b) {
        users("Y")(b);
        b.UndoFrom(ThreeUsers());
      },
      1, "NOTHING TO PUT BACK: ALLUSERS.DAT IS AS IN THE BACKUP -- nothing done.",
      "zonefix: " + path + " is as in the backup; nothing to put back"};
  // Reads: the configuration, the header for the prompt and for the walk, record 1, record 2.
  cases[RunEnd::kServiceError] = {
      [&](Board& b) {
        users("Y")(b);
        b.board.dos.fs.FailCall(HostCall::kRead, platform::HostError::kDeviceFault, 5);
      },
      4, "ECode error: 287, Element: 0",
      "zonefix: DOS service error 287 after 1 records read, 1 rewritten"};
  cases[RunEnd::kFault] = {[&](Board& b) {
                             users("Y")(b);
                             b.keyboard = std::make_unique<FaultingKeyboard>(b.board.console.clock);
                             b.board.state().host->keyboard = b.keyboard.get();
                           },
                           3, " ++ TRACEBACK: 9",
                           "zonefix: run-time fault 9 after 0 records read, 0 rewritten"};
  cases[RunEnd::kStopped] = {[&](Board& b) {
                               users("Y")(b);
                               b.stop = std::make_unique<StopAfterSecondRecord>(b.board.state());
                               b.board.state().host->stop = b.stop.get();
                             },
                             128 + 15, "",
                             "zonefix: stopped by signal 15 after 2 records read, 1 rewritten"};
  return cases;
}

// One way the checks before the screen refuse a run: one line on standard error, no screen.
struct CheckCase {
  std::function<void(testing::DosFixture&, RunOptions&)> set_up;
  int status;
  std::string line;  // the line on standard error, which is its summary; "DIR" is drive C
};

std::map<RunEnd, CheckCase> CheckCases() {
  std::map<RunEnd, CheckCase> cases;
  cases[RunEnd::kPlanRefused] = {
      [](testing::DosFixture& f, RunOptions& o) { o.plan_path = f.temp.Path("no.plan"); }, 2,
      "zonefix: cannot read plan file 'DIR/no.plan': No such file or directory"};
  cases[RunEnd::kDosboxConfRefused] = {
      [](testing::DosFixture& f, RunOptions& o) {
        o.dosbox_config_paths = {f.temp.Path("no.conf")};
      },
      2, "zonefix: cannot read the DOSBox config 'DIR/no.conf': No such file or directory"};
#ifndef _WIN32  // the memory host's paths are of the POSIX form, which configs read as foreign
  // Two of the emulator's own configs hold the working directory on drive C, at two roots.
  cases[RunEnd::kConfigsDisagree] = {
      [](testing::DosFixture& f, RunOptions&) {
        f.temp.WriteFile("dos/WC30/dosbox.conf", "[autoexec]\nmount c " + f.temp.path() + "\n");
        f.temp.WriteFile("home/.dosbox/dosbox-0.74-3.conf",
                         "[autoexec]\nmount c " + f.temp.Path("dos") + "\n");
        f.env.Set("HOME", f.temp.Path("home"));
        f.Boot("dos/WC30");
        f.env.Unset("ZONEFIX_DRIVE_C");
      },
      1, ""};
#endif
  cases[RunEnd::kOffDrives] = {[](testing::DosFixture& f, RunOptions&) { f.BootAt("/elsewhere"); },
                               1, ""};
  cases[RunEnd::kBackupDirRefused] = {
      [](testing::DosFixture& f, RunOptions& o) { o.backup_dir = f.temp.Path("keep"); }, 1,
      "zonefix: the backup directory 'DIR/keep' cannot be used: No such file or directory"};
  cases[RunEnd::kUndoRefused] = {
      [](testing::DosFixture& f, RunOptions& o) { o.undo_path = f.temp.Path("no.bak"); }, 1,
      "zonefix: cannot open backup 'DIR/no.bak': No such file or directory"};
  cases[RunEnd::kUndoPlanRefused] = {[](testing::DosFixture& f, RunOptions& o) {
                                       f.temp.WriteFile("old.bak", ThreeUsers());
                                       f.temp.WriteFile("old.bak.plan",
                                                        "old 555\nnew 556\nexchanges 201\n");
                                       o.undo_path = f.temp.Path("old.bak");
                                     },
                                     2, ""};
  cases[RunEnd::kReportRefused] = {
      [](testing::DosFixture& f, RunOptions& o) {
        f.temp.WriteFile("moves.csv", "kept\n");
        o.report_path = f.temp.Path("moves.csv");
      },
      1, "zonefix: report file 'DIR/moves.csv' already exists; name a new file"};
  cases[RunEnd::kImageRefused] = {
      [](testing::DosFixture& f, RunOptions&) {
        f.temp.WriteFile("blank.img", std::string(4096, '\0'));
        f.env.Set("ZONEFIX_DRIVE_D", f.temp.Path("blank.img"));
      },
      1,
      "zonefix: DIR/blank.img: no FAT boot sector (no jump instruction at its start) and no MBR "
      "partition table (drive D:, from ZONEFIX_DRIVE_D)"};
  cases[RunEnd::kBoardDirRefused] = {
      [](testing::DosFixture&, RunOptions& o) { o.board_dir = "C:\\NOWHERE"; }, 1,
      "zonefix: --board-dir C:\\NOWHERE: no such directory"};
  return cases;
}

// Runs the checks before the screen on `f` as main does, up to the first refusal.
RunEnd RunChecks(testing::DosFixture& f, RunObjects& objects, platform::OutputSink& errors) {
  ProgramState& state = f.state();
  RunEnd end = ReadPlanOption(f.fs, state.options, objects, errors);
  const dos::DriveVariables variables(f.env);
  if (end == RunEnd::kRunning)
    end = ReadDriveConfigs(f.fs, variables, state.options, objects, errors);
  if (end != RunEnd::kRunning) return end;
  const dos::EnvironmentWithDrives environment(f.env, objects.drives);
  platform::fat::ImageFileSystem images(f.fs);
  end = MountImageDrives(images, environment, state.options, errors);
  if (end != RunEnd::kRunning) return end;
  testing::FakeFileGuard guard;
  return CheckBeforeScreen(f.fs, &guard, f.machine(), environment, state.options, objects, errors);
}

// Each of `text`'s "DIR" as the host path of drive C.
std::string WithDirectory(std::string text, const std::string& directory) {
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at)) {
    text.replace(at, 3, directory);
    at += directory.size();
  }
  return text;
}

TEST(RunEndTableTest, EveryWayARunEndsShowsItsLinesAndStatus) {
  const std::map<RunEnd, BoardCase> boards = BoardCases();
  const std::map<RunEnd, CheckCase> checks = CheckCases();
  for (const RunEndRow& row : RunEndTable()) {
    const int number = static_cast<int>(row.end);
    SCOPED_TRACE("run end " + std::to_string(number) + ": " + row.summary);
    if (const auto found = boards.find(row.end); found != boards.end()) {
      const BoardCase& c = found->second;
      Board b;
      c.set_up(b);
      EXPECT_EQ(b.board.Run(), c.status);
      EXPECT_EQ(row.status, row.end == RunEnd::kStopped ? 128 : c.status);
      EXPECT_EQ(b.board.state().EndReason, number);
      EXPECT_EQ(std::string(row.screen).empty(), c.screen.empty());
      if (!c.screen.empty()) {
        EXPECT_TRUE(b.Shows(c.screen)) << c.screen;
      }
      // The summary's first line as written, without its line end.
      std::string summary =
          ProgramLine(RunSummaryLines(b.board.state(), b.board.run.plan.rule).front());
      summary.pop_back();
      EXPECT_EQ(summary, WithDirectory(c.summary, b.board.dos.temp.path()));
      // Within 80 columns but for the host path a missing file was looked for at.
      const std::size_t looked = b.board.state().LookedAt.size();
      EXPECT_LE(summary.size() - looked, 80u);
      // Nothing done means nothing written and no backup kept.
      if (c.status == 1) {
        EXPECT_EQ(b.board.dos.fs.Count(HostCall::kWrite), 0);
        EXPECT_EQ(b.board.state().BackupPath, "");
      }
    } else if (const auto check = checks.find(row.end); check != checks.end()) {
      const CheckCase& c = check->second;
      testing::DosFixture f;
      c.set_up(f, f.state().options);
      RunObjects objects;
      testing::RecordingOutput errors;
      EXPECT_EQ(RunChecks(f, objects, errors), row.end);
      EXPECT_EQ(row.status, c.status);
      EXPECT_STREQ(row.screen, "");
      const std::string said = errors.All();
      ASSERT_FALSE(said.empty());
      EXPECT_EQ(said.back(), '\n');
      if (!c.line.empty()) {
        EXPECT_EQ(said, WithDirectory(c.line, f.temp.path()) + "\n");
      }
      RunEndValues values;
      values.line = said.substr(0, said.size() - 1);
      EXPECT_EQ(FillIn(row.summary, values), values.line);
      // A refusal before the screen leaves no report behind.
      EXPECT_EQ(objects.report, nullptr);
    } else {
      // The terminal's refusal comes from the console, which only a real terminal has: its
      // lines are checked end to end (tests/e2e/tty_endings.sh); here its row's shape. So are
      // the disagreeing configs on Windows (tests/e2e/headless_default_configs.sh on POSIX).
#ifdef _WIN32
      if (row.end == RunEnd::kConfigsDisagree) {
        EXPECT_EQ(row.status, 1);
        EXPECT_STREQ(row.summary, "{line}");
        continue;
      }
#endif
      EXPECT_EQ(row.end, RunEnd::kTerminalRefused);
      EXPECT_EQ(row.status, 1);
      EXPECT_STREQ(row.summary, "{line}");
    }
  }
}

// The manual's .TP entries between the line `from` and the next section heading: each tag
// and the text below it, macros, quotes and escapes taken off, lines joined by blanks.
std::vector<std::pair<std::string, std::string>> ManualEntries(const std::string& from) {
  std::ifstream in(std::string(ZONEFIX_SOURCE_DIR) + "/doc/zonefix.1");
  std::vector<std::pair<std::string, std::string>> entries;
  const auto plain = [](std::string line) {
    if (line.starts_with('.'))
      line = line.find(' ') == std::string::npos ? "" : line.substr(line.find(' ') + 1);
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line.compare(i, 2, "\\-") == 0) {
        text += '-';
        ++i;
      } else if (line.compare(i, 4, "\\(em") == 0) {
        text += '-';
        i += 3;
      } else if (line.compare(i, 3, "\\fI") == 0 || line.compare(i, 3, "\\fP") == 0) {
        i += 2;
      } else if (line[i] != '"') {
        text += line[i];
      }
    }
    return text;
  };
  bool inside = false;
  bool tag = false;
  for (std::string line; std::getline(in, line);) {
    if (line == from) {
      inside = true;
      continue;
    }
    if (inside && (line.starts_with(".SH ") || line.starts_with(".SS "))) break;
    if (!inside) continue;
    if (line == ".TP") {
      tag = true;
    } else if (tag) {
      entries.emplace_back(plain(line), "");
      std::erase(entries.back().first, ' ');
      tag = false;
    } else if (!entries.empty() && !line.starts_with(".PP")) {
      std::string& text = entries.back().second;
      text += (text.empty() ? "" : " ") + plain(line);
    }
  }
  return entries;
}

// The status of every way a run ends, as the manual gives it under its reason's name, and
// every exit status with the meaning --help gives it.
TEST(RunEndTableTest, TheManualGivesEveryRowItsStatus) {
  std::map<std::string, std::string> manual;
  for (const auto& [reason, text] : ManualEntries(".SS \"The JSON summary\"")) {
    manual[reason] = text.substr(0, text.find(' '));
  }
  for (const RunEndRow& row : RunEndTable()) {
    SCOPED_TRACE(row.reason);
    ASSERT_TRUE(manual.contains(row.reason));
    EXPECT_EQ(manual[row.reason],
              row.end == RunEnd::kStopped ? "128+n" : std::to_string(row.status));
  }
  const auto statuses = ManualEntries(".SH \"EXIT STATUS\"");
  ASSERT_EQ(statuses.size(), ExitStatusTable().size());
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const ExitStatusRow& row = ExitStatusTable()[i];
    EXPECT_EQ(statuses[i].first, lower(row.status));
    EXPECT_TRUE(lower(statuses[i].second).starts_with(lower(row.meaning))) << statuses[i].second;
  }
  // Each status of a row is one the table names.
  for (const RunEndRow& row : RunEndTable()) {
    const std::string status = row.end == RunEnd::kStopped ? "128+N" : std::to_string(row.status);
    EXPECT_TRUE(std::any_of(ExitStatusTable().begin(), ExitStatusTable().end(),
                            [&](const ExitStatusRow& s) { return status == s.status; }))
        << row.reason;
  }
}

// The plan in force is resolved once, before the screen: the plan file's or the built-in one,
// under the rule of --any-form or the plan's rule line; the command line's options stay as
// given.
TEST(PlanInForceTest, TheRuleComesFromTheCommandLineOrThePlanFile) {
  struct Case {
    bool any_form;      // --any-form given
    const char* rule;   // the plan file's rule line; nullptr: no plan file
    MoveRule in_force;  // the rule of the plan in force
  };
  const Case cases[] = {
      {false, nullptr, MoveRule::kPositional}, {true, nullptr, MoveRule::kAnyForm},
      {false, "", MoveRule::kPositional},      {false, "rule any-form\n", MoveRule::kAnyForm},
      {true, "", MoveRule::kAnyForm},          {true, "rule positional\n", MoveRule::kAnyForm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.any_form ? "--any-form " : "") + (c.rule ? c.rule : "built in"));
    testing::DosFixture f;
    f.Boot();
    RunOptions& options = f.state().options;
    options.any_form = c.any_form;
    if (c.rule != nullptr) {
      f.temp.WriteFile("split.plan", std::string("old 555\nnew 556\nexchanges 201\n") + c.rule);
      options.plan_path = f.temp.Path("split.plan");
    }
    RunObjects objects;
    testing::RecordingOutput errors;
    ASSERT_EQ(RunChecks(f, objects, errors), RunEnd::kRunning) << errors.All();
    EXPECT_EQ(objects.plan.rule, c.in_force);
    EXPECT_EQ(objects.plan.old_area_code, c.rule != nullptr ? "555" : "714");
    EXPECT_EQ(options.any_form, c.any_form);
  }
}

TEST(RunEndTableTest, AServiceErrorNamesWhatFailedOnStandardError) {
  struct Case {
    const char* what;
    HostCall call;
    platform::HostError error;
    int nth;
    const char* file;  // the board file that fails, whose host path stands for "HOST"
    std::string line;  // after "zonefix: "
  };
  const char* users = BoardFixture::kUserFile;
  const char* config = BoardFixture::kConfigFile;
  const Case cases[] = {
      // The configuration's own failures name the configuration, not the user file, whose
      // path is not yet known.
      {"config open", HostCall::kOpen, platform::HostError::kDeviceFault, 1, config,
       "opening RODEDEZU.DAT (HOST): Input/output error (DOS error 287)"},
      {"config read", HostCall::kRead, platform::HostError::kDeviceFault, 1, config,
       "reading RODEDEZU.DAT (HOST): Input/output error (DOS error 287)"},
      {"read", HostCall::kRead, platform::HostError::kDeviceFault, 5, users,
       "reading record 2 of C:\\WC30\\DATA\\ALLUSERS.DAT (HOST): Input/output error (DOS error "
       "287)"},
      {"header", HostCall::kRead, platform::HostError::kDeviceFault, 3, users,
       "reading the header of C:\\WC30\\DATA\\ALLUSERS.DAT (HOST): Input/output error (DOS error "
       "287)"},
      {"disk full", HostCall::kWrite, platform::HostError::kNoSpace, 1, users,
       "writing record 1 of C:\\WC30\\DATA\\ALLUSERS.DAT (HOST): No space left on device (DOS "
       "error 295)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.board.WriteBoard(ThreeUsers());
    b.board.console.keyboard.Type('Y');
    b.board.dos.fs.FailCall(c.call, c.error, c.nth);
    EXPECT_EQ(b.board.Run(), 4);
    std::string line = c.line;
    const std::string host = b.board.dos.temp.Path(c.file);
    line.replace(line.find("HOST"), 4, host);
    // After the line that named the user file before the prompt, once it was found.
    const std::string named =
        c.file == users ? "zonefix: ALLUSERS.DAT is " + host + " (3 records)\n" : "";
    EXPECT_EQ(b.errors.All(), named + "zonefix: " + line + "\n");
  }
}

// The statuses the table of run ends gives, as the manual writes them ("128+" for a signal's).
std::set<std::string> TableStatuses() {
  std::set<std::string> statuses;
  for (const RunEndRow& row : RunEndTable()) {
    statuses.insert(row.status == kExitSignalBase ? "128+" : std::to_string(row.status));
  }
  return statuses;
}

// The tags of the manual's EXIT STATUS section (".B 0", ".BI 128+ n" after each .TP).
std::set<std::string> ManualStatuses() {
  std::ifstream in(std::string(ZONEFIX_SOURCE_DIR) + "/doc/zonefix.1");
  std::set<std::string> statuses;
  bool inside = false;
  bool tag = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH")) inside = line == ".SH \"EXIT STATUS\"";
    if (inside && tag) {
      std::istringstream words(line);
      std::string macro;
      std::string status;
      words >> macro >> status;
      statuses.insert(status);
    }
    tag = inside && line == ".TP";
  }
  return statuses;
}

TEST(RunEndTableTest, TheManualAndTheHelpListEveryExitStatusOfTheTable) {
  // The manual holds the one table of exit statuses for the operator; the run ends (and main,
  // whose answers, misuse and set-up failures take statuses of the table) give no other.
  EXPECT_EQ(ManualStatuses(), TableStatuses());
  const std::string help = HelpText();
  // The paragraph unwrapped: a status may end a line of --help.
  std::string exit_line = help.substr(help.find("Exit status:"));
  std::replace(exit_line.begin(), exit_line.end(), '\n', ' ');
  for (const std::string& status : TableStatuses()) {
    EXPECT_NE(exit_line.find(status == "128+" ? "128+N" : " " + status + " "), std::string::npos)
        << status << " in: " << exit_line;
  }
}

}  // namespace
}  // namespace zonefix
