// A pipe for tests of code that reads or writes a descriptor: the test feeds or drains the
// other end and closes either end when it wants the program to meet an end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace zonefix::testing {

class TestPipe {
 public:
  TestPipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~TestPipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // Writes all of `bytes` into the pipe, as a typist would.
  void Send(const std::string& bytes) {
    EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything waiting in the pipe.
  std::string Drain() {
    std::string all;
    char bytes[4096];
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(fds_[0], bytes, sizeof bytes)) > 0;) all.append(bytes, got);
    return all;
  }
  void CloseReadEnd() { Close(fds_[0]); }
  void CloseWriteEnd() { Close(fds_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

}  // namespace zonefix::testing
