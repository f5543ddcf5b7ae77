/*
 * Expands a list of ranges into one flag per exchange and compares it with what BuildExchangeTable
 * leaves in a ProgramState: the two area codes, the count and all 1000 flags. The list is parsed
 * here, so a mistake in the table under test is not repeated in the expectation.
 */
#include "update/exchange_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace zonefix {
namespace {

// The moved exchanges, written out as ranges apart from the table under test.
constexpr const char kMovedRanges[] =
    "242-247, 272-279, 335-338, 343, 350-360, 369-371, 381-384, 386-387, 391-399, 421-425, "
    "431, 460-467, 469, 483, 485, 487, 584-585, 590-599, 602, 620-629, 652-659, 672, 674, "
    "676-679, 681-689, 694-695, 697-699, 710, 734-737, 763, 765-767, 769, 780-785, 787-795, "
    "797-798, 820, 822-825, 829, 845, 849, 860-862, 864-869, 872-878, 880-889, 899, 920, "
    "922-931, 940-949, 980-989";

TEST(BuildExchangeTableTest, MarksExactlyTheListedExchanges) {
  bool moved[1000] = {};
  int listed = 0;
  std::istringstream ranges(kMovedRanges);
  for (std::string item; std::getline(ranges, item, ',');) {
    const std::size_t dash = item.find('-');
    const int first = std::stoi(item.substr(0, dash));
    // An item such as 343 has no dash: find gives npos, substr takes the whole item, and the range
    // runs from 343 to 343.
    const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
    ASSERT_LE(first, last) << item;
    for (int e = first; e <= last; ++e, ++listed) moved[e] = true;
  }
  ASSERT_EQ(listed, 210);

  auto state = std::make_unique<ProgramState>();
  BuildExchangeTable(*state);
  EXPECT_EQ(state->OldAreaCode, "714");
  EXPECT_EQ(state->NewAreaCode, "909");
  EXPECT_EQ(state->ExchangeCount, 210);
  for (int e = 0; e < 1000; ++e)
    EXPECT_EQ(state->MovedExchange[e], moved[e] ? TRUE : FALSE) << "exchange " << e;
}

}  // namespace
}  // namespace zonefix
