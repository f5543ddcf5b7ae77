#include "errors/run_to_end.h"

#include <exception>

#include "errors/error_trap.h"
#include "errors/fault_numbers.h"
#include "errors/shutdown.h"
#include "platform/console/stop_signal.h"

namespace zonefix {

int RunToEnd(ProgramState& state, dos::DosMachine* dos,
             const std::function<void(ProgramState&)>& run) {
  // Where the run stands when something unwinds to here; each stage ends in Shutdown.
  enum class Stage { kRun, kReportFault, kShutdown };
  Stage stage = Stage::kRun;
  int16_t fault = 0;
  for (;;) {
    try {
      switch (stage) {
        case Stage::kRun:
          try {
            run(state);
          } catch (const RunEnded&) {
          }
          // A fault while the run's own end shuts down is reported as one of the run.
          Shutdown(state, dos);
          return state.ExitStatus;
        case Stage::kReportFault:
          try {
            ErrorTrap(state, fault);
          } catch (const RunEnded&) {
          }
          [[fallthrough]];
        case Stage::kShutdown:
          Shutdown(state, dos);
          return state.ExitStatus;
      }
    } catch (const platform::StopSignalled& stop) {
      if (stage == Stage::kShutdown) throw;  // Shutdown itself failed: nothing is left to try
      state.EndReason = static_cast<int16_t>(RunEnd::kStopped);
      state.ExitStatus = kExitSignalBase + stop.signal;
      stage = Stage::kShutdown;
    } catch (...) {
      if (stage == Stage::kShutdown) throw;
      if (stage == Stage::kRun) {
        fault = FaultNumberOf(std::current_exception());
        stage = Stage::kReportFault;
      } else {
        stage = Stage::kShutdown;  // a fault while reporting one is not reported again
      }
    }
  }
}

}  // namespace zonefix
