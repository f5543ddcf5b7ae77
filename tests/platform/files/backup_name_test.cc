/*
 * Checks the two steps that name a backup and the comparison of its size. BackupStem joins folder,
 * file name and date stamp; BackupName takes such a stem and adds the try's counter and the
 * ending. CopySizeProblem answers with text, where an empty string means that the sizes agree.
 */
#include "platform/files/backup_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace zonefix::platform {
namespace {

TEST(BackupNameTest, TheStemStandsInTheBackupDirectoryOrBesideTheFile) {
  struct Case {
    const char* host_path;
    const char* backup_dir;
    const char* folder_and_name;  // the stem before its date stamp
  };
  // A separator is added only where the directory lacks one, so "/safe" and "/safe/" give the same
  // stem.
  const Case cases[] = {
#ifdef _WIN32
      {"C:\\BBS\\DATA\\ALLUSERS.DAT", "", "C:\\BBS\\DATA\\ALLUSERS.DAT."},
      {"C:\\ALLUSERS.DAT", "", "C:\\ALLUSERS.DAT."},
      {"C:\\BBS\\ALLUSERS.DAT", "D:\\SAFE", "D:\\SAFE\\ALLUSERS.DAT."},
      {"C:\\BBS\\ALLUSERS.DAT", "D:/SAFE/", "D:/SAFE/ALLUSERS.DAT."},
      {"C:\\BBS\\ALLUSERS.DAT", "D:", "D:\\ALLUSERS.DAT."},  // a bare drive: its root
#else
      {"/srv/bbs/DATA/ALLUSERS.DAT", "", "/srv/bbs/DATA/ALLUSERS.DAT."},
      {"/ALLUSERS.DAT", "", "/ALLUSERS.DAT."},
      {"ALLUSERS.DAT", "", "./ALLUSERS.DAT."},
      {"/srv/bbs/ALLUSERS.DAT", "/safe", "/safe/ALLUSERS.DAT."},
      {"/srv/bbs/ALLUSERS.DAT", "/safe/", "/safe/ALLUSERS.DAT."},
      {"/srv/bbs/M\xc3\xbcller.DAT", "", "/srv/bbs/M\xc3\xbcller.DAT."},  // UTF-8 kept whole
#endif
  };
  const auto now = std::chrono::system_clock::now();
  for (const Case& c : cases) {
    const std::string stem = BackupStem(c.host_path, c.backup_dir, now);
    const std::string folder_and_name = c.folder_and_name;
    // Must stop the test on a mismatch: the substr below throws if the stem is shorter than the
    // expected part. The stamp is checked by shape only.
    ASSERT_EQ(stem.substr(0, folder_and_name.size()), folder_and_name) << stem;
    EXPECT_TRUE(
        std::regex_match(stem.substr(folder_and_name.size()), std::regex("[0-9]{8}-[0-9]{6}")))
        << stem;
  }
}

TEST(BackupNameTest, TheCounterComesBeforeTheEndingFromTheSecondTryOn) {
  EXPECT_EQ(BackupName("A.DAT.20270105-011500", 1), "A.DAT.20270105-011500.bak");
  EXPECT_EQ(BackupName("A.DAT.20270105-011500", 2), "A.DAT.20270105-011500-2.bak");
  // The highest counter, 9999, is still written out in full.
  EXPECT_EQ(BackupName("A.DAT.20270105-011500", kMostNameCounters),
            "A.DAT.20270105-011500-9999.bak");
}

TEST(BackupNameTest, ACopyOfAnotherSizeIsNoBackup) {
  // The copy's size comes first, the file's second.
  EXPECT_EQ(CopySizeProblem(4096, 4096), "");
  EXPECT_EQ(CopySizeProblem(4000, 4096), "the backup has 4000 bytes, the file 4096");
}

}  // namespace
}  // namespace zonefix::platform
