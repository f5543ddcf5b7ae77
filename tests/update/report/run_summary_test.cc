#include "update/report/run_summary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/console/stop_signal.h"
#include "platform/host.h"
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

TEST(RunSummaryTest, OneLineForEachWayARunEnds) {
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
      {"no RODEDEZU.DAT", kNoConfig, "Y", nothing, 1, "RODEDEZU.DAT not found; nothing written",
       true},
      {"no ALLUSERS.DAT", kNoUsers, "Y", nothing, 1, file + " not found; nothing written", true},
      {"cancelled", kBoth, "n", nothing, 1, "cancelled at the prompt; nothing written", false},
      {"escape", kBoth, "\x1b", nothing, 1, "cancelled at the prompt; nothing written", false},
      {"end of input", kBoth, "", nothing, 1, "end of input at the prompt; nothing written", false},
      {"refused", kUnusableUsers, "Y", nothing, 1,
       file + " gives no record length; nothing written", false},
      // Reads: the configuration, the header, record 1, record 2.
      {"service error", kBoth, "Y",
       [](BoardFixture& b, Doubles&) {
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 4);
       },
       4, "DOS service error 261 after 1 records read, 1 rewritten", false, false,
       "; run zonefix again to finish"},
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
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 4);
       },
       4, "DOS service error 261 after 1 records read, 1 rewritten", false, true,
       "; run zonefix again to finish, or --undo the backup to put them back"},
      // A run to be backed up that ends before its first write says why there is no backup.
      {"service error before the first write, with a guard", kBoth, "Y",
       [](BoardFixture& b, Doubles& d) {
         Guarded(b, d);
         b.dos.fs.FailCall(HostCall::kRead, platform::HostError::kAccessDenied, 3);
       },
       4,
       "DOS service error 261 after 0 records read, 0 rewritten; no backup made: "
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
            ? "; the file as it was is in " + board.dos.temp.Path(BoardFixture::kUserFile) + ".bak"
            : "";
    EXPECT_EQ(RunSummary(board.state(), board.run.plan.rule), c.summary + backup + c.advice)
        << c.what;
    const std::string hint = BoardNotFoundHint(board.state(), false);
    if (c.not_found) {
      EXPECT_NE(hint.find("ZONEFIX_DRIVE_C="), std::string::npos) << c.what;
      EXPECT_NE(hint.find("--dosbox-conf"), std::string::npos) << c.what;
      EXPECT_EQ(hint.find('\n'), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(hint, "") << c.what;
    }
    EXPECT_EQ(BoardNotFoundHint(board.state(), true), "") << c.what;  // C was mapped
  }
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
                  "; 2 numbers in other forms left alone, 1 moved by position only, see --report"},
      {true, "2 records read, 1 rewritten in " + file +
                 "; 2 numbers in other forms moved, 1 left alone, see --report"},
  };
  for (const auto& c : cases) {
    BoardFixture board;
    Doubles doubles;
    Guarded(board, doubles);
    board.WriteBoard(users.Bytes());
    board.console.keyboard.TypeText("Y");
    board.run.plan.rule = c.any_form ? MoveRule::kAnyForm : MoveRule::kPositional;
    EXPECT_EQ(board.Run(), 0);
    EXPECT_EQ(RunSummary(board.state(), board.run.plan.rule),
              c.summary + "; the file as it was is in " +
                  board.dos.temp.Path(BoardFixture::kUserFile) + ".bak");
  }

  // Each count alone.
  const struct {
    bool any_form;
    int32_t moved, left_alone;
    std::string part;
  } alone[] = {
      {false, 0, 12, "; 12 numbers in other forms left alone, see --report"},
      {false, 3, 0, "; 3 numbers moved by position only, see --report"},
      {true, 12, 0, "; 12 numbers in other forms moved, see --report"},
      {true, 0, 3, "; 3 numbers in other forms left alone, see --report"},
      {true, 0, 0, ""},
  };
  for (const auto& c : alone) {
    ProgramState state;
    state.UserFilePath = file;
    state.OtherFormsMoved = c.moved;
    state.OtherFormsLeftAlone = c.left_alone;
    EXPECT_EQ(RunSummary(state, c.any_form ? MoveRule::kAnyForm : MoveRule::kPositional),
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

}  // namespace
}  // namespace zonefix
