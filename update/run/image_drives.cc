/*
 * Mounts the drive roots that are ordinary files as disk images, then settles which directory the
 * board is looked for in. The two steps share the ImageFileSystem: what MountImageDrives mounts is
 * what EnterBoardDirectory later recognises with InImage and searches. Both report on `errors` and
 * give kRunning when the run may go on.
 */
#include "update/run/image_drives.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/name_resolver.h"
#include "state/program_line.h"
#include "update/run/config_lookup.h"

namespace zonefix {

namespace {

// Directories deeper than this below an image's root are not searched for a board.
constexpr int kDeepestSearch = 8;

// Adds to `found` the DOS directories (below `directory`, the host path of `dos_directory`)
// that hold the board's configuration file.
void FindBoards(platform::HostFileSystem& files, const std::string& directory,
                const std::string& dos_directory, int depth, std::vector<std::string>& found) {
  std::vector<platform::HostDirEntry> entries;
  // The root is depth 0, so directories down to depth 8 are looked at. One that cannot be listed
  // is passed over in silence, and the search goes on with its siblings.
  if (depth > kDeepestSearch || !files.ListDirectory(directory, entries).ok()) return;
  for (const platform::HostDirEntry& entry : entries) {
    if (entry.kind != platform::HostFileKind::kDirectory &&
        dos::SameNameIgnoringCase(entry.name, kConfigFileName)) {
      found.push_back(dos_directory);
    }
  }
  for (const platform::HostDirEntry& entry : entries) {
    if (entry.kind == platform::HostFileKind::kDirectory) {
      // The host path and the DOS path grow side by side. "C:\" already ends with a backslash and
      // gives "C:\WC30"; one level down the backslash is added, as in "C:\WC30\DATA".
      FindBoards(files, directory + "/" + entry.name,
                 dos_directory + (dos_directory.ends_with('\\') ? "" : "\\") + entry.name,
                 depth + 1, found);
    }
  }
}

}  // namespace

RunEnd MountImageDrives(platform::fat::ImageFileSystem& images,
                        const dos::EnvironmentWithDrives& environment, const RunOptions& options,
                        platform::OutputSink& errors) {
  for (int letter = 0; letter < dos::kDriveCount; ++letter) {
    const std::string root = environment.Get(dos::DriveVariable(letter)).value_or("");
    platform::HostFileInfo info;
    // Left alone are drives without a root, roots that cannot be looked up, ordinary directories,
    // and roots already in a mounted image, so two drives naming one image mount it once.
    if (root.empty() || !images.Stat(root, info).ok() ||
        info.kind != platform::HostFileKind::kRegular || images.InImage(root)) {
      continue;
    }
    // An empty text means mounted. The first image with a problem ends the loop, and later drives
    // are not tried.
    const std::string problem = images.Mount(root, !options.dry_run);
    if (!problem.empty()) {
      errors.Write(ProgramLine(root + ": " + problem + " (drive " +
                               std::string(1, static_cast<char>('A' + letter)) + ":, from " +
                               environment.Origin(letter) + ")"));
      return RunEnd::kImageRefused;
    }
  }
  return RunEnd::kRunning;
}

RunEnd EnterBoardDirectory(platform::fat::ImageFileSystem* images, dos::DosMachine& machine,
                           const RunOptions& options, platform::OutputSink& errors) {
  // A directory given by option decides the matter either way: the image is not searched, even
  // when the directory cannot be entered.
  if (!options.board_dir.empty()) {
    const dos::DosReply entered = machine.EnterBoardDirectory(options.board_dir);
    if (!entered.failed()) return RunEnd::kRunning;
    errors.Write(ProgramLine(
        "--board-dir " + options.board_dir + ": " +
        (entered.error == dos::kInvalidDrive ? "that drive is not mapped" : "no such directory")));
    return RunEnd::kBoardDirRefused;
  }
  const std::string& root = machine.drives().drive[dos::kDriveC].root;
  // The search is only for a working directory on no drive while drive C is an image. In the other
  // cases nothing changes here, and the caller's own check of the working directory decides.
  if (machine.WorkingDirectoryOnDrive() || images == nullptr || !images->InImage(root)) {
    return RunEnd::kRunning;
  }
  std::vector<std::string> found;
  FindBoards(*images, root, "C:\\", 0, found);
  if (found.empty()) return RunEnd::kRunning;  // refused as off the drives, with the drives
  const std::string image = images->ImageOf(root);
  if (found.size() > 1) {
    // Sorted so that the line reads the same whatever order the image lists its directories in.
    std::sort(found.begin(), found.end());
    std::string list;
    for (const std::string& directory : found) list += (list.empty() ? "" : ", ") + directory;
    errors.Write(ProgramLine(std::string(kConfigFileName) + " is in " +
                             std::to_string(found.size()) + " directories of " + image + ": " +
                             list + "; name the board's with --board-dir"));
    return RunEnd::kBoardDirRefused;
  }
  // A failure here gives no line: the working directory is still on no drive, which the caller
  // tests next.
  if (machine.EnterBoardDirectory(found.front()).failed()) return RunEnd::kRunning;
  errors.Write(ProgramLine("the board in " + found.front() + " of " + image +
                           " is taken, the one directory there holding " + kConfigFileName +
                           " (--board-dir names another)"));
  return RunEnd::kRunning;
}

}  // namespace zonefix
