// Drives that are disk images: the FAT volume of every drive root that is an ordinary file is
// mounted before the DOS machine is built, and the board's directory is found on an image
// drive C when nothing else says where to look.
#pragma once

#include "dos/dos_machine.h"
#include "dos/drive_map.h"
#include "errors/run_end.h"
#include "platform/console/output_sink.h"
#include "platform/files/fat/image_file_system.h"
#include "state/program_state.h"

namespace zonefix {

// Mounts the image of every drive whose root (ZONEFIX_DRIVE_x, or the config's) is an
// ordinary file, for writing unless the run is a dry run. An image without a usable FAT
// volume gives kImageRefused with its line on `errors` ("board.img: an MBR with no FAT
// partition"), before anything is read from a board.
RunEnd MountImageDrives(platform::fat::ImageFileSystem& images,
                        const dos::EnvironmentWithDrives& environment, const RunOptions& options,
                        platform::OutputSink& errors);

// The place the board is looked for, before the working directory is checked: --board-dir's
// directory (kBoardDirRefused when it names none); or, when the working directory is on no
// mapped drive and drive C is an image of `images` (may be null), the one directory of the
// image holding RODEDEZU.DAT, taken with a note on `errors` (several: listed and refused).
RunEnd EnterBoardDirectory(platform::fat::ImageFileSystem* images, dos::DosMachine& machine,
                           const RunOptions& options, platform::OutputSink& errors);

}  // namespace zonefix
