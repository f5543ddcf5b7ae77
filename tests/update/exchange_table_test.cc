#include "update/exchange_table.h"

#include <gtest/gtest.h>

#include <memory>

namespace zonefix {
namespace {

TEST(BuildExchangeTableTest, MarksExactlyTheListedExchanges) {
  auto state = std::make_unique<ProgramState>();
  BuildExchangeTable(*state);
  EXPECT_EQ(state->OldAreaCode, "714");
  EXPECT_EQ(state->NewAreaCode, "909");
  EXPECT_EQ(state->ExchangeCount, 210);

  // Moved exchanges per hundred, 000-099 to 900-999; every entry is TRUE or FALSE.
  const int expected[10] = {0, 0, 14, 34, 18, 12, 39, 27, 35, 31};
  int perHundred[10] = {};
  for (int e = 0; e < 1000; ++e) {
    ASSERT_TRUE(state->MovedExchange[e] == TRUE || state->MovedExchange[e] == FALSE) << e;
    if (state->MovedExchange[e] == TRUE) ++perHundred[e / 100];
  }
  for (int h = 0; h < 10; ++h) EXPECT_EQ(perHundred[h], expected[h]) << h << "00s";

  struct Case {
    int exchange;
    int16_t flag;
  };
  const Case cases[] = {
      // The bounds of the list and their neighbours.
      {242, TRUE},
      {989, TRUE},
      {241, FALSE},
      {990, FALSE},
      {0, FALSE},
      {100, FALSE},
      {999, FALSE},
      // Single exchanges between gaps.
      {343, TRUE},
      {431, TRUE},
      {602, TRUE},
      {710, TRUE},
      {899, TRUE},
      {920, TRUE},
      // Inside the gaps.
      {248, FALSE},
      {280, FALSE},
      {344, FALSE},
      {385, FALSE},
      {468, FALSE},
      {600, FALSE},
      {601, FALSE},
      {673, FALSE},
      {680, FALSE},
      {696, FALSE},
      {764, FALSE},
      {786, FALSE},
      {796, FALSE},
      {821, FALSE},
      {863, FALSE},
      {879, FALSE},
      {921, FALSE},
      {950, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(state->MovedExchange[c.exchange], c.flag) << c.exchange;
}

}  // namespace
}  // namespace zonefix
