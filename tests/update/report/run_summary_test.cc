#include "update/report/run_summary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "errors/run_end.h"
#include "platform/console/stop_signal.h"
#include "platform/host.h"
#include "state/program_line.h"
#include "support/board_fixture.h"
#include "support/fake_file_guard.h"
#include "support/run_end_doubles.h"
#include "support/user_file_builder.h"

namespace zonefix {
namespace {

using testing::BoardFixture;
using testing::FaultingKeyboard;
using testing::HostCall;
using testing::StopAfterSecondRecord;
using testing::SummaryLines;
using testing::ThreeUsers;
using testing::UserFileBuilder;

// The doubles a case puts in the place of the board's own.
struct Doubles {
  std::unique_ptr<FaultingKeyboard> keyboard;
  std::unique_ptr<StopAfterSecondRecord> stop;
  std::unique_ptr<testing::FakeFileGuard> guard;  // makes the run back the file up
};

// Gives the board a guard, so that the run makes a backup, "<user file>.bak".
void Guarded(BoardFixture& board, Doubles& doubles) {
  doubles.guard = std::make_unique<testing::FakeFileGuard>();
  board.state().host->guard = doubles.guard.get();
}

TEST(RunSummaryTest, LinesForEachWayARunEnds) {
  const std::string file = "C:\\WC30\\DATA\\ALLUSERS.DAT";
  enum Files { kBoth, kNoConfig, kNoUsers, kUnusableUsers };
  struct Case {
    const char* what;
    Files files;
    const char* keys;
    std::function<void(BoardFixture&, Doubles&)> set_up;
    int status;
    std::string summary;
    bool not_found;           // the hint applies when drive C is not mapped
    bool backed_up = false;   // the summary ends naming the backup the run made
    std::string advice = {};  // what to do, after the backup's name
  };
  const auto nothing = [](BoardFixture&, Doubles&) {};
  const Case cases[] = {
      {"updated", kBoth, "Y", nothing, 0, "3 records read, 2 rewritten in " + file, false},
      {"dry run", kBoth, "Y", [](BoardFixture& b, Doubles&) { b.state().options.dry_run = true; },
       0, "dry run: 3 records read, 2 to rewrite in " + file, false},
      // A missing file names where it was looked for.
      {"no RODEDEZU.DAT", kNoConfig, "Y", nothing, 1,
       "RODEDEZU.DAT not found in /scratch/WC30 or along PATH; nothing written", true},
      {"no ALLUSERS.DAT", kNoUsers, "Y", nothing, 1,
       file + " not found at /scratch/WC30/DATA/ALLUSERS.DAT; nothing written", true},
      {"cancelled", kBoth, "n", nothing, 1, "cancelled at the prompt; nothing written", false},
      {"escape", kBoth, "\x1b", nothing, 1, "cancelled at the prompt; nothing written", false},
      {"end of input", kBoth, "", nothing, 1, "end of input at the prompt; nothing written", false},
      {"refused", kUnusableUsers, "Y", nothing, 1,
       file + " gives no record length; nothing written", false},
      // Reads: the configuration, the header for the prompt and for the walk, record 1, record 2.
      {"service error", kBoth, "Y",
       [](BoardFixture& b, Doubles&) {
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 5);
       },
       4, "DOS service error 261 after 1 records read, 1 rewritten", false, false,
       "\nrun zonefix again to finish"},
      {"fault", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         d.keyboard = std::make_unique<FaultingKeyboard>(b.console.clock);
         b.state().host->keyboard = d.keyboard.get();
       },
       3, "run-time fault 9 after 0 records read, 0 rewritten", false},
      {"stopped", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         d.stop = std::make_unique<StopAfterSecondRecord>(b.state());
         b.state().host->stop = d.stop.get();
       },
       128 + 15, "stopped by signal 15 after 2 records read, 1 rewritten", false},
      {"updated after a backup", kBoth, "Y", Guarded, 0, "3 records read, 2 rewritten in " + file,
       false, true},
      // The backup is named also when the run fails after it, where the undo matters most.
      {"service error after a backup", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         Guarded(b, d);
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 5);
       },
       4, "DOS service error 261 after 1 records read, 1 rewritten", false, true,
       "\nrun zonefix again to finish, or --undo the backup to put them back"},
      // A run to be backed up that ends before its first write says why there is no backup.
      {"service error before the first write, with a guard", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         Guarded(b, d);
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 4);
       },
       4,
       "DOS service error 261 after 0 records read, 0 rewritten\nno backup made: "
       "nothing was rewritten",
       false},
      {"cancelled with a guard", kBoth, "n", Guarded, 1, "cancelled at the prompt; nothing written",
       false},
      {"dry run with a guard", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         Guarded(b, d);
         b.state().options.dry_run = true;
       },
       0, "dry run: 3 records read, 2 to rewrite in " + file, false},
  };
  for (const Case& c : cases) {
    BoardFixture board;
    Doubles doubles;
    if (c.files == kBoth) board.WriteBoard(ThreeUsers());
    if (c.files == kNoConfig) board.dos.temp.WriteFile(BoardFixture::kUserFile, ThreeUsers());
    if (c.files == kNoUsers) board.WriteConfig();
    if (c.files == kUnusableUsers) board.WriteBoard(UserFileBuilder(0).Bytes());
    board.console.keyboard.TypeText(c.keys);
    c.set_up(board, doubles);
    EXPECT_EQ(board.Run(), c.status) << c.what;
    const std::string backup =
        c.backed_up
            ? "\nthe file as it was is in " + board.dos.temp.Path(BoardFixture::kUserFile) + ".bak"
            : "";
    EXPECT_EQ(SummaryLines(board.state(), board.run.plan.rule), c.summary + backup + c.advice)
        << c.what;
    HintFacts facts;
    facts.working_directory = "/srv/elsewhere";
    const std::vector<std::string> hint = BoardNotFoundHint(board.state(), facts);
    if (c.not_found) {
      ASSERT_EQ(hint.size(), 1u) << c.what;
      EXPECT_NE(hint[0].find("ZONEFIX_DRIVE_C="), std::string::npos) << c.what;
      EXPECT_NE(hint[0].find("--dosbox-conf"), std::string::npos) << c.what;
      EXPECT_EQ(hint[0].find('\n'), std::string::npos) << c.what;
    } else {
      EXPECT_TRUE(hint.empty()) << c.what;
    }
    facts.mapped[dos::kDriveC] = true;
    EXPECT_TRUE(BoardNotFoundHint(board.state(), facts).empty()) << c.what;  // C was mapped
  }
}

// The hint for a user file not found on an unmapped drive: when the working directory ends
// with the way to the data directory, the line to paste and the mount line, in the host's
// terms.
TEST(BoardNotFoundHintTest, GivesTheReadyLineWhereTheWorkingDirectoryShowsTheDrive) {
  const struct {
    const char* working_directory;
    const char* user_file;
    std::vector<std::string> after_first;  // the lines after the first
  } cases[] = {
      {"/home/sysop/dos/WC30",
       "C:\\WC30\\DATA\\ALLUSERS.DAT",
       {"this directory is C:\\WC30 of the board's configuration when drive C is "
        "/home/sysop/dos; to run on it, paste: ZONEFIX_DRIVE_C=/home/sysop/dos zonefix",
        "or add to the [autoexec] section of the emulator's config: mount c /home/sysop/dos"}},
      // The deepest match wins; names match without case.
      {"/srv/dos/wc30/data",
       "C:\\WC30\\DATA\\ALLUSERS.DAT",
       {"this directory is C:\\WC30\\DATA of the board's configuration when drive C is "
        "/srv/dos; to run on it, paste: ZONEFIX_DRIVE_C=/srv/dos zonefix",
        "or add to the [autoexec] section of the emulator's config: mount c /srv/dos"}},
      // A root that needs quoting in the shell and in the config.
      {"/srv/it's a board/WC30",
       "C:\\WC30\\DATA\\ALLUSERS.DAT",
       {"this directory is C:\\WC30 of the board's configuration when drive C is /srv/it's a "
        "board; to run on it, paste: ZONEFIX_DRIVE_C='/srv/it'\\''s a board' zonefix",
        "or add to the [autoexec] section of the emulator's config: mount c \"/srv/it's a "
        "board\""}},
      {"C:\\DOSBox\\c\\WC30",
       "C:\\WC30\\DATA\\ALLUSERS.DAT",
       {"this folder is C:\\WC30 of the board's configuration when drive C is "
        "C:\\DOSBox\\c; to run on it, paste: set \"ZONEFIX_DRIVE_C=C:\\DOSBox\\c\" && zonefix",
        "or add to the [autoexec] section of the emulator's config: mount c C:\\DOSBox\\c"}},
      // No tail matches, or the drive would be the host's root itself: the first line only.
      {"/home/sysop/boards/TEST", "C:\\WC30\\DATA\\ALLUSERS.DAT", {}},
      {"/WC30", "C:\\WC30\\DATA\\ALLUSERS.DAT", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.working_directory);
    auto state = std::make_unique<ProgramState>();
    state->EndReason = static_cast<int16_t>(RunEnd::kUserFileMissing);
    state->UserFilePath = c.user_file;
    HintFacts facts;
    facts.working_directory = c.working_directory;
    const std::vector<std::string> hint = BoardNotFoundHint(*state, facts);
    ASSERT_EQ(hint.size(), 1 + c.after_first.size());
    const bool windows = c.working_directory[1] == ':';
    EXPECT_EQ(hint[0], windows ? "drive C is the Windows drive C:\\ since it is not mapped; map "
                                 "it to the board's drive with ZONEFIX_DRIVE_C=FOLDER or "
                                 "--dosbox-conf FILE"
                               : "drive C is the host root / since it is not mapped; map it to "
                                 "the board's drive with ZONEFIX_DRIVE_C=DIRECTORY or "
                                 "--dosbox-conf FILE");
    EXPECT_EQ(std::vector<std::string>(hint.begin() + 1, hint.end()), c.after_first);
  }
  // A data directory on another drive that is not mapped names that drive.
  auto state = std::make_unique<ProgramState>();
  state->EndReason = static_cast<int16_t>(RunEnd::kUserFileMissing);
  state->UserFilePath = "D:\\BBS\\DATA\\ALLUSERS.DAT";
  HintFacts facts;
  facts.working_directory = "/srv/d/BBS";
  EXPECT_EQ(BoardNotFoundHint(*state, facts),
            (std::vector<std::string>{
                "drive D is not mapped; map it with ZONEFIX_DRIVE_D=DIRECTORY or --dosbox-conf "
                "FILE",
                "this directory is D:\\BBS of the board's configuration when drive D is /srv/d; "
                "to run on it, paste: ZONEFIX_DRIVE_D=/srv/d zonefix",
                "or add to the [autoexec] section of the emulator's config: mount d /srv/d"}));
  facts.mapped[3] = true;
  EXPECT_TRUE(BoardNotFoundHint(*state, facts).empty());
}

TEST(RunSummaryTest, CountsThePhonesInOtherFormsBeforeTheBackup) {
  // Record 1 stays by position but moves as a number; record 2 moves by position only.
  UserFileBuilder users(128);
  users.Add({.name = "ANN LEE", .voice = "(714) 242-1234", .data = "1-714-989-0000"})
      .Add({.name = "BOB ROSS", .voice = "7141242000"});
  const std::string file = "C:\\WC30\\DATA\\ALLUSERS.DAT";
  const struct {
    bool any_form;
    std::string summary;
  } cases[] = {
      {false, "2 records read, 1 rewritten in " + file +
                  "\n2 numbers in other forms left alone, see --report"
                  "\n1 numbers moved by position only, see --report"},
      {true, "2 records read, 1 rewritten in " + file +
                 "\n2 numbers in other forms moved, see --report"
                 "\n1 numbers in other forms left alone, see --report"},
  };
  for (const auto& c : cases) {
    BoardFixture board;
    Doubles doubles;
    Guarded(board, doubles);
    board.WriteBoard(users.Bytes());
    board.console.keyboard.TypeText("Y");
    board.run.plan.rule = c.any_form ? MoveRule::kAnyForm : MoveRule::kPositional;
    EXPECT_EQ(board.Run(), 0);
    EXPECT_EQ(SummaryLines(board.state(), board.run.plan.rule),
              c.summary + "\nthe file as it was is in " +
                  board.dos.temp.Path(BoardFixture::kUserFile) + ".bak");
  }

  // Each count alone.
  const struct {
    bool any_form;
    int32_t moved, left_alone;
    std::string part;
  } alone[] = {
      {false, 0, 12, "\n12 numbers in other forms left alone, see --report"},
      {false, 3, 0, "\n3 numbers moved by position only, see --report"},
      {true, 12, 0, "\n12 numbers in other forms moved, see --report"},
      {true, 0, 3, "\n3 numbers in other forms left alone, see --report"},
      {true, 0, 0, ""},
  };
  for (const auto& c : alone) {
    ProgramState state;
    state.UserFilePath = file;
    state.OtherFormsMoved = c.moved;
    state.OtherFormsLeftAlone = c.left_alone;
    EXPECT_EQ(SummaryLines(state, c.any_form ? MoveRule::kAnyForm : MoveRule::kPositional),
              "0 records read, 0 rewritten in " + file + c.part);
  }
}

TEST(RunSummaryTest, JsonStringsEscapeWhatJsonMustAndKeepUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\WC30", "\"C:\\\\WC30\""},
      {"a \"b\"", "\"a \\\"b\\\"\""},
      {"tab\tline\n\x01\x7f", "\"tab\\u0009line\\u000a\\u0001\\u007f\""},
      {"J\xc3\xbcrgen \xe2\x95\x94 \xf0\x9f\x93\x9e",
       "\"J\xc3\xbcrgen \xe2\x95\x94 \xf0\x9f\x93\x9e\""},
      // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
      {"\x80|\xc3|\xc0\xaf|\xed\xa0\x80",
       "\"\\ufffd|\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << text;
}

// A backup in a directory of 90 characters stays on a line of its own: every line with the
// counts fits 80 columns, and the first keeps its form for scripts that read it.
TEST(RunSummaryTest, ALongBackupPathLeavesTheCountLinesWithin80Columns) {
  ProgramState state;
  state.UserFilePath = "C:\\WC30\\DATA\\ALLUSERS.DAT";
  state.RecordsRead = 20000;
  state.RecordsFixed = 12345;
  state.OtherFormsLeftAlone = 1234;
  state.OtherFormsMoved = 567;
  const std::string directory = "/srv/boards/" + std::string(78, 'd');
  ASSERT_EQ(directory.size(), 90u);
  state.BackupPath = directory + "/ALLUSERS.DAT.20270105-011200.bak";
  const std::vector<std::string> lines = RunSummaryLines(state, MoveRule::kPositional);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "20000 records read, 12345 rewritten in C:\\WC30\\DATA\\ALLUSERS.DAT");
  EXPECT_EQ(lines[3], "the file as it was is in " + state.BackupPath);
  for (const std::string& line : {lines[0], lines[1], lines[2]}) {
    EXPECT_LE(ProgramLine(line).size() - 1, 80u) << line;
  }
}

}  // namespace
}  // namespace zonefix
