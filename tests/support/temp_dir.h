// A scratch directory for a test, removed with everything in it when the test is done.
#pragma once

#include <string>
#include <string_view>

#include "support/scratch_files.h"

namespace zonefix::testing {

class TempDir : public ScratchFiles {
 public:
  // Makes a new, empty directory under the system's temporary directory.
  TempDir();
  // Removes the directory and everything below it.
  ~TempDir() override;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute host path, without links and without a trailing "/".
  const std::string& path() const override { return path_; }
  // The host path of `relative` ("/"-separated) below the directory.
  std::string Path(std::string_view relative) const override;
  // Writes `bytes` to a file below the directory, making its parent directories.
  void WriteFile(std::string_view relative, std::string_view bytes) const override;
  // The whole content of a file below the directory; empty when it cannot be read.
  std::string ReadFile(std::string_view relative) const override;
  // Makes a directory below the directory, with its parents.
  void MakeDirectory(std::string_view relative) const override;
  // Whether `relative` names anything below the directory.
  bool Exists(std::string_view relative) const override;

 private:
  std::string path_;  // the directory
};

}  // namespace zonefix::testing
