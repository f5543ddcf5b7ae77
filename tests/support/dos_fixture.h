// A DOS machine over a scratch directory, for tests of anything that calls DOS services.
// Drive C is the scratch directory and the working directory is its root unless Boot says
// otherwise; the environment holds only what the test sets; the file system is the
// recording fake, in memory unless the test needs the real disk (links, pipes, devices), so
// a test can inject faults (see fake_host_file_system.h). The machine's data segment is the
// fixture's ProgramState's.
//
//   DosFixture f;                         // or DosFixture f(Storage::kDisk);
//   f.temp.WriteFile("WC30/DATA/ALLUSERS.DAT", bytes);
//   f.env.Set("PATH", "C:\\WC30");
//   f.Boot("WC30");                       // working directory C:\WC30
//   DosOpen(f.machine(), ...);            // or run code with f.state()
#pragma once

#include <memory>
#include <string>

#include "dos/dos_machine.h"
#include "platform/host.h"
#include "state/program_state.h"
#include "support/fake_environment.h"
#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"

namespace zonefix::testing {

class DosFixture {
 public:
  explicit DosFixture(Storage storage = Storage::kMemory)
      : fs(storage),
        disk_(storage == Storage::kDisk ? std::make_unique<TempDir>() : nullptr),
        temp(disk_ ? static_cast<ScratchFiles&>(*disk_) : fs.memory_scratch()) {
    Boot();
  }

  // Builds the machine afresh, as at program start, over whatever the test put in `env`
  // (ZONEFIX_DRIVE_C is set to the scratch directory), with the working directory at
  // `below` ("/"-separated host names under the scratch directory; empty: its root).
  void Boot(const std::string& below = "") { BootAt(temp.Path(below)); }
  // As Boot, with the working directory at host path `directory`, which may lie off drive C.
  void BootAt(const std::string& directory) {
    dos_.reset();
    env.Set("ZONEFIX_DRIVE_C", temp.path());
    fs.SetWorkingDirectory(directory);
    dos_ = std::make_unique<dos::DosMachine>(fs, env, state_->DataSegment);
    state_->host = &host_;
    fs.ClearCalls();
  }

  dos::DosMachine& machine() { return *dos_; }
  // The ProgramState whose DataSegment the machine transfers into; its host is the fixture's.
  ProgramState& state() { return *state_; }

  FakeHostFileSystem fs;  // serves from memory or the real disk, records, injects

 private:
  std::unique_ptr<TempDir> disk_;  // drive C on the real disk, for Storage::kDisk

 public:
  ScratchFiles& temp;   // drive C
  FakeEnvironment env;  // PATH, ZONEFIX_DRIVE_*

 private:
  Host host_;  // the state's host: whatever a test attaches
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  std::unique_ptr<dos::DosMachine> dos_;
};

}  // namespace zonefix::testing
