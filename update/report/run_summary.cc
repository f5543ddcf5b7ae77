#include "update/report/run_summary.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "errors/run_end.h"
#include "update/report/report.h"

namespace zonefix {

namespace {

// How the run ended: EndReason, where a run that returned without ending counts as updated.
RunEnd EndOf(const ProgramState& state) {
  const auto end = static_cast<RunEnd>(state.EndReason);
  return end == RunEnd::kRunning ? RunEnd::kUpdated : end;
}

// Whether the line of `end` gives the counters (and so does not say "nothing written").
bool GivesCounts(RunEnd end) {
  return end == RunEnd::kUpdated || end == RunEnd::kRestored || end == RunEnd::kServiceError ||
         end == RunEnd::kFault || end == RunEnd::kStopped;
}

// "37 records read, 21 rewritten" (in a dry run "21 to rewrite").
std::string Counts(const ProgramState& state) {
  return std::to_string(state.RecordsRead) + " records read, " +
         std::to_string(state.RecordsFixed) +
         (state.options.dry_run ? " to rewrite" : " rewritten");
}

// What the run did with the phones in other forms, a line for each count that is not 0, as in
// "12 numbers in other forms left alone, see --report". The positional rule leaves the other
// forms alone and moves some phones by position only; the any-form rule (`rule`) moves the
// other forms and leaves alone the phones that move by position only.
std::vector<std::string> OtherFormsLines(const ProgramState& state, MoveRule rule) {
  const bool any_form = rule == MoveRule::kAnyForm;
  const std::pair<int32_t, const char*> counts[] = {
      {any_form ? state.OtherFormsMoved : state.OtherFormsLeftAlone,
       any_form ? " numbers in other forms moved" : " numbers in other forms left alone"},
      {any_form ? state.OtherFormsLeftAlone : state.OtherFormsMoved,
       any_form ? " numbers in other forms left alone" : " numbers moved by position only"},
  };
  std::vector<std::string> lines;
  for (const auto& [count, what] : counts) {
    if (count != 0) lines.push_back(std::to_string(count) + what + ", see --report");
  }
  return lines;
}

// What to do after a DOS service failed part-way: the rewritten records stay, a rerun finishes
// the rest (it moves only what still holds the old area code) and the backup puts them back;
// empty when nothing was rewritten.
std::string AfterServiceError(const ProgramState& state) {
  if (state.RecordsFixed == 0 || state.options.dry_run) return {};
  if (!state.options.undo_path.empty()) return "run the same --undo again to finish";
  std::string text = "run zonefix again to finish";
  if (!state.BackupPath.empty()) text += ", or --undo the backup to put them back";
  return text;
}

// The length of the UTF-8 sequence that starts at `at` in `text`, or 0 when none is valid
// there (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  uint32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// `text` as a JSON string, or null when it is empty.
std::string JsonStringOrNull(std::string_view text) {
  return text.empty() ? "null" : JsonString(text);
}

// Whether `directory` is a Windows path: "C:\..." or "\\server\share...".
bool IsWindowsDirectory(std::string_view directory) {
  return (directory.size() >= 2 && directory[1] == ':') || directory.starts_with("\\\\");
}

// A drive root that puts the working directory on the way to the data directory.
struct DriveRoot {
  std::string root;           // the host directory the drive must be
  std::string dos_directory;  // what the working directory then is, as in "C:\WC30"
};

// The host directory that drive `dos_path`'s letter must be for `working_directory` to be
// one of the directories on the way to `dos_path`'s file: the working directory without
// the last components that match, ignoring case, the first ones of that way ("/home/sysop/
// dos" for "/home/sysop/dos/WC30" and "C:\WC30\DATA\ALLUSERS.DAT"); the deepest such
// directory wins. Nothing when no tail matches or the root would be the host's own.
std::optional<DriveRoot> DriveRootOf(const std::string& working_directory,
                                     const std::string& dos_path) {
  std::vector<std::string> way;
  std::size_t start = 3;  // after "C:\"
  while (start < dos_path.size()) {
    const std::size_t end = std::min(dos_path.find('\\', start), dos_path.size());
    if (end > start) way.push_back(dos_path.substr(start, end - start));
    start = end + 1;
  }
  if (!way.empty()) way.pop_back();  // the file's own name
  const std::vector<std::string> working = dos::HostComponents(working_directory);
  const bool windows = IsWindowsDirectory(working_directory);
  // A Windows path keeps its volume as the first component, which is no directory's name.
  const std::size_t kept = windows ? 1 : 0;
  for (std::size_t count = std::min(way.size(), working.size() - std::min(working.size(), kept));
       count >= 1; --count) {
    const bool matches = std::equal(
        way.begin(), way.begin() + static_cast<long>(count),
        working.end() - static_cast<long>(count),
        [](const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); });
    if (!matches) continue;
    const std::vector<std::string> root(working.begin(), working.end() - static_cast<long>(count));
    if (root.size() <= kept) return std::nullopt;
    std::string dos_directory = dos_path.substr(0, 2);
    for (std::size_t i = 0; i < count; ++i) dos_directory += "\\" + way[i];
    return DriveRoot{dos::HostPathBelow(windows ? "" : "/", root), dos_directory};
  }
  return std::nullopt;
}

// The command line that maps drive `variable` to `root` and runs zonefix: for a POSIX shell,
// `root` quoted where it needs it; for the Windows Command Prompt, through set.
std::string ReadyLine(const std::string& variable, const std::string& root, bool windows) {
  if (windows) {
    const std::string line = "set \"" + variable + "=" + root + "\" && zonefix";
    return line;
  }
  const bool plain = std::all_of(root.begin(), root.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
  });
  std::string quoted = root;
  if (!plain) {
    quoted = "'";
    for (char c : root) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
  }
  return variable + "=" + quoted + " zonefix";
}

// What the run did with records an earlier run's cut-off write left torn, a line for each
// count that is not 0, as in "1 torn write finished"; none when it met none.
std::vector<std::string> TornLines(const ProgramState& state) {
  std::vector<std::string> lines;
  if (state.TornWritesFinished != 0) {
    lines.push_back(std::to_string(state.TornWritesFinished) + " torn write" +
                    (state.TornWritesFinished == 1 ? "" : "s") +
                    (state.options.dry_run ? " to finish" : " finished"));
  }
  if (state.MaybeTorn != 0) {
    lines.push_back(std::to_string(state.MaybeTorn) + " phone" + (state.MaybeTorn == 1 ? "" : "s") +
                    " maybe torn, left alone");
  }
  return lines;
}

}  // namespace

std::vector<std::string> RunSummaryLines(const ProgramState& state, MoveRule rule) {
  RunEndValues values;
  values.path = Utf8FromCp437(state.UserFilePath);
  if (!state.UserFileImage.empty()) values.path += " inside " + state.UserFileImage;
  values.error = std::to_string(state.ServiceError);
  values.fault = std::to_string(state.FaultNumber);
  values.signal = std::to_string(state.ExitStatus - kExitSignalBase);
  values.counts = Counts(state);
  values.looked = state.LookedAt;  // host paths, in UTF-8 already
  std::vector<std::string> lines = {FillIn(RunEndRowOf(EndOf(state)).summary, values)};
  for (std::string& line : OtherFormsLines(state, rule)) lines.push_back(std::move(line));
  for (std::string& line : TornLines(state)) lines.push_back(std::move(line));
  // The backup is what the operator gives --undo, also after a run that failed on the way;
  // after a stopped run, the one that holds the file as it was before that run.
  const std::string before_stopped = "the file as it was before the run that stopped is in ";
  if (!state.BackupPath.empty() && !state.FirstBackupPath.empty()) {
    lines.push_back(before_stopped + state.FirstBackupPath);
    lines.push_back("the file as this run found it is in " + state.BackupPath);
  } else if (!state.BackupPath.empty()) {
    lines.push_back("the file as it was is in " + state.BackupPath);
  } else if (!state.FirstBackupPath.empty() && GivesCounts(EndOf(state))) {
    lines.push_back(before_stopped + state.FirstBackupPath);
  }
  // A run that would have made one but wrote nothing says why there is none; the endings that
  // say "nothing written" need not.
  if (state.BackupDue == TRUE && GivesCounts(EndOf(state))) {
    lines.push_back("no backup made: nothing was rewritten");
  }
  if (EndOf(state) == RunEnd::kServiceError) {
    if (std::string advice = AfterServiceError(state); !advice.empty()) {
      lines.push_back(std::move(advice));
    }
  }
  return lines;
}

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t length = Utf8SequenceAt(text, at);
    if (length == 0) {
      json += "\\ufffd";
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      json += "\\u00";
      json += kHex[(c >> 4) & 0xF];
      json += kHex[c & 0xF];
    } else {
      json.append(text.substr(at, length));
    }
    at += length;
  }
  return json + "\"";
}

std::string RunSummaryJson(const ProgramState& state, const RunEndPaths& paths,
                           const std::string& message) {
  const RunEnd end = EndOf(state);
  const bool dry_run = state.options.dry_run;
  const char* mode = dry_run ? "dry-run" : state.options.undo_path.empty() ? "update" : "undo";
  const std::string dos_path = Utf8FromCp437(state.UserFilePath);
  const auto number = [](int32_t value) { return std::to_string(value); };
  std::string json = "{\"status\":" + number(state.ExitStatus);
  json += ",\"reason\":" + JsonString(RunEndRowOf(end).reason);
  json += ",\"message\":" + JsonString(message);
  json += ",\"mode\":" + JsonString(mode);
  json += ",\"records_read\":" + number(state.RecordsRead);
  json += ",\"rewritten\":" + number(dry_run ? 0 : state.RecordsFixed);
  json += ",\"would_rewrite\":" + number(dry_run ? state.RecordsFixed : 0);
  json += ",\"other_forms\":{\"moved\":" + number(state.OtherFormsMoved) +
          ",\"left_alone\":" + number(state.OtherFormsLeftAlone) + "}";
  json += ",\"torn_finished\":" + number(state.TornWritesFinished);
  json += ",\"backup\":" + JsonStringOrNull(state.BackupPath);
  json += ",\"report\":" + JsonStringOrNull(paths.report);
  json += ",\"file\":{\"host\":" + JsonStringOrNull(paths.user_file_host) +
          ",\"dos\":" + JsonStringOrNull(dos_path) + "}}\n";
  return json;
}

std::vector<std::string> BoardNotFoundHint(const ProgramState& state, const HintFacts& facts) {
  const RunEnd end = EndOf(state);
  if (end != RunEnd::kConfigMissing && end != RunEnd::kUserFileMissing) return {};
  const std::string path = Utf8FromCp437(state.UserFilePath);
  const bool on_drive = end == RunEnd::kUserFileMissing && path.size() >= 3 && path[1] == ':';
  const char letter = on_drive ? UpperCase(path.substr(0, 1))[0] : 'C';
  const int index = letter - 'A';
  if (index < 0 || index >= dos::kDriveCount || facts.mapped[index]) return {};
  const bool windows = IsWindowsDirectory(facts.working_directory);
  const std::string drive(1, letter);
  const std::string variable = dos::DriveVariable(index);
  const std::string directory = windows ? "FOLDER" : "DIRECTORY";
  std::vector<std::string> lines;
  if (index == dos::kDriveC) {
    lines.push_back(std::string("drive C is ") +
                    (windows ? "the Windows drive C:\\" : "the host root /") +
                    " since it is not mapped; map it to the board's drive with " + variable + "=" +
                    directory + " or --dosbox-conf FILE");
  } else {
    lines.push_back("drive " + drive + " is not mapped; map it with " + variable + "=" + directory +
                    " or --dosbox-conf FILE");
  }
  if (!on_drive) return lines;
  const std::optional<DriveRoot> found = DriveRootOf(facts.working_directory, path);
  if (!found) return lines;
  const std::string& root = found->root;
  lines.push_back("this " + std::string(windows ? "folder" : "directory") + " is " +
                  found->dos_directory + " of the board's configuration when drive " + drive +
                  " is " + root + "; to run on it, paste: " + ReadyLine(variable, root, windows));
  lines.push_back("or add to the [autoexec] section of the emulator's config: mount " +
                  std::string(1, static_cast<char>(letter - 'A' + 'a')) + " " +
                  (root.find(' ') == std::string::npos ? root : "\"" + root + "\""));
  return lines;
}

}  // namespace zonefix
