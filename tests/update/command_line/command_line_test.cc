/*
 * Checks how argument lists become an action, filled RunOptions and a message, and that the usage,
 * the help and the manual page agree with the option table. Most parsing tests are rows of cases
 * run through ExpectCases, which starts each row with new options and compares whole messages.
 * Expected texts are partly written out and partly rebuilt from the table passed in, so a table
 * made up by a test is checked against its own usage. The help tests take the printed text apart
 * again and compare the pieces with the table's rows.
 */
#include "update/command_line/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zonefix {
namespace {

// One argument list and what reading it must leave behind. `dry_run` and `report_path` are checked
// for misuses and for help too: options read before the stop stay recorded, so `--report a b` is a
// misuse that still leaves "a" as the path.
struct Case {
  std::vector<std::string> arguments;
  CommandLineAction action;
  bool dry_run;
  std::string report_path;
  std::string message;  // first line of a misuse; unused for the other actions
};

// Parses each case's arguments over `table` and checks the action, the options and the
// message: a misuse is exactly its line followed by the usage.
void ExpectCases(std::span<const OptionSpec> table, std::span<const Case> cases) {
  const std::string version = std::string("zonefix ") + ZONEFIX_VERSION + "\n";
  for (const Case& c : cases) {
    // Names the failing row by its arguments, since all rows share the checks below.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunOptions options;
    const CommandLine line = ParseCommandLine(table, c.arguments, options);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(options.dry_run, c.dry_run);
    EXPECT_EQ(options.report_path, c.report_path);
    switch (c.action) {
      case CommandLineAction::kRun:
        EXPECT_EQ(line.message, "");
        break;
      case CommandLineAction::kHelp:
        EXPECT_EQ(line.message, HelpText());
        break;
      case CommandLineAction::kVersion:
        // The version, then the copyright holder and the licence.
        EXPECT_TRUE(line.message.starts_with(version)) << line.message;
        EXPECT_NE(line.message.find("\nCopyright (C) 2027 The zonefix developers\nLicense MIT"),
                  std::string::npos)
            << line.message;
        break;
      case CommandLineAction::kMisuse:
        // The whole message is compared, so a second complaint or a usage made from another table
        // fails as well.
        EXPECT_EQ(line.message, "zonefix: " + c.message + "\n" + UsageText(table));
        break;
    }
  }
}

constexpr auto kRun = CommandLineAction::kRun;
constexpr const char* kReportToOutput =
    "--report cannot write to standard output, which holds the screens; name a file";
constexpr auto kHelp = CommandLineAction::kHelp;
constexpr auto kVersion = CommandLineAction::kVersion;
constexpr auto kMisuse = CommandLineAction::kMisuse;

// Lines that are accepted. A value after "=" is taken as it stands: `--report=a=b.csv` is split at
// the first "=" and gives "a=b.csv", and in `--report=--` the "--" is a file name, not the end of
// the options.
TEST(ParseCommandLineTest, ValuesInBothFormsAndTheEndOfOptions) {
  const Case cases[] = {
      {{}, kRun, false, "", ""},
      {{"--dry-run"}, kRun, true, "", ""},
      {{"--report", "moves.csv"}, kRun, false, "moves.csv", ""},
      {{"--report=moves.csv"}, kRun, false, "moves.csv", ""},
      {{"--report=a=b.csv"}, kRun, false, "a=b.csv", ""},
      {{"--dry-run", "--report", "m.csv"}, kRun, true, "m.csv", ""},
      {{"--report", "m.csv", "--dry-run"}, kRun, true, "m.csv", ""},
      {{"--report=m.csv", "--dry-run"}, kRun, true, "m.csv", ""},
      // A FILE that begins with "-" is taken after "=" or behind a directory.
      {{"--report", "./-x.csv"}, kRun, false, "./-x.csv", ""},
      {{"--report=-x.csv"}, kRun, false, "-x.csv", ""},
      {{"--report=--"}, kRun, false, "--", ""},
      {{"--"}, kRun, false, "", ""},
      {{"--dry-run", "--"}, kRun, true, "", ""},
      {{"--report", "m.csv", "--"}, kRun, false, "m.csv", ""},
  };
  ExpectCases(OptionTable(), cases);

  // --dosbox-conf may be given several times, and keeps the files in their order.
  RunOptions options;
  // The two files come in different forms, one as the next argument and one after "=", with
  // another option between them; both must end up in the same list. Unlike `--report`, a repeated
  // `--dosbox-conf` is no misuse.
  EXPECT_EQ(ParseCommandLine({"--dosbox-conf", "dosbox.conf", "--dry-run", "--dosbox-conf=b.conf"},
                             options)
                .action,
            kRun);
  EXPECT_EQ(options.dosbox_config_paths, (std::vector<std::string>{"dosbox.conf", "b.conf"}));
  EXPECT_TRUE(options.dry_run);
}

// --plan and --list-exchanges only record what main is to do, in either order.
TEST(ParseCommandLineTest, PlanAndListExchangesAreRecordedForMain) {
  struct PlanCase {
    std::vector<std::string> arguments;
    std::string plan_path;
    bool list_exchanges;
  };
  const PlanCase cases[] = {
      {{"--plan", "split.plan"}, "split.plan", false},
      {{"--plan=split.plan", "--dry-run"}, "split.plan", false},
      {{"--list-exchanges"}, "", true},
      {{"--list-exchanges", "--plan", "s.plan"}, "s.plan", true},
      {{"--plan", "s.plan", "--list-exchanges"}, "s.plan", true},
  };
  // Case has no members for these two options, so the rows are checked here; the misuses below set
  // neither and can go through ExpectCases.
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    RunOptions options;
    EXPECT_EQ(ParseCommandLine(c.arguments, options).action, kRun);
    EXPECT_EQ(options.plan_path, c.plan_path);
    EXPECT_EQ(options.list_exchanges, c.list_exchanges);
  }
  const Case misuses[] = {
      {{"--plan"}, kMisuse, false, "", "--plan needs a FILE"},
      {{"--plan", "--dry-run"}, kMisuse, false, "", "--plan needs a FILE"},
      {{"--list-exchanges=yes"}, kMisuse, false, "", "--list-exchanges takes no value"},
      {{"--list"},
       kMisuse,
       false,
       "",
       "'--list' is short for --list-exchanges; options are given in full"},
      {{"--plan", "a", "--plan", "b"}, kMisuse, false, "", "--plan given twice"},
  };
  ExpectCases(OptionTable(), misuses);
}

// The reading goes from left to right and ends at the first help, version or misuse. `--help
// --verbose` is therefore help, as the unknown option is not reached, while `--verbose --help` is
// a misuse. `--dry-run --help` still records the dry run, and after "--" even `--help` is a plain
// argument.
TEST(ParseCommandLineTest, HelpAndVersionAnswerWhereTheReadingReachesThem) {
  const Case cases[] = {
      {{"--version"}, kVersion, false, "", ""},
      {{"--help"}, kHelp, false, "", ""},
      {{"--dry-run", "--help"}, kHelp, true, "", ""},
      {{"--help", "--verbose"}, kHelp, false, "", ""},
      {{"--version", "extra"}, kVersion, false, "", ""},
      // The one-letter forms, each alone: no group, no value, no other letter.
      {{"-h"}, kHelp, false, "", ""},
      {{"-V"}, kVersion, false, "", ""},
      {{"--dry-run", "-V"}, kVersion, true, "", ""},
      {{"-hV"}, kMisuse, false, "", "unknown option '-hV'"},
      {{"-Vh"}, kMisuse, false, "", "unknown option '-Vh'"},
      {{"-h=1"}, kMisuse, false, "", "unknown option '-h=1'"},
      {{"-v"}, kMisuse, false, "", "unknown option '-v'"},
      {{"-H"}, kMisuse, false, "", "unknown option '-H'"},
      {{"--verbose", "--help"}, kMisuse, false, "", "unknown option '--verbose'"},
      {{"--", "--help"},
       kMisuse,
       false,
       "",
       "unexpected argument '--help'; zonefix takes options only"},
  };
  ExpectCases(OptionTable(), cases);
}

TEST(ParseCommandLineTest, EachMisuseHasItsOwnMessage) {
  // The common tail of the stray-argument messages. It begins with the quote that closes the
  // argument, so the rows add it straight after the argument's text; an empty argument gives
  // "unexpected argument ''; zonefix takes options only".
  const std::string stray = "'; zonefix takes options only";
  // The two option columns show where the reading stopped. In `--report --dry-run` the second word
  // is refused as a file name and not read as an option either, so dry_run stays false; in
  // `--report a --report b` the first value is kept. An unknown option is named without its value,
  // as `--verbose=3` shows, except for `--=x`, which has no name before the "=".
  const Case cases[] = {
      // Unknown options, long and short.
      {{"--verbose"}, kMisuse, false, "", "unknown option '--verbose'"},
      {{"--verbose=3"}, kMisuse, false, "", "unknown option '--verbose'"},
      {{"--Dry-run"}, kMisuse, false, "", "unknown option '--Dry-run'"},
      {{"--=x"}, kMisuse, false, "", "unknown option '--=x'"},
      {{"-x"}, kMisuse, false, "", "unknown option '-x'"},
      {{"-dx"}, kMisuse, false, "", "unknown option '-dx'"},
      {{"-dry-run"}, kMisuse, false, "", "unknown option '-dry-run'"},
      {{"--dry-run", "--verbose"}, kMisuse, true, "", "unknown option '--verbose'"},
      // Abbreviations are refused, and name the option meant.
      {{"--dry"}, kMisuse, false, "", "'--dry' is short for --dry-run; options are given in full"},
      {{"--dr"}, kMisuse, false, "", "'--dr' is short for --dry-run; options are given in full"},
      {{"--d"},
       kMisuse,
       false,
       "",
       "'--d' is ambiguous (--dry-run, --dosbox-conf); options are given in full"},
      {{"--rep=a.csv"},
       kMisuse,
       false,
       "",
       "'--rep' is short for --report; options are given in full"},
      {{"--rep", "a.csv"},
       kMisuse,
       false,
       "",
       "'--rep' is short for --report; options are given in full"},
      {{"--vers"},
       kMisuse,
       false,
       "",
       "'--vers' is short for --version; options are given in full"},
      // A value where none is taken.
      {{"--dry-run=yes"}, kMisuse, false, "", "--dry-run takes no value"},
      {{"--help="}, kMisuse, false, "", "--help takes no value"},
      // A missing value, or an option or nothing in its place.
      {{"--report"}, kMisuse, false, "", "--report needs a FILE"},
      {{"--report", ""}, kMisuse, false, "", "--report needs a FILE"},
      {{"--report="}, kMisuse, false, "", "--report needs a FILE"},
      {{"--report", "--dry-run"}, kMisuse, false, "", "--report needs a FILE"},
      // Standard output holds the screens, in either form of the value.
      {{"--report", "-"}, kMisuse, false, "", kReportToOutput},
      {{"--report=-"}, kMisuse, false, "", kReportToOutput},
      {{"--summary=xml"}, kMisuse, false, "", "--summary takes text or json, not 'xml'"},
      {{"--summary", "-"}, kMisuse, false, "", "--summary takes text or json, not '-'"},
      {{"--report", "--"}, kMisuse, false, "", "--report needs a FILE"},
      {{"--dry-run", "--report"}, kMisuse, true, "", "--report needs a FILE"},
      // An option given twice, in any form.
      {{"--report", "a", "--report", "b"}, kMisuse, false, "a", "--report given twice"},
      {{"--report=a", "--report", "a"}, kMisuse, false, "a", "--report given twice"},
      {{"--dry-run", "--dry-run"}, kMisuse, true, "", "--dry-run given twice"},
      // Arguments that are no options, also after "--": options are not moved ahead of them.
      {{"ALLUSERS.DAT"}, kMisuse, false, "", "unexpected argument 'ALLUSERS.DAT" + stray},
      {{"-"}, kMisuse, false, "", "unexpected argument '-" + stray},
      {{""}, kMisuse, false, "", "unexpected argument '" + stray},
      {{"--dry-run", "extra"}, kMisuse, true, "", "unexpected argument 'extra" + stray},
      {{"extra", "--dry-run"}, kMisuse, false, "", "unexpected argument 'extra" + stray},
      {{"--report", "a", "b"}, kMisuse, false, "a", "unexpected argument 'b" + stray},
      {{"--", "--dry-run"}, kMisuse, false, "", "unexpected argument '--dry-run" + stray},
      {{"--dry-run", "--", "--"}, kMisuse, true, "", "unexpected argument '--" + stray},
  };
  ExpectCases(OptionTable(), cases);
}

// The handler of the program's option `name`.
auto HandlerOf(std::string_view name) {
  // Taking the handler from the real table lets a made-up table store values the way the program
  // does, without naming the handler functions here.
  for (const OptionSpec& row : OptionTable()) {
    if (row.name == name) return row.handle;
  }
  // ADD_FAILURE records the failure but does not leave the function, so a handler must still be
  // returned; the first row's stands in and the calling test goes on, already failed.
  ADD_FAILURE() << "no option " << name;
  return OptionTable()[0].handle;
}

// A handler that refuses whatever value it gets: returning a CommandLine ends the reading with it.
// The message holds just its own line, and the case for `--level 3` expects the usage of the table
// in use to follow it.
std::optional<CommandLine> Refuse(std::string_view value, RunOptions&) {
  return CommandLine{CommandLineAction::kMisuse, "zonefix: no level " + std::string(value) + "\n"};
}

// `--drive-map` borrows the handler of `--report`, so its value lands in report_path, where
// ExpectCases looks. A beginning is ambiguous while two rows share it: `--d` and `--dr` fit
// dry-run and drive-map, but `--dry` and `--driv` fit one row each. `--level` without a value is
// answered before Refuse runs, with the row's value name "N" in the message.
TEST(ParseCommandLineTest, SharedBeginningsAndRefusingHandlers) {
  // Rows whose names share their beginnings, as later options will.
  const OptionSpec crowded[] = {
      {"dry-run", "", "dry", "", HandlerOf("dry-run")},
      {"drive-map", "FILE", "map", "", HandlerOf("report")},
      {"level", "N", "level", "", Refuse},
  };
  const Case cases[] = {
      {{"--drive-map=m.txt", "--dry-run"}, kRun, true, "m.txt", ""},
      {{"--d"},
       kMisuse,
       false,
       "",
       "'--d' is ambiguous (--dry-run, --drive-map); options are given in full"},
      {{"--dr=x"},
       kMisuse,
       false,
       "",
       "'--dr' is ambiguous (--dry-run, --drive-map); options are given in full"},
      {{"--dry"}, kMisuse, false, "", "'--dry' is short for --dry-run; options are given in full"},
      {{"--driv", "m.txt"},
       kMisuse,
       false,
       "",
       "'--driv' is short for --drive-map; options are given in full"},
      {{"--dry-run", "--level", "3"}, kMisuse, true, "", "no level 3"},
      {{"--level"}, kMisuse, false, "", "--level needs a N"},
  };
  ExpectCases(crowded, cases);
}

// Three separate RunOptions keep the readings apart: the flag is set when given, stays false when
// it is not, and is not reached through the short form `--any`.
TEST(ParseCommandLineTest, AnyFormFillsItsFieldAndIsGivenInFull) {
  RunOptions options;
  EXPECT_EQ(ParseCommandLine({"--dry-run", "--any-form"}, options).action, kRun);
  EXPECT_TRUE(options.any_form);
  RunOptions plain;
  EXPECT_EQ(ParseCommandLine({"--dry-run"}, plain).action, kRun);
  EXPECT_FALSE(plain.any_form);
  RunOptions ignored;
  const CommandLine line = ParseCommandLine({"--any"}, ignored);
  EXPECT_EQ(line.action, kMisuse);
  EXPECT_TRUE(line.message.starts_with(
      "zonefix: '--any' is short for --any-form; options are given in full\n"))
      << line.message;
}

// All four options are given on one line, which must be accepted: the parser records them side by
// side and does not judge whether they make sense together.
TEST(ParseCommandLineTest, GuardOptionsFillTheirFields) {
  RunOptions options;
  const CommandLine line = ParseCommandLine(
      {"--force", "--backup-dir", "/srv/keep", "--no-backup", "--undo=ALLUSERS.DAT.bak"}, options);
  EXPECT_EQ(line.action, kRun) << line.message;
  EXPECT_TRUE(options.force);
  EXPECT_TRUE(options.no_backup);
  EXPECT_EQ(options.backup_dir, "/srv/keep");
  EXPECT_EQ(options.undo_path, "ALLUSERS.DAT.bak");

  // Each expected line includes its line end, so starts_with checks the first line to its last
  // character; the usage that follows is not compared here.
  const std::pair<std::vector<std::string>, std::string> misuses[] = {
      {{"--undo"}, "zonefix: --undo needs a BACKUP\n"},
      {{"--backup-dir", "--force"}, "zonefix: --backup-dir needs a DIR\n"},
      {{"--no"}, "zonefix: '--no' is short for --no-backup; options are given in full\n"},
      {{"--force=yes"}, "zonefix: --force takes no value\n"},
  };
  for (const auto& [arguments, first_line] : misuses) {
    RunOptions ignored;
    const CommandLine refused = ParseCommandLine(arguments, ignored);
    EXPECT_EQ(refused.action, kMisuse) << arguments[0];
    EXPECT_TRUE(refused.message.starts_with(first_line)) << refused.message;
  }
}

// These calls depend on their order: each misuse stops the reading at a different place, and the
// next call must not go on from there. The second call stops at its third argument, while the line
// after it has just two; a position carried over would lie beyond its end.
TEST(ParseCommandLineTest, EveryReadingStartsAfresh) {
  RunOptions options;
  // Stops inside a group of short options, which getopt would otherwise resume.
  EXPECT_EQ(ParseCommandLine({"-dx"}, options).action, kMisuse);
  // Stops at the third argument, beyond the end of the next, shorter line.
  EXPECT_EQ(ParseCommandLine({"--dry-run", "--", "a"}, options).action, kMisuse);
  // New options here, because the earlier readings may have left values in `options` and the path
  // must come from this line alone.
  RunOptions fresh;
  EXPECT_EQ(ParseCommandLine({"--report", "a.csv"}, fresh).action, kRun);
  EXPECT_EQ(fresh.report_path, "a.csv");
  // 33 characters take in the message up to and including the semicolon after 'x'.
  EXPECT_EQ(ParseCommandLine({"x"}, fresh).message.substr(0, 33),
            "zonefix: unexpected argument 'x';");
}

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  // A line end at the very end of the text adds no empty last line, but empty lines in between are
  // kept: "a\n\nb\n" gives "a", "" and "b".
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The last row gives no option at all and must come out as text, the same as asking for text by
// name.
TEST(ParseCommandLineTest, SummaryFormatIsTextOrJson) {
  for (const auto& [arguments, json] :
       {std::pair<std::vector<std::string>, bool>{{"--summary", "json"}, true},
        {{"--summary=json"}, true},
        {{"--summary=text"}, false},
        {{}, false}}) {
    RunOptions options;
    EXPECT_EQ(ParseCommandLine(arguments, options).action, kRun);
    EXPECT_EQ(options.summary_json, json) << ::testing::PrintToString(arguments);
  }
}

TEST(HelpTextTest, UsageListsTheTableInOrder) {
  // Written out in full rather than built from the table, so adding, renaming or reordering a row
  // means changing this text too.
  EXPECT_EQ(UsageText(OptionTable()),
            "usage: zonefix [--dry-run] [--report FILE] [--plan FILE] [--any-form]\n"
            "               [--list-exchanges] [--dosbox-conf FILE] [--board-dir DOSDIR]\n"
            "               [--force] [--backup-dir DIR] [--no-backup] [--undo BACKUP]\n"
            "               [--assume-plan] [--summary FORMAT] [--help] [--version]\n");

  // A long table wraps under the first option, never inside one.
  std::vector<OptionSpec> crowded;
  std::vector<std::string> names;
  // All the names are made before the first row, so the vector no longer grows, and moves its
  // strings, while rows refer to them. One bracketed option takes 25 or 26 characters; after the
  // 15 of the margin two fit into 79 and a third does not, so twelve options need at least six
  // lines.
  for (int i = 0; i < 12; ++i) names.push_back("option-number-" + std::to_string(i));
  for (const std::string& name : names)
    crowded.push_back({name, "VALUE", "", "", HandlerOf("report")});
  const std::vector<std::string> lines = Lines(UsageText(crowded));
  ASSERT_GT(lines.size(), 2u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_LE(lines[i].size(), 79u);
    if (i > 0) {
      // 15 is the width of "usage: zonefix ", so wrapped lines start under the first option. The
      // bracket that opens this line and the one that closes the line before prove that the break
      // fell between two options.
      EXPECT_EQ(lines[i].substr(0, 16), std::string(15, ' ') + "[");
      EXPECT_EQ(lines[i - 1].back(), ']');
    }
    // Puts the lines back together with one blank in place of each line break and margin.
    // Comparing the result with the unwrapped text shows that no option was lost, repeated or
    // moved by the wrapping.
    joined += (i > 0 ? " " : "") + lines[i].substr(i > 0 ? 15 : 0);
  }
  std::string expected = "usage: zonefix";
  for (const std::string& name : names) expected += " [--" + name + " VALUE]";
  EXPECT_EQ(joined, expected);
}

TEST(HelpTextTest, EveryRowInOneColumnWithItsWholeText) {
  const std::vector<std::string> lines = Lines(HelpText());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(HelpText().starts_with(UsageText(OptionTable()) + "\n")) << HelpText();
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;

  // 0 means not known yet. The first row sets the column and the later ones must match it; a real
  // column is never 0, since the search for it starts after the synopsis.
  std::size_t column = 0;
  for (const OptionSpec& row : OptionTable()) {
    // "  -h," and five blanks are equally wide, so the long names line up whether or not a row has
    // a short form: "  -h, --help" above "      --report FILE".
    std::string synopsis =
        row.short_name != 0 ? std::string{' ', ' ', '-', row.short_name, ','} : std::string(5, ' ');
    synopsis += " --" + std::string(row.name);
    if (!row.value_name.empty()) synopsis += " " + std::string(row.value_name);
    // The blank after the synopsis makes the match end at a whole word, so a row is not mistaken
    // for one whose name merely begins the same way.
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with(synopsis + " ");
    });
    ASSERT_NE(first, lines.end()) << synopsis;
    const std::size_t start = first->find_first_not_of(' ', synopsis.size());
    if (column == 0) column = start;
    EXPECT_EQ(start, column) << synopsis;
    // The row's text, gathered from its line and the lines indented below it.
    std::string text = first->substr(start);
    // A line belongs to the row as long as it is blank up to the text column. The next row's line
    // ends the loop by itself, because its dashes come well before that column.
    for (auto next = first + 1; next != lines.end() && next->starts_with(std::string(column, ' '));
         ++next) {
      text += " " + next->substr(column);
    }
    EXPECT_EQ(text, row.help) << synopsis;
  }
  EXPECT_NE(HelpText().find("abbreviations are refused"), std::string::npos);
}

TEST(HelpTextTest, NamesTheDrivesColoursExitStatusesAndManual) {
  // The help's own paragraphs, unwrapped, hold each of these.
  std::string text;
  // Joining the lines with a blank lets a phrase be found even where the help wraps it, for
  // instance between "stopped by" and "signal N".
  for (const std::string& line : Lines(HelpText())) text += line + " ";
  // The last entry depends on the platform: the Windows help points to a text file beside the
  // program, the others to the manual page.
  for (const char* named :
       {"ZONEFIX_DRIVE_A", "--dosbox-conf FILE", "NO_COLOR set and not empty",
        "0 done; 1 nothing written", "4 a DOS service failed", "128+N stopped by signal N",
#ifdef _WIN32
        "zonefix.txt, beside zonefix.exe."
#else
        "man zonefix."
#endif
       }) {
    EXPECT_NE(text.find(named), std::string::npos) << named;
  }
}

// The options the manual page's OPTIONS section describes, as "--name" or "--name value":
// the tag line after each .TP, with its font macro, quotes and escapes taken off.
std::vector<std::string> ManualOptions(const std::string& page) {
  std::vector<std::string> options;
  // `inside` follows the latest .SH heading, so the next section's heading turns it off again;
  // `tag` says that the line before was a .TP within the section.
  bool inside = false;
  bool tag = false;
  for (std::string line : Lines(page)) {
    if (line.starts_with(".SH ")) inside = line == ".SH OPTIONS";
    if (inside && tag) {
      // Cuts off the font macro with the blank after it. In a line without a blank, find gives
      // npos, and npos + 1 wraps to 0, so the line is kept whole.
      line = line.substr(line.find(' ') + 1);
      std::string plain;
      for (std::size_t i = 0; i < line.size(); ++i) {
        // The page writes a dash as a backslash and "-"; both characters are used up here, hence
        // the extra step of `i`.
        if (line.compare(i, 2, "\\-") == 0) {
          plain += '-';
          ++i;
        } else if (line[i] != '"') {
          plain += line[i];
        }
      }
      std::istringstream words(plain);
      std::string word;
      std::string option;
      while (words >> word) {
        // Going word by word evens out the blanks and drops a comma that stands alone: a tag line
        // `.BR \-h ", " \-\-help` becomes "-h --help", the form the table's options are given
        // below.
        if (word != ",") option += (option.empty() ? "" : " ") + word;
      }
      options.push_back(option);
    }
    // Set last, so that it holds for the next line and not for the .TP itself.
    tag = inside && line == ".TP";
  }
  return options;
}

TEST(HelpTextTest, ManualPageDescribesExactlyTheTable) {
  std::ifstream in(std::string(ZONEFIX_SOURCE_DIR) + "/doc/zonefix.1");
  // Ends the test when the page cannot be opened; going on would compare the table with an empty
  // page and blame every option.
  ASSERT_TRUE(in) << "doc/zonefix.1";
  std::stringstream page;
  page << in.rdbuf();
  std::vector<std::string> documented = ManualOptions(page.str());
  std::vector<std::string> offered;
  for (const OptionSpec& row : OptionTable()) {
    std::string option = row.short_name != 0 ? std::string{'-', row.short_name, ' '} : "";
    option += "--" + std::string(row.name);
    if (!row.value_name.empty()) option += " ";
    // The manual writes value names in small letters, so the table's "--report FILE" is compared
    // as "--report file".
    for (char c : row.value_name) option += static_cast<char>(std::tolower(c));
    offered.push_back(option);
  }
  // Sorting leaves the manual free to describe the options in its own order. Repeats still count:
  // an option missing from the page, one the table lacks or one described twice makes the lists
  // differ.
  std::sort(documented.begin(), documented.end());
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(documented, offered);
}

}  // namespace
}  // namespace zonefix
