// The one table of system calls the POSIX host makes: the file system, the file guard and
// the console. Every call goes through it, so a test can swap an entry on a copy to inject
// an error, an interruption or a short transfer.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cstddef>

namespace zonefix::platform {

struct PosixSyscalls {
  // Files and directories.
  int (*open)(const char* path, int flags, mode_t mode);                // open(2) with a mode
  ssize_t (*read)(int fd, void* buffer, size_t count);                  // read(2)
  ssize_t (*pread)(int fd, void* data, size_t count, off_t at);         // pread(2)
  ssize_t (*pwrite)(int fd, const void* data, size_t count, off_t at);  // pwrite(2)
  ssize_t (*write)(int fd, const void* buffer, size_t count);           // write(2)
  off_t (*lseek)(int fd, off_t offset, int whence);                     // lseek(2)
  int (*close)(int fd);                                                 // close(2)
  int (*fstat)(int fd, struct stat* info);                              // fstat(2)
  int (*stat)(const char* path, struct stat* info);                     // stat(2), follows links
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
  int (*access)(const char* path, int mode);                            // access(2)
  int (*faccessat)(int dir, const char* path, int mode, int flags);     // faccessat(2)
  int (*statvfs)(const char* path, struct statvfs* info);               // statvfs(3)
  int (*get_flags)(int fd, int* flags);  // ioctl(2) FS_IOC_GETFLAGS, the inode's flags
  // The guard's locks, copies and flushes.
  int (*lock)(int fd, int command, struct flock* lock);                  // fcntl(2) lock calls
  int (*clone)(int destination, int source);                             // ioctl(2) FICLONE
  ssize_t (*copy_range)(int from, off_t* from_at, int to, off_t* to_at,  // copy_file_range(2)
                        size_t count, unsigned flags);
  int (*fsync)(int fd);                                              // fsync(2)
  int (*sync_range)(int fd, off_t at, off_t count, unsigned flags);  // sync_file_range(2)
  int (*allocate)(int fd, int mode, off_t at, off_t count);          // fallocate(2)
  int (*fchmod)(int fd, mode_t mode);                                // fchmod(2)
  int (*fchown)(int fd, uid_t owner, gid_t group);                   // fchown(2)
  uid_t (*geteuid)();                                                // geteuid(2)
  pid_t (*getpid)();                                                 // getpid(2)
  int (*rename_new)(const char* from, const char* to);  // renameat2(2) with RENAME_NOREPLACE
  int (*link)(const char* from, const char* to);        // link(2)
  int (*rename)(const char* from, const char* to);      // rename(2), replacing `to`
  // The console: waits, the clock, the terminal and signals.
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);       // poll(2)
  int (*clock_gettime)(clockid_t clock, timespec* now);         // clock_gettime(2)
  int (*tcgetattr)(int fd, termios* mode);                      // tcgetattr(3)
  int (*tcsetattr)(int fd, int when, const termios* mode);      // tcsetattr(3)
  int (*sigaction)(int signal, const struct sigaction* action,  // sigaction(2)
                   struct sigaction* previous);
  int (*isatty)(int fd);                            // isatty(3)
  int (*window_size)(int fd, winsize* size);        // ioctl(2) TIOCGWINSZ
  int (*pipe2)(int fds[2], int flags);              // pipe2(2)
  int (*ttyname)(int fd, char* name, size_t size);  // ttyname_r(3)
};

// The host's own system calls.
const PosixSyscalls& RealPosixSyscalls();

// Seconds on the monotonic clock of `sys`, for absolute deadlines.
inline double MonotonicSeconds(const PosixSyscalls& sys) {
  timespec now{};
  sys.clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace zonefix::platform
