/*
 * Binds each entry of the system call table to the C library and hands the table out by const
 * reference. Calls whose type already fits are stored as they are; the rest go through thin
 * wrappers that fix an argument's type or fill in a constant. Results and errno reach the caller
 * untouched, as nothing here retries or interprets them.
 */
#include "platform/files/posix_syscalls.h"

#include <linux/fs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zonefix::platform {
namespace {

// open(2) with its mode always given, and stat(2) by path, as plain functions (the library's
// own may be variadic or macros).
int OpenWithMode(const char* path, int flags, mode_t mode) {
  // The mode counts only when the flags can create a file (O_CREAT or O_TMPFILE); otherwise it is
  // ignored.
  return ::open(path, flags, mode);
}

int StatPath(const char* path, struct stat* info) {
  return ::stat(path, info);
}

// fcntl is variadic, so the type of its third argument must be fixed here; commands that take a
// pointer need another wrapper, as LockCall is for locks.
int ControlWithInt(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}

int LockCall(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

int CloneFile(int destination, int source) {
  // The ioctl acts on the destination and takes the source as its argument, the reverse of
  // copy_range's order.
  return ::ioctl(destination, FICLONE, source);
}

int SyncRange(int fd, off_t at, off_t count, unsigned flags) {
  // This flushes neither the file's metadata nor the disk's own cache, so it cannot stand in for
  // fsync.
  return ::sync_file_range(fd, at, count, flags);
}

int FileSystemOf(const char* path, struct statvfs* info) {
  return ::statvfs(path, info);
}

int GetFlags(int fd, int* flags) {
  return ::ioctl(fd, FS_IOC_GETFLAGS, flags);
}

int RenameToNewName(const char* from, const char* to) {
  // A taken `to` fails with EEXIST; AT_FDCWD resolves relative names against the current
  // directory.
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int RealTcgetattr(int fd, termios* mode) {
  return ::tcgetattr(fd, mode);
}

int RealTcsetattr(int fd, int when, const termios* mode) {
  return ::tcsetattr(fd, when, mode);
}

int RealWindowSize(int fd, winsize* size) {
  return ::ioctl(fd, TIOCGWINSZ, size);
}

// The initializers must keep the order of the struct's members, and an entry left out would be a
// null pointer.
const PosixSyscalls kRealSyscalls = {
    .open = OpenWithMode,
    .read = ::read,
    .pread = ::pread,
    .pwrite = ::pwrite,
    .write = ::write,
    .lseek = ::lseek,
    .close = ::close,
    .fstat = ::fstat,
    .stat = StatPath,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .getcwd = ::getcwd,
    .mkdir = ::mkdir,
    .rmdir = ::rmdir,
    .realpath = ::realpath,
    .fcntl = ControlWithInt,
    .unlink = ::unlink,
    .ftruncate = ::ftruncate,
    .access = ::access,
    .faccessat = ::faccessat,
    .statvfs = FileSystemOf,
    .get_flags = GetFlags,
    .lock = LockCall,
    .clone = CloneFile,
    .copy_range = ::copy_file_range,
    .fsync = ::fsync,
    .sync_range = SyncRange,
    .allocate = ::fallocate,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .geteuid = ::geteuid,
    .getpid = ::getpid,
    .rename_new = RenameToNewName,
    .link = ::link,
    .rename = ::rename,
    .poll = ::poll,
    .clock_gettime = ::clock_gettime,
    .tcgetattr = RealTcgetattr,
    .tcsetattr = RealTcsetattr,
    .sigaction = ::sigaction,
    .isatty = ::isatty,
    .window_size = RealWindowSize,
    .pipe2 = ::pipe2,
    .ttyname = ::ttyname_r,
};

}  // namespace

const PosixSyscalls& RealPosixSyscalls() {
  return kRealSyscalls;
}

}  // namespace zonefix::platform
