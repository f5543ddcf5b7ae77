/*
 * Checks how ReadImgmount turns the words of an imgmount command into a drive letter, an image and
 * a note for the user. Refused commands give letter 0, an empty image and a note with the reason;
 * a command that is taken can carry a note too.
 */
#include "dos/dosbox_imgmount.h"

#include <gtest/gtest.h>

namespace zonefix::dos {
namespace {

TEST(ImgmountTest, TakesALetterAndItsImageAsTheEmulatorDoes) {
  struct Case {
    std::vector<std::string> words;
    char letter;
    std::string image;
    std::string note;
  };
  const Case cases[] = {
      {{"c", "board.img"}, 'C', "board.img", ""},
      {{"-t", "hdd", "-fs", "FAT", "D:", "/srv/disk.img", "-size", "512,63,16,142"},
       'D',
       "/srv/disk.img",
       ""},
      {{"a", "-t", "floppy", "one.img", "two.img"},
       'A',
       "one.img",
       "imgmount A: only the first image is read; the others are for swapping disks"},
      {{"e", "cd.iso", "-t", "iso"},
       0,
       "",
       "imgmount skipped: a CD image holds no board zonefix can rewrite"},
      {{"2", "disk.img", "-fs", "none"}, 0, "", "imgmount skipped: -fs none gives no drive letter"},
      {{"2", "disk.img"}, 0, "", "imgmount skipped: 2 is not a drive letter"},
      {{"c"}, 0, "", "imgmount skipped: no drive letter and image"},
      {{"c", "x.img", "-t", "tape"}, 0, "", "imgmount skipped: the emulator takes no type tape"},
  };
  for (const Case& c : cases) {
    // The trace label is the first word, so a row needs at least one: front() on an empty vector
    // is undefined.
    SCOPED_TRACE(c.words.front());
    const ImgmountRequest request = ReadImgmount(c.words);
    EXPECT_EQ(request.letter, c.letter);
    EXPECT_EQ(request.image, c.image);
    EXPECT_EQ(request.note, c.note);
  }
}

}  // namespace
}  // namespace zonefix::dos
