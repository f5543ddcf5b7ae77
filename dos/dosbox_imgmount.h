// The imgmount command of a DOSBox-style emulator config: a drive letter mapped to a disk
// image file (a hard disk or a floppy with a FAT file system), which zonefix reads through
// the FAT volume inside it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zonefix::dos {

// What one imgmount line asks for: a drive letter and its image, or why it gives zonefix
// no drive (the note to show).
struct ImgmountRequest {
  char letter = 0;    // 'A' to 'Z'; 0 when the line maps no drive
  std::string image;  // the image file as written
  std::string note;   // why nothing is mapped, or what was ignored; empty when neither
};

// Reads the words of an imgmount line after the command, as the emulator takes them:
// "-t TYPE" (floppy or hdd; iso and cdrom are CD images), "-fs FS" (fat; none mounts a BIOS
// disk without a drive letter), "-size GEOMETRY" are taken out wherever they stand; the
// first word left is the drive letter ("c" or "c:"; a digit is a BIOS disk number), the
// second the image, and further images (disk swapping) are ignored with a note.
ImgmountRequest ReadImgmount(std::vector<std::string> words);

}  // namespace zonefix::dos
