// The files a test sets up for the code under test: a scratch directory on disk (TempDir) or
// in the memory of the fake host file system, reached the same way.
#pragma once

#include <string>
#include <string_view>

namespace zonefix::testing {

class ScratchFiles {
 public:
  virtual ~ScratchFiles() = default;
  // The directory's absolute host path, without links and without a trailing "/".
  virtual const std::string& path() const = 0;
  // The host path of `relative` ("/"-separated) below the directory.
  virtual std::string Path(std::string_view relative) const = 0;
  // Writes `bytes` to a file below the directory, making its parent directories.
  virtual void WriteFile(std::string_view relative, std::string_view bytes) const = 0;
  // The whole content of a file below the directory; empty when it cannot be read.
  virtual std::string ReadFile(std::string_view relative) const = 0;
  // Makes a directory below the directory, with its parents.
  virtual void MakeDirectory(std::string_view relative) const = 0;
  // Whether `relative` names anything below the directory.
  virtual bool Exists(std::string_view relative) const = 0;
};

}  // namespace zonefix::testing
