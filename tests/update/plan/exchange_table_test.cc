/*
 * Checks BuildExchangeTable both with and without a plan. Without one, the result is compared with
 * a range list parsed here; with one, it is compared with the plan's own codes and moved set. The
 * two are then tied together: passing BuiltInPlan() must fill the state just as passing no plan
 * does.
 */
#include "update/plan/exchange_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "record/split_plan.h"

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
  // Items after the first start with a space, which std::stoi skips; 242-247 splits at its dash
  // into 242 and 247 and marks six exchanges.
  for (std::string item; std::getline(ranges, item, ',');) {
    const std::size_t dash = item.find('-');
    const int first = std::stoi(item.substr(0, dash));
    const int last = dash == std::string::npos ? first : std::stoi(item.substr(dash + 1));
    ASSERT_LE(first, last) << item;
    for (int e = first; e <= last; ++e, ++listed) moved[e] = true;
  }
  // An exchange listed twice would be counted twice, so a slip in the list itself stops the test
  // before the table is compared.
  ASSERT_EQ(listed, 210);

  auto state = std::make_unique<ProgramState>();
  BuildExchangeTable(*state);
  EXPECT_EQ(state->OldAreaCode, "714");
  EXPECT_EQ(state->NewAreaCode, "909");
  EXPECT_EQ(state->ExchangeCount, 210);
  for (int e = 0; e < 1000; ++e)
    EXPECT_EQ(state->MovedExchange[e], moved[e] ? TRUE : FALSE) << "exchange " << e;
}

// A plan given replaces the built-in table: its codes, its count, its exchanges only.
TEST(BuildExchangeTableTest, TakesThePlanItIsGiven) {
  SplitPlan plan{"555", "556", {}};
  // 0 and 999 are the first and last indexes of the table, so an error of one at either end would
  // show.
  for (const int e : {0, 201, 202, 999}) plan.moved.set(e);
  auto state = std::make_unique<ProgramState>();
  BuildExchangeTable(*state, plan);
  EXPECT_EQ(state->OldAreaCode, "555");
  EXPECT_EQ(state->NewAreaCode, "556");
  EXPECT_EQ(state->ExchangeCount, 4);
  for (int e = 0; e < 1000; ++e) {
    // An exchange of the built-in split such as 242 must read FALSE here, since this plan does not
    // hold it.
    EXPECT_EQ(state->MovedExchange[e], plan.moved.test(e) ? TRUE : FALSE) << "exchange " << e;
  }

  // The plan of the built-in split builds the very table that no plan builds.
  const SplitPlan built_in = BuiltInPlan();
  auto from_plan = std::make_unique<ProgramState>();
  BuildExchangeTable(*from_plan, built_in);
  auto without = std::make_unique<ProgramState>();
  BuildExchangeTable(*without);
  EXPECT_EQ(from_plan->OldAreaCode, without->OldAreaCode);
  EXPECT_EQ(from_plan->NewAreaCode, without->NewAreaCode);
  EXPECT_EQ(from_plan->ExchangeCount, without->ExchangeCount);
  EXPECT_EQ(from_plan->MovedExchange, without->MovedExchange);
}

}  // namespace
}  // namespace zonefix
