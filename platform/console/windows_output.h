// Output on Windows: a console gets the text as UTF-16 through WriteConsoleW, a pipe or file
// the bytes as they are through WriteFile.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/output_sink.h"

namespace zonefix::platform {

// Writes to a Windows handle, completing partial writes. Once a write fails (the console or
// pipe has gone away) later output is dropped.
class WindowsOutput : public OutputSink {
 public:
  explicit WindowsOutput(void* handle);

  void Write(std::string_view bytes) override;
  // True once a write has failed.
  bool Failed() const { return failed_; }

 private:
  // Writes UTF-8 `bytes` to the console, keeping an unfinished last character for later.
  void WriteToConsole(std::string_view bytes);

  void* handle_;
  bool console_ = false;  // the handle is a console
  bool failed_ = false;   // a write failed; output is dropped
  std::string partial_;   // the start of a UTF-8 character whose rest is still to come
};

// The length of `bytes` without an unfinished UTF-8 character at its end.
std::size_t CompleteUtf8Length(std::string_view bytes);

}  // namespace zonefix::platform
