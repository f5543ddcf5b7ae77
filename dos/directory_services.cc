// DosDirectory and DosVersion.
#include "dos/dos_machine.h"
#include "dos/name_resolver.h"
#include "dos/service_frame.h"
#include "dos/services.h"

namespace zonefix::dos {
namespace {

// The work of DosDirectory for one function code; the error it ends with.
int16_t DirectoryByCode(DosMachine& dos, int16_t code, uint8_t drive_number, Text& text) {
  switch (code) {
    // The directory goes out without drive letter or leading backslash, ended by a NUL:
    // "GAMES\ZONE" needs a text of at least 11 characters, and a drive at its root writes the NUL
    // alone. Characters after the NUL keep their old content, so a caller must stop at it.
    case 1: {
      if (text.empty()) return kServiceOk;
      std::string directory;
      const int16_t error = dos.DosCallResult(dos.GetCurrentDirectory(drive_number, directory));
      if (error != kServiceOk) return error;
      // The text keeps its length; a directory too long for it is not written.
      if (directory.size() + 1 > text.size()) return ServiceErrorFor(kPathNotFound);
      directory.push_back('\0');
      text.replace(0, directory.size(), directory);
      return kServiceOk;
    }
    case 2: {
      // SelectDisk counts from 0 for A while the drive number here counts from 1, so 3 selects C
      // as 2; 0 keeps the current drive. The drive is selected first and stays selected when the
      // directory change after it fails.
      if (drive_number != 0) {
        const int16_t error = dos.DosCallResult(dos.SelectDisk(drive_number - 1));
        if (error != kServiceOk) return error;
      }
      if (text.empty()) return kServiceOk;
      return dos.DosCallResult(dos.SetCurrentDirectory(DosNameOf(text)));
    }
    case 3:
      if (text.empty()) return kServiceOk;
      return dos.DosCallResult(dos.MakeDirectory(DosNameOf(text)));
    case 4:
      if (text.empty()) return kServiceOk;
      return dos.DosCallResult(dos.RemoveDirectory(DosNameOf(text)));
    default:
      return ServiceErrorFor(kInvalidFunction);
  }
}

}  // namespace

void DosDirectory(DosMachine& dos, int16_t& function, int16_t& drive, Text& text, int16_t& error) {
  FramedService frame(dos);
  const uint8_t drive_number = static_cast<uint8_t>(drive & 0xFF);
  error = DirectoryByCode(dos, function, drive_number, text);
  // Read after the work, so a change of drive shows, and set on failure too. Just the low byte is
  // replaced: 0x0100 becomes 0x0103 when C is current.
  const uint16_t default_drive = static_cast<uint16_t>(dos.CurrentDisk() + 1);
  drive = static_cast<int16_t>((static_cast<uint16_t>(drive) & 0xFF00) | default_drive);
}

void DosVersion(DosMachine& dos, int16_t& version) {
  // Major and minor share one decimal number: 6 and 22 give 622, 5 and 0 give 500.
  version = static_cast<int16_t>(dos.VersionMajor() * 100 + dos.VersionMinor());
}

}  // namespace zonefix::dos
