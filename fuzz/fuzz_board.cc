/*
 * Builds a scratch board, runs a step on its state, and turns a broken expectation or stray
 * exception into an abort, which the fuzzer records as a crash.
 */
#include "fuzz_board.h"

#include <cstdio>
#include <cstdlib>

#include "errors/run_end.h"
#include "errors/shutdown.h"
#include "update/plan/exchange_table.h"

namespace zonefix::fuzzing {

FuzzBoard::FuzzBoard(std::string_view config, std::string_view users) {
  dos_.temp.MakeDirectory("WC30/DATA");
  dos_.temp.WriteFile(kConfigFile, config);
  dos_.temp.WriteFile(kUserFile, users);
  dos_.Boot(kBoardDirectory);
  console_.Attach(state());
  BuildExchangeTable(state());
}

bool FuzzBoard::Run(const std::function<void(ProgramState&)>& step) {
  try {
    step(state());
    return true;
  } catch (const RunEnded&) {
    // The board outlives the ended run, so callers can still check its exit status and files.
    Shutdown(state(), &machine());
    return false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "escaped exception: %s\n", e.what());
    std::abort();
  } catch (...) {
    Require(false, "escaped exception of an unknown type");
  }
  // Not reached: both other handlers abort, the last through Require(false).
  return false;
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

}  // namespace zonefix::fuzzing
