// DosSearchPath: the name by itself, then each directory of PATH.
#include "dos/search_path.h"

#include "dos/dos_machine.h"
#include "dos/name_resolver.h"
#include "dos/service_frame.h"
#include "dos/services.h"

namespace zonefix::dos {
namespace {

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a PATH entry names its drive or starts at a root.
bool FromDriveRoot(const std::string& entry) {
  const bool drive = entry.size() >= 2 && IsLetter(entry[0]) && entry[1] == ':';
  return drive || entry.front() == '\\' || entry.front() == '/';
}

// Searches for the candidate in the areas and, when it is there and `directory` fits the
// result text with its byte 0, writes `directory` and the byte 0 into it.
bool TryCandidate(DosMachine& dos, const std::string& directory, Text& result) {
  SearchPathAreas& areas = dos.search_areas();
  const DosReply found =
      dos.FindFirst(DosNameOf(areas.CandidateArea), areas.SearchAttribute, areas.SearchRecordArea);
  if (dos.DosCallResult(found) != kServiceOk) return false;
  if (directory.size() + 1 > result.size()) return false;
  result.replace(0, directory.size() + 1, directory + '\0');
  return true;
}

// The search itself; true when the name was found and the result written.
bool SearchAlongPath(DosMachine& dos, const Text& name, uint16_t attribute, Text& result) {
  SearchPathAreas& areas = dos.search_areas();
  if (name.empty() || name.size() > SearchPathAreas::kNameAreaSize) return false;
  areas.NameArea = name;
  areas.SearchAttribute = attribute;
  areas.CandidateArea = areas.NameArea + '\0';
  if (TryCandidate(dos, "", result)) return true;

  // Only the variable named exactly PATH is read.
  const std::optional<std::string> path = dos.EnvironmentVariable("PATH");
  if (!path) return false;
  for (const std::string& entry : PathEntries(*path)) {
    // An entry with neither drive nor leading separator is taken from the root of the default
    // drive, as the path assembled from the result is.
    std::string candidate = FromDriveRoot(entry) ? entry : '\\' + entry;
    if (candidate.back() != '\\') candidate += '\\';
    candidate += areas.NameArea;
    candidate += '\0';
    if (candidate.size() > SearchPathAreas::kCandidateAreaSize) continue;  // too long: a miss
    areas.CandidateArea = candidate;
    if (TryCandidate(dos, entry, result)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> PathEntries(std::string_view value) {
  std::vector<std::string> entries;
  std::string entry;
  for (char c : value) {
    const bool drive_colon = c == ':' && entry.size() == 1 && IsLetter(entry[0]);
    if (c == ';' || (c == ':' && !drive_colon)) {
      if (!entry.empty()) entries.push_back(entry);
      entry.clear();
    } else {
      entry += c;
    }
  }
  if (!entry.empty()) entries.push_back(entry);
  return entries;
}

void DosSearchPath(DosMachine& dos, const Text& name, int16_t& attribute, Text& result,
                   int16_t& error) {
  FramedService frame(dos);
  const bool found = SearchAlongPath(dos, name, static_cast<uint16_t>(attribute), result);
  error = found ? kServiceOk : kNotFoundAlongPath;
}

}  // namespace zonefix::dos
