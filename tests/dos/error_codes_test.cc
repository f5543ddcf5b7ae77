/*
 * Checks the mapping of host errno values to DOS error numbers, where 0 stays 0 and a value
 * outside the table becomes the general failure.
 */
#include "dos/error_codes.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zonefix::dos {
namespace {

TEST(ErrorCodesTest, HostErrorsBecomeDosErrorNumbers) {
  struct Case {
    int hostError;
    uint8_t dosError;
  };
  const Case cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},  {EISDIR, 5},
      {EROFS, 5},  {EBADF, 6},   {EBUSY, 16}, {EIO, 31},   {ENOSPC, 39}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(DosErrorForHost(c.hostError), c.dosError) << c.hostError;
  EXPECT_EQ(DosErrorForHost(EHOSTDOWN), kGeneralFailure);  // one the table does not list
  // Service errors are the DOS number plus 256, so 2 gives 258.
  EXPECT_EQ(ServiceErrorFor(kFileNotFound), 258);
}

}  // namespace
}  // namespace zonefix::dos
