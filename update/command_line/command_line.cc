#include "update/command_line/command_line.h"

#include <getopt.h>

#include <algorithm>

#include "errors/run_end.h"
#include "platform/files/home_path.h"
#include "record/split_plan.h"
#include "state/program_line.h"

namespace zonefix {

namespace {

// Widest line of --help and of the usage message.
constexpr std::size_t kTextWidth = 79;
// getopt_long's code for row 0; codes of rows lie above every character getopt returns.
constexpr int kFirstRowCode = 256;

// The description of the program, naming the built-in split: --help answers before any plan
// file is read.
std::string ProgramText() {
  const SplitPlan plan = BuiltInPlan();
  return "Run zonefix in the board's directory. It finds RODEDEZU.DAT there or along "
         "PATH, takes the data directory of ALLUSERS.DAT from it, asks for confirmation and "
         "moves every user's voice and data phone of the " +
         std::to_string(plan.moved.count()) + " listed exchanges from area code " +
         plan.old_area_code + " to " + plan.new_area_code +
         ", rewriting the records in place. A plan file given with --plan names another "
         "split: its codes and exchanges take the place of these.";
}
constexpr std::string_view kDrivesText =
    "Drive letters map to host directories as the emulator's own config mounts them: the "
    "config among its usual places whose drive C holds the working directory, dosbox.conf "
    "there first. ZONEFIX_DRIVE_A .. ZONEFIX_DRIVE_Z or --dosbox-conf FILE override it (a "
    "variable wins for its letter); with none of them drive C is the host's root. NO_COLOR "
    "set and not empty turns the colours off.";
// The exit statuses, from the one table of them, and where the whole reference is: on
// Windows the text beside the program, which has no manual pages.
std::string EndText() {
  std::string text = "Exit status:";
  for (const ExitStatusRow& row : ExitStatusTable()) {
    text += std::string(text.back() == ':' ? " " : "; ") + row.status + " " + row.meaning;
  }
#ifdef _WIN32
  return text + ". Full reference: zonefix.txt, beside zonefix.exe.";
#else
  return text + ". Full reference: man zonefix.";
#endif
}
constexpr std::string_view kFormText =
    "Options are given in full (-h and -V stand for --help and --version); abbreviations are "
    "refused. A value follows its option as "
    "--report FILE or as --report=FILE (the form for a FILE that begins with \"-\"), and -- "
    "ends the options.";

// The lines --version prints below the version, in the form GNU programs give them.
constexpr std::string_view kCopyrightText =
    "Copyright (C) 2027 The zonefix developers\n"
    "License MIT: <https://opensource.org/licenses/MIT>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// The handler of an option without a value: sets `flag` of the options.
template <bool RunOptions::*flag>
std::optional<CommandLine> SetFlag(std::string_view, RunOptions& options) {
  options.*flag = true;
  return std::nullopt;
}

// The handler of an option with a value: keeps it in `field` of the options.
template <std::string RunOptions::*field>
std::optional<CommandLine> SetValue(std::string_view value, RunOptions& options) {
  options.*field = value;
  return std::nullopt;
}

// The answer that refuses a value of an option, with `problem` as its line.
CommandLine RefusedValue(const std::string& problem) {
  return {CommandLineAction::kMisuse, ProgramLine(problem)};
}

// --report FILE: any name but "-", as standard output holds the screens.
std::optional<CommandLine> SetReportPath(std::string_view value, RunOptions& options) {
  if (value == "-") {
    return RefusedValue(
        "--report cannot write to standard output, which holds the screens; "
        "name a file");
  }
  options.report_path = value;
  return std::nullopt;
}

// --summary FORMAT: "text", the lines for a reader, or "json", one object for a script.
std::optional<CommandLine> SetSummaryFormat(std::string_view value, RunOptions& options) {
  if (value != "text" && value != "json") {
    return RefusedValue("--summary takes text or json, not '" + std::string(value) + "'");
  }
  options.summary_json = value == "json";
  return std::nullopt;
}

// The handler of an option that may be given several times: adds its value to `field`.
template <std::vector<std::string> RunOptions::*field>
std::optional<CommandLine> AddValue(std::string_view value, RunOptions& options) {
  (options.*field).emplace_back(value);
  return std::nullopt;
}

std::optional<CommandLine> Help(std::string_view, RunOptions&) {
  return CommandLine{CommandLineAction::kHelp, HelpText()};
}

std::optional<CommandLine> Version(std::string_view, RunOptions&) {
  return CommandLine{CommandLineAction::kVersion,
                     ProgramVersion() + "\n" + std::string(kCopyrightText)};
}

// The program's options. Adding one takes a row here (an option that only sets a field of
// RunOptions names it through SetFlag or SetValue), and its entry in the OPTIONS section of
// doc/zonefix.1, which a test holds against this table; the shells' completions are made
// from it.
constexpr OptionSpec kOptions[] = {
    {"dry-run", "",
     "read, show and count the records as a real run does, but write nothing (ALLUSERS.DAT is "
     "opened read-only)",
     "read, show and count the records, but write nothing", SetFlag<&RunOptions::dry_run>},
    {"report", "FILE",
     "also write a CSV list of the rewritten records to FILE, a new file; an existing FILE is "
     "refused before anything is done, and so is \"-\", as standard output holds the screens",
     "write a CSV list of the rewritten records to a new FILE", SetReportPath},
    {"plan", "FILE",
     "move the numbers by the split plan in FILE (old area code, new area code, moved "
     "exchanges) in place of the built-in split; a plan that cannot be read or is wrong is "
     "refused before anything is done",
     "move the numbers by the split plan in FILE", SetValue<&RunOptions::plan_path>},
    {"any-form", "",
     "also move the phones written in another form, such as (714) 242-1234, 1-714-242-1234 "
     "or 7142421234 judged by its real exchange, each kept in its own form; without it they "
     "are only counted and listed in the report",
     "also move the phones written in another form, each kept in its form",
     SetFlag<&RunOptions::any_form>},
    {"list-exchanges", "",
     "print the split plan in force, the built-in one or that of --plan, in the form of a "
     "plan file, and exit",
     "print the split plan in force and exit", SetFlag<&RunOptions::list_exchanges>},
    {"dosbox-conf", "FILE",
     "map the drives as the mount lines in the [autoexec] section of FILE, a DOSBox-style "
     "config, in place of the emulator's own config; relative paths count from the directory "
     "of FILE; given several times, the files are read in order, as the emulator reads its "
     "-conf files",
     "map the drives as the mount lines of an emulator config",
     AddValue<&RunOptions::dosbox_config_paths>, 0, true},
    {"board-dir", "DOSDIR",
     "look for RODEDEZU.DAT in DOSDIR (C:\\WC30, say) first, then along PATH, in place of "
     "the working directory; the way to start on a drive that is a disk image",
     "look for the board in DOSDIR, a DOS directory", SetValue<&RunOptions::board_dir>},
    {"force", "",
     "go on although another program has ALLUSERS.DAT open (a program holding a lock on it "
     "still stops a run that writes)",
     "go on although another program has ALLUSERS.DAT open", SetFlag<&RunOptions::force>},
    {"backup-dir", "DIR",
     "put the backup made before the first write in DIR instead of beside ALLUSERS.DAT",
     "put the backup in DIR", SetValue<&RunOptions::backup_dir>},
    {"no-backup", "", "make no backup before the first write",
     "make no backup before the first write", SetFlag<&RunOptions::no_backup>},
    {"undo", "BACKUP",
     "put back the phones of every record that still holds what the update made of its "
     "record in BACKUP, a backup of ALLUSERS.DAT; every other record is left alone and listed",
     "put back the phones from BACKUP, a backup of ALLUSERS.DAT", SetValue<&RunOptions::undo_path>},
    {"assume-plan", "",
     "with --undo, undo a backup whose .plan file beside it is missing or cannot be read (a "
     "copy made by hand) as made under the plan in force, the built-in one or that of --plan; "
     "without it such a backup is refused before anything is written",
     "with --undo, undo a backup without a readable plan under the plan in force",
     SetFlag<&RunOptions::assume_plan>},
    {"summary", "FORMAT",
     "how the summary at the end is written: text (the default), or json for one JSON object "
     "on standard error in place of the summary lines, for scripts",
     "write the summary as text or as one JSON object", SetSummaryFormat, 0, false, "text json"},
    {"help", "", "show this text", "show the help text", Help, 'h'},
    {"version", "", "show the version and the licence", "show the version and the licence", Version,
     'V'},
};

// `row` as the usage line writes it: "--name" or "--name VALUE".
std::string Synopsis(const OptionSpec& row) {
  std::string text = "--" + std::string(row.name);
  if (!row.value_name.empty()) text += " " + std::string(row.value_name);
  return text;
}

// `row` as --help lists it: "-x, --name", or its synopsis under the long names of such rows.
std::string HelpSynopsis(const OptionSpec& row) {
  return (row.short_name != 0 ? std::string{'-', row.short_name, ',', ' '} : "    ") +
         Synopsis(row);
}

// Appends `words` to `out`, whose last line already holds `column` characters, breaking lines
// before kTextWidth and starting each new line with `indent` blanks.
void AppendWrapped(std::string& out, const std::vector<std::string>& words, std::size_t column,
                   std::size_t indent) {
  bool first = true;
  for (const std::string& word : words) {
    if (!first && column + 1 + word.size() > kTextWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!first) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    first = false;
  }
  out += '\n';
}

// The blank-separated words of `text`.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

// The misuse answer: `problem` as zonefix's line (ProgramLine), then the usage of `table`.
CommandLine Misuse(const std::string& problem, std::span<const OptionSpec> table) {
  return {CommandLineAction::kMisuse, ProgramLine(problem) + UsageText(table)};
}

// The row of `table` called exactly `name`, or nullptr.
const OptionSpec* RowNamed(std::span<const OptionSpec> table, std::string_view name) {
  for (const OptionSpec& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The row of `table` whose one-letter form is `given`, as "-h", or nullptr.
const OptionSpec* RowWithShortName(std::span<const OptionSpec> table, std::string_view given) {
  for (const OptionSpec& row : table) {
    if (row.short_name != 0 && given.size() == 2 && given[0] == '-' && given[1] == row.short_name) {
      return &row;
    }
  }
  return nullptr;
}

// Why `given`, which names no row exactly, is refused: an unknown option, or an abbreviation
// of one row or of several.
std::string NotAnOption(std::span<const OptionSpec> table, std::string_view given) {
  const std::string typed = std::string(given.substr(0, given.find('=')));
  if (!typed.starts_with("--") || typed.size() == 2) {
    return "unknown option '" + std::string(given) + "'";
  }
  std::vector<std::string> meant;
  for (const OptionSpec& row : table) {
    if (row.name.starts_with(std::string_view(typed).substr(2))) {
      meant.push_back("--" + std::string(row.name));
    }
  }
  if (meant.empty()) return "unknown option '" + typed + "'";
  if (meant.size() == 1) {
    return "'" + typed + "' is short for " + meant[0] + "; options are given in full";
  }
  std::string list;
  for (const std::string& name : meant) list += (list.empty() ? "" : ", ") + name;
  return "'" + typed + "' is ambiguous (" + list + "); options are given in full";
}

// getopt_long's list of the rows of `table`, whose names `names` holds NUL-ended; the code of
// each row is kFirstRowCode plus its index.
std::vector<option> LongOptions(std::span<const OptionSpec> table,
                                const std::vector<std::string>& names) {
  std::vector<option> long_options;
  for (std::size_t i = 0; i < table.size(); ++i) {
    long_options.push_back({names[i].c_str(),
                            table[i].value_name.empty() ? no_argument : required_argument, nullptr,
                            kFirstRowCode + static_cast<int>(i)});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});
  return long_options;
}

}  // namespace

std::span<const OptionSpec> OptionTable() {
  return kOptions;
}

std::string ProgramVersion() {
  return std::string("zonefix ") + ZONEFIX_VERSION;
}

std::string UsageText(std::span<const OptionSpec> table) {
  const std::string lead = "usage: zonefix";
  std::vector<std::string> words{lead};
  for (const OptionSpec& row : table) words.push_back("[" + Synopsis(row) + "]");
  std::string text;
  AppendWrapped(text, words, 0, lead.size() + 1);
  return text;
}

std::string HelpText() {
  std::size_t width = 0;
  for (const OptionSpec& row : kOptions) width = std::max(width, HelpSynopsis(row).size());
  const std::size_t column = 2 + width + 2;

  std::string text = UsageText(kOptions) + "\n";
  AppendWrapped(text, Words(ProgramText()), 0, 0);
  text += "\n";
  AppendWrapped(text, Words(kDrivesText), 0, 0);
  text += "\n";
  for (const OptionSpec& row : kOptions) {
    const std::string synopsis = HelpSynopsis(row);
    text += "  " + synopsis + std::string(column - 2 - synopsis.size(), ' ');
    AppendWrapped(text, Words(row.help), column, column);
  }
  text += "\n";
  AppendWrapped(text, Words(kFormText), 0, 0);
  text += "\n";
  AppendWrapped(text, Words(EndText()), 0, 0);
  return text;
}

void ExpandHomeInOptions(RunOptions& options, const platform::Environment& environment) {
  for (std::string* path :
       {&options.report_path, &options.plan_path, &options.backup_dir, &options.undo_path}) {
    *path = platform::ExpandHome(*path, environment);
  }
  for (std::string& path : options.dosbox_config_paths) {
    path = platform::ExpandHome(path, environment);
  }
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, RunOptions& options) {
  return ParseCommandLine(kOptions, arguments, options);
}

CommandLine ParseCommandLine(std::span<const OptionSpec> table,
                             const std::vector<std::string>& arguments, RunOptions& options) {
  // getopt_long wants a writable argv with the program's name first and NUL-ended names.
  std::vector<std::string> texts{"zonefix"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  std::vector<std::string> names;
  for (const OptionSpec& row : table) names.emplace_back(row.name);
  const std::vector<option> long_options = LongOptions(table, names);
  // "+" stops at the first argument that is no option, so that it is refused in its place;
  // ":" with opterr = 0 leaves every message to this loop.
  std::string short_options = "+:";
  for (const OptionSpec& row : table) {
    if (row.short_name == 0) continue;
    short_options += row.short_name;
    if (!row.value_name.empty()) short_options += ':';
  }
  std::vector<bool> seen(table.size(), false);
  const int argc = static_cast<int>(texts.size());

  // optind = 0 makes both glibc and MinGW-w64 forget every earlier scan, including one left
  // inside a group of short options.
  optind = 0;
  opterr = 0;
  for (;;) {
    const int index = optind == 0 ? 1 : optind;
    const int code =
        getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr);
    if (code == -1) break;

    // The messages come from the argument as given, which getopt's codes tell apart
    // differently in each C library.
    const std::string_view given = texts[index];
    const std::size_t equals = given.find('=');
    const OptionSpec* row = given.starts_with("--") ? RowNamed(table, given.substr(2, equals - 2))
                                                    : RowWithShortName(table, given);
    if (row == nullptr) return Misuse(NotAnOption(table, given), table);
    const std::string option = "--" + std::string(row->name);
    const bool parsed = code == kFirstRowCode + static_cast<int>(row - table.data()) ||
                        (row->short_name != 0 && code == row->short_name);
    std::string_view value;
    if (row->value_name.empty()) {
      if (equals != std::string_view::npos) return Misuse(option + " takes no value", table);
      if (!parsed) return Misuse("unknown option '" + std::string(given) + "'", table);
    } else {
      // An option in the place of the value is taken as a forgotten value, not as the value.
      if (parsed && optarg != nullptr) value = optarg;
      // A lone "-" is the usual name of a standard stream, a value, which the option judges.
      const bool option_like = value.size() > 1 && value[0] == '-';
      if (!parsed || value.empty() || (equals == std::string_view::npos && option_like)) {
        return Misuse(option + " needs a " + std::string(row->value_name), table);
      }
    }
    std::vector<bool>::reference was_seen = seen[row - table.data()];
    if (was_seen && !row->repeated) return Misuse(option + " given twice", table);
    was_seen = true;
    if (std::optional<CommandLine> answer = row->handle(value, options)) {
      if (answer->action == CommandLineAction::kMisuse) answer->message += UsageText(table);
      return *answer;
    }
  }
  if (optind < argc) {
    return Misuse("unexpected argument '" + texts[optind] + "'; zonefix takes options only", table);
  }
  return {};
}

}  // namespace zonefix
