// The table of system calls the POSIX file system makes. Every call goes through it, so a
// test can swap one entry to inject an error, an interruption or a short transfer.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace zonefix::platform {

struct PosixSyscalls {
  int (*open)(const char* path, int flags, mode_t mode);                // open(2) with a mode
  ssize_t (*pread)(int fd, void* data, size_t count, off_t at);         // pread(2)
  ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t at);  // pwrite(2)
  ssize_t (*write)(int fd, const void* buffer, size_t count);           // write(2)
  off_t (*lseek)(int fd, off_t offset, int whence);                     // lseek(2)
  int (*close)(int fd);                                                 // close(2)
  int (*fstat)(int fd, struct stat* info);                              // fstat(2)
  int (*stat)(const char* path, struct stat* info);                     // stat(2)
  DIR* (*opendir)(const char* path);                                    // opendir(3)
  struct dirent* (*readdir)(DIR* dir);                                  // readdir(3)
  int (*closedir)(DIR* dir);                                            // closedir(3)
  char* (*getcwd)(char* buffer, size_t size);                           // getcwd(3)
  int (*mkdir)(const char* path, mode_t mode);                          // mkdir(2)
  int (*rmdir)(const char* path);                                       // rmdir(2)
  char* (*realpath)(const char* path, char* resolved);                  // realpath(3)
  int (*fcntl)(int fd, int command, int argument);                      // fcntl(2), int argument
  int (*unlink)(const char* path);                                      // unlink(2)
  int (*ftruncate)(int fd, off_t size);                                 // ftruncate(2)
};

// The host's own system calls.
const PosixSyscalls& RealPosixSyscalls();

}  // namespace zonefix::platform
