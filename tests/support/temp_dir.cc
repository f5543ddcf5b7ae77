/*
 * Creates a uniquely named directory on the real disk and deletes it with its contents on
 * destruction; the file operations resolve their names through Path.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace zonefix::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  // Resolves links once, so that path_ holds none, as ScratchFiles promises.
  const fs::path base = fs::canonical(fs::temp_directory_path());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("zonefix-test-" + std::to_string(random()));
    // False means the directory already exists, so another number is tried; other failures throw.
    if (fs::create_directory(candidate)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no scratch directory could be made");
}

TempDir::~TempDir() {
  // Takes file system errors that would otherwise be thrown out of the destructor.
  std::error_code ignored;
  // Read-only entries left by a test must not stop the removal.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::Path(std::string_view relative) const {
  // Avoids a trailing "/" when the directory itself is meant.
  if (relative.empty()) return path_;
  return path_ + "/" + std::string(relative);
}

void TempDir::WriteFile(std::string_view relative, std::string_view bytes) const {
  const fs::path file = Path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  // A stream that failed to open equals the end iterator at once, which gives the empty string.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDir::MakeDirectory(std::string_view relative) const {
  fs::create_directories(Path(relative));
}

bool TempDir::Exists(std::string_view relative) const {
  std::error_code ignored;
  return fs::exists(Path(relative), ignored);
}

}  // namespace zonefix::testing
