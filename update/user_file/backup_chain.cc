/*
 * Names a user file's backups, records facts about them and finds them again in a folder. Each
 * backup has a plan file beside it, whose comment lines carry the facts: FormatBackupFacts writes
 * them and ReadBackupFacts reads them back through the same keys. NewestBackup and LeftoverFiles
 * both list a folder and let BackupNameOrder decide which names belong to the file, so a change to
 * the name pattern affects both. Nothing is kept between calls.
 */
#include "update/user_file/backup_chain.h"

#include <cctype>
#include <tuple>

#include "platform/files/file_guard.h"
#include "platform/files/read_text_file.h"
#include "update/plan/plan_file.h"

namespace zonefix {

std::string BackupPlanPath(const std::string& backup_path) {
  return backup_path + ".plan";
}

namespace {

// The comment lines of the facts: "# <key> <value>".
constexpr std::string_view kMadeBeforeKey = "# Backup made before: ";
// The space at the end is part of each key, so ValueOf returns the bare value. A changed key would
// make the facts in plan files already written read as absent.
constexpr std::string_view kOfKey = "# Backup of: ";
constexpr std::string_view kFollowsKey = "# Follows: ";
constexpr std::string_view kRunKey = "# Run: ";
constexpr std::string_view kFinishedWord = "finished";
constexpr std::string_view kBegunWord = "begun";
constexpr std::string_view kBackupEnd = ".bak";
constexpr std::string_view kPlanEnd = ".plan";

// `folder` and `name` joined by one separator: a backslash where the folder is written with
// them (a Windows path), else a slash.
std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
#ifdef _WIN32
  if (folder.find('\\') != std::string::npos || folder.ends_with(':')) return folder + "\\" + name;
#endif
  return folder + "/" + name;
}

// Whether `text` is `count` digits at `at`.
bool DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  // Running past the end counts as no digits, so callers may probe one digit at a time without
  // checking the length themselves.
  if (at + count > text.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  return true;
}

// Where a backup stands among the others of its file: its time, then its counter.
using BackupOrder = std::tuple<std::string, int>;

// The order of `name` as a backup of `file_name` ("<FILE>.YYYYMMDD-HHMMSS[-N][.KIND].bak"); nothing
// when it is none.
std::optional<BackupOrder> BackupNameOrder(std::string_view name, std::string_view file_name) {
  // The dot right after the file name keeps a longer name that merely begins the same way from
  // matching; the size test comes first so that the index is in range.
  if (!name.starts_with(file_name) || name.size() <= file_name.size() ||
      name[file_name.size()] != '.' || !name.ends_with(kBackupEnd)) {
    return std::nullopt;
  }
  std::string_view rest = name.substr(file_name.size() + 1);
  rest.remove_suffix(kBackupEnd.size());
  // Eight digits, a hyphen and six digits make 15 characters. Only digits are checked, not whether
  // they form a real time.
  if (!DigitsAt(rest, 0, 8) || rest.size() < 15 || rest[8] != '-' || !DigitsAt(rest, 9, 6)) {
    return std::nullopt;
  }
  // The stamp has a fixed width with the largest unit first, so comparing it as text orders
  // backups by time.
  const std::string stamp(rest.substr(0, 15));
  rest.remove_prefix(15);
  // A name without a counter counts as 1, so it sorts before "-2" of the same second.
  int counter = 1;
  if (rest.starts_with('-')) {
    std::size_t digits = 1;
    while (DigitsAt(rest, digits, 1)) ++digits;
    // `digits` ends one past the last digit: "-12" gives 3, and the two characters from index 1
    // are the counter 12. At most four digits are taken, so stoi cannot overflow, and as a number
    // 10 sorts after 9.
    if (digits == 1 || digits > 5) return std::nullopt;
    counter = std::stoi(std::string(rest.substr(1, digits - 1)));
    rest.remove_prefix(digits);
  }
  // The kind word may be absent, but any other remainder rejects the name. The kind plays no part
  // in the order.
  if (!rest.empty()) {
    const bool kind = rest == "." + std::string(BackupKindWord(BackupKind::kUpdate)) ||
                      rest == "." + std::string(BackupKindWord(BackupKind::kUndo));
    if (!kind) return std::nullopt;
  }
  return BackupOrder{stamp, counter};
}

// The value of the comment line of `text` that starts with `key`; nothing when it has none.
std::optional<std::string_view> ValueOf(std::string_view text, std::string_view key) {
  // The key must stand at the start of a line, and the first line that has it wins. The last line
  // may lack its line break, and a carriage return at the end is dropped, so "\r\n" text gives the
  // same values.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with(key)) return line.substr(key.size());
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::pair<std::string, std::string> HostFolderAndName(const std::string& path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("\\/");
#else
  // Here a backslash is an ordinary character of a file name, not a separator.
  const std::size_t slash = path.find_last_of('/');
#endif
  if (slash == std::string::npos) return {".", path};
  // A slash at index 0 is kept as the folder: "/a.bak" gives "/" and "a.bak", while "/d/a.bak"
  // gives "/d" and "a.bak".
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

std::string FirstBackupOf(const std::string& path, const BackupFacts& facts) {
  // `follows` is joined to the folder of `path`, so the earlier backup is looked for beside this
  // one; a backup that follows none is itself the first.
  if (facts.follows.empty()) return path;
  return Join(HostFolderAndName(path).first, facts.follows);
}

std::string_view BackupKindWord(BackupKind kind) {
  return kind == BackupKind::kUndo ? "before-undo" : "before-update";
}

std::string FormatBackupFacts(const BackupFacts& facts) {
  // The leading line break starts the facts on a line of their own even after text that lacks a
  // final one; ValueOf would miss a key in mid-line.
  std::string text = "\n" + std::string(kMadeBeforeKey) +
                     (facts.made_before == BackupKind::kUndo ? "undo" : "update") + "\n";
  if (!facts.of.empty()) text += std::string(kOfKey) + facts.of + "\n";
  if (!facts.follows.empty()) text += std::string(kFollowsKey) + facts.follows + "\n";
  if (facts.run_told) {
    text += std::string(kRunKey) + std::string(facts.finished ? kFinishedWord : kBegunWord) + "\n";
  }
  return text;
}

BackupFacts ReadBackupFacts(std::string_view plan_text) {
  BackupFacts facts;
  // A missing line or any other word leaves made_before at its default.
  if (ValueOf(plan_text, kMadeBeforeKey) == "undo") facts.made_before = BackupKind::kUndo;
  facts.of = std::string(ValueOf(plan_text, kOfKey).value_or(""));
  facts.follows = std::string(ValueOf(plan_text, kFollowsKey).value_or(""));
  const std::optional<std::string_view> run = ValueOf(plan_text, kRunKey);
  // run_told keeps "no such line" apart from "begun", as `finished` is false for both.
  facts.run_told = run.has_value();
  facts.finished = run == kFinishedWord;
  return facts;
}

std::optional<FoundBackup> NewestBackup(platform::HostFileSystem& files, const std::string& folder,
                                        const std::string& file_name, const std::string& of_file) {
  std::vector<platform::HostDirEntry> entries;
  // A folder that cannot be listed gives the same answer as one without backups.
  if (!files.ListDirectory(folder, entries).ok()) return std::nullopt;
  std::optional<FoundBackup> newest;
  std::optional<BackupOrder> newest_order;
  for (const platform::HostDirEntry& entry : entries) {
    if (entry.kind != platform::HostFileKind::kRegular) continue;
    const std::optional<BackupOrder> order = BackupNameOrder(entry.name, file_name);
    // Tested before the plan is read, so older candidates cost no file access. On a tie the entry
    // listed first stays.
    if (!order || (newest_order && *order <= *newest_order)) continue;
    const std::string path = Join(folder, entry.name);
    const platform::TextFileRead plan =
        platform::ReadTextFile(files, path + std::string(kPlanEnd), kPlanFileLimit);
    // newest_order moves only when a candidate passes all the tests, so a newer backup without a
    // readable plan does not hide an older one that has it.
    if (!plan.text) continue;
    const BackupFacts facts = ReadBackupFacts(*plan.text);
    // Files of the same name can share a backup folder; a plan that names its file must name this
    // one, while a plan that names none is accepted.
    if (!facts.of.empty() && facts.of != of_file) continue;
    newest = FoundBackup{path, *plan.text, facts};
    newest_order = order;
  }
  return newest;
}

std::vector<std::string> LeftoverFiles(platform::HostFileSystem& files, const std::string& folder,
                                       const std::string& file_name) {
  std::vector<platform::HostDirEntry> entries;
  std::vector<std::string> leftovers;
  if (!files.ListDirectory(folder, entries).ok()) return leftovers;
  // Three kinds of name are looked for: a temporary backup, a temporary plan, and a plan under its
  // final name whose backup may be absent.
  const std::string backup_end = std::string(kBackupEnd) + std::string(platform::kTemporarySuffix);
  const std::string plan_end =
      std::string(kBackupEnd) + std::string(kPlanEnd) + std::string(platform::kTemporarySuffix);
  for (const platform::HostDirEntry& entry : entries) {
    if (entry.kind != platform::HostFileKind::kRegular) continue;
    const std::string& name = entry.name;
    const bool backup = name.ends_with(backup_end);
    const bool plan = name.ends_with(plan_end);
    const bool placed_plan = name.ends_with(std::string(kBackupEnd) + std::string(kPlanEnd));
    if (!backup && !plan && !placed_plan) continue;
    std::string backup_name = name;
    // The endings come off from the right until the backup's own name is left: a temporary plan
    // loses the temporary suffix, then ".plan", and ends in ".bak", as BackupNameOrder requires.
    if (backup || plan) backup_name.resize(name.size() - platform::kTemporarySuffix.size());
    if (plan || placed_plan) backup_name.resize(backup_name.size() - kPlanEnd.size());
    if (!BackupNameOrder(backup_name, file_name)) continue;
    // The plan goes into place before its backup: a cut between the two leaves it alone.
    platform::HostFileInfo info;
    // Only a certain "not found" makes a placed plan a leftover; if Stat fails in another way, the
    // plan is not listed. Temporary files are listed without this test.
    if (placed_plan &&
        files.Stat(Join(folder, backup_name), info).error != platform::HostError::kNotFound) {
      continue;
    }
    leftovers.push_back(Join(folder, name));
  }
  return leftovers;
}

}  // namespace zonefix
