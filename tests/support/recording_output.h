// Test double of an output sink: keeps every write apart.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console/output_sink.h"

namespace zonefix::testing {

class RecordingOutput : public platform::OutputSink {
 public:
  void Write(std::string_view bytes) override { writes.emplace_back(bytes); }

  // Everything written, in order.
  std::string All() const {
    std::string all;
    for (const std::string& write : writes) all += write;
    return all;
  }

  std::vector<std::string> writes;  // one entry per Write call
};

}  // namespace zonefix::testing
