#include "state/program_line.h"

#include <gtest/gtest.h>

namespace zonefix {
namespace {

TEST(ProgramLineTest, TheNameGoesBeforeAndOneLineEndAfter) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"report file 'a.csv' already exists", "zonefix: report file 'a.csv' already exists\n"},
      // A host name with a line end in it stays one message with one name before it.
      {"cannot read /tmp/a\nb", "zonefix: cannot read /tmp/a\nb\n"},
      {"", "zonefix: \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgramLine(c.text), c.line) << c.text;
}

}  // namespace
}  // namespace zonefix
