/*
 * Checks the text form of a split plan in both directions and the plan that is built in. ParsePlan
 * turns text into a plan or into an error that names file and line, and FormatPlan writes a plan
 * that ParsePlan must read back unchanged. The Plan helper builds the expected values directly, so
 * the parser is not tested against itself. The built-in plan is compared with a list of exchanges
 * kept here by hand, both as a plan and as formatted text.
 */
#include "record/split_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace zonefix {
namespace {

// A plan from its codes, its exchanges and its rule.
SplitPlan Plan(const std::string& old_code, const std::string& new_code,
               const std::vector<int>& exchanges, MoveRule rule = MoveRule::kPositional) {
  // The set of moved exchanges starts empty and is filled by number, so the order in which a test
  // lists exchanges makes no difference.
  SplitPlan plan{old_code, new_code, {}, rule};
  for (const int e : exchanges) plan.moved.set(e);
  return plan;
}

// Ranges include both ends, so 300-302 sets three exchanges. Leading zeros do not make a number
// octal: 010-012 means 10, 11 and 12. A plan without a rule line equals one that says "rule
// positional".
TEST(ParsePlanTest, ReadsGoodPlans) {
  struct Case {
    const char* label;
    std::string text;
    SplitPlan expected;
  };
  // In the byte-order mark case the text can follow the escape directly because 'o' is no
  // hexadecimal digit. A plan starting with "exchanges" would need a split literal there, or its
  // 'e' would become part of the escape.
  const Case cases[] = {
      {"minimal", "old 555\nnew 556\nexchanges 123\n", Plan("555", "556", {123})},
      {"no final line end", "old 555\nnew 556\nexchanges 123", Plan("555", "556", {123})},
      {"any order, repeated exchanges lines",
       "exchanges 200 300-302\nnew 556\nexchanges 100\nold 555\nexchanges 999 000\n",
       Plan("555", "556", {0, 100, 200, 300, 301, 302, 999})},
      {"comments, blank lines, blanks and tabs",
       "# a plan\n\n  # indented comment\n \t\nold\t555  \n  new 556\t\nexchanges  010-012\t020 \n",
       Plan("555", "556", {10, 11, 12, 20})},
      {"CRLF line ends", "old 555\r\nnew 556\r\n\r\nexchanges 123-124\r\n",
       Plan("555", "556", {123, 124})},
      {"byte-order mark", "\xEF\xBB\xBFold 555\nnew 556\nexchanges 123\n",
       Plan("555", "556", {123})},
      {"adjacent ranges", "old 714\nnew 909\nexchanges 242-247 248-249 250\n",
       Plan("714", "909", {242, 243, 244, 245, 246, 247, 248, 249, 250})},
      {"any-form rule", "old 555\nrule any-form\nnew 556\nexchanges 123\n",
       Plan("555", "556", {123}, MoveRule::kAnyForm)},
      {"positional rule", "old 555\nnew 556\nexchanges 123\nrule\tpositional \n",
       Plan("555", "556", {123})},
  };
  for (const Case& c : cases) {
    const PlanOrError result = ParsePlan(c.text, "split.plan");
    // The plan is read through the optional below, so a refused text has to end the test here,
    // with the parser's error shown.
    ASSERT_TRUE(result.plan.has_value()) << c.label << ": " << result.error;
    EXPECT_EQ(*result.plan, c.expected) << c.label;
    EXPECT_EQ(result.error, "") << c.label;
  }
}

TEST(ParsePlanTest, RefusesBadPlansNamingTheLine) {
  const std::string good = "old 714\nnew 909\n";  // two good lines before the fault
  struct Case {
    std::string text;
    std::string error;  // after "split.plan:"
  };
  const Case cases[] = {
      {good + "exchanges 1234\n", "3: exchange 1234 is not three digits"},
      {good + "exchanges 24\n", "3: exchange 24 is not three digits"},
      {good + "exchanges 24a\n", "3: exchange 24a is not three digits"},
      {good + "exchanges 24\r3\n", "3: exchange 24\\x0D3 is not three digits"},
      {"old 714\r\nnew 909\r\nexchanges 242 24x\r\n", "3: exchange 24x is not three digits"},
      {"old 71\n", "1: area code 71 is not three digits"},
      {"new 9o9\n", "1: area code 9o9 is not three digits"},
      {"old\n", "1: old needs a three-digit area code"},
      {"old 714 909\n", "1: old takes one area code, not 2"},
      {"old 714 # the old one\n", "1: a comment must stand on a line of its own"},
      {good + "exchanges 242 # first\n", "3: a comment must stand on a line of its own"},
      {good + "old 714\n", "3: old is given twice (first on line 1)"},
      {"# header\nnew 909\n\nnew 909\n", "4: new is given twice (first on line 2)"},
      {"new 909\n\nold 909\n", "3: the old and the new area code are both 909"},
      {good + "exchanges\n", "3: exchanges line names no exchange"},
      {good + "exchanges 350-360 355\n", "3: exchange 355 is given twice (first on line 3)"},
      {good + "exchanges 350-360\n# more\nexchanges 358-362\n",
       "5: exchange 358 is given twice (first on line 3)"},
      {good + "exchanges 400\nexchanges 400\n", "4: exchange 400 is given twice (first on line 3)"},
      {good + "exchanges 360-350\n", "3: range 360-350 does not ascend"},
      {good + "exchanges 350-350\n", "3: range 350-350 does not ascend"},
      {good + "exchanges 350-\n", "3: range 350- is not of the form first-last, such as 350-360"},
      {good + "exchanges -350\n", "3: range -350 is not of the form first-last, such as 350-360"},
      {good + "exchanges 350-360-370\n",
       "3: range 350-360-370 is not of the form first-last, such as 350-360"},
      {good + "exchanges 35-360\n", "3: exchange 35 in range 35-360 is not three digits"},
      {good + "exchanges 350-3600\n", "3: exchange 3600 in range 350-3600 is not three digits"},
      {good + "exchanges 242, 243\n", "3: separate exchanges with blanks, not commas: 242,"},
      {"Old 714\n",
       "1: unknown line starting Old; a plan holds only old, new, exchanges and rule lines "
       "and # comments"},
      {good + "exchanges 242\nsplit now\n",
       "4: unknown line starting split; a plan holds only old, new, exchanges and rule lines "
       "and # comments"},
      {good + "rule any-form\nrule positional\n", "4: rule is given twice (first on line 3)"},
      {good + "rule\n", "3: rule takes one word, positional or any-form"},
      {good + "rule any\n", "3: rule takes one word, positional or any-form"},
      {good + "rule any-form positional\n", "3: rule takes one word, positional or any-form"},
      {good + "rule any-form # moves all\n", "3: a comment must stand on a line of its own"},
      {"", "1: the plan has no \"old\" line with the area code being split"},
      {"# only a comment\n\n", "2: the plan has no \"old\" line with the area code being split"},
      {"old 714\nexchanges 242\n",
       "2: the plan has no \"new\" line with the area code that replaces it"},
      {good, "2: the plan has no \"exchanges\" line naming the exchanges that move"},
  };
  for (const Case& c : cases) {
    const PlanOrError result = ParsePlan(c.text, "split.plan");
    EXPECT_FALSE(result.plan.has_value()) << c.text;
    // The whole message is compared, so a change of wording in the parser has to be made in the
    // table too.
    EXPECT_EQ(result.error, "split.plan:" + c.error) << c.text;
  }
}

// The name serves the message alone and is repeated with its folder and its blank; the text comes
// from the first argument.
TEST(ParsePlanTest, ErrorNamesTheFileAsGiven) {
  const PlanOrError result = ParsePlan("old 714\nnew 714\n", "plans/other split.plan");
  EXPECT_EQ(result.error, "plans/other split.plan:2: the old and the new area code are both 714");
}

TEST(FormatPlanTest, WritesTenExchangesToALineAfterTheCodes) {
  std::vector<int> exchanges;
  for (int e = 100; e < 112; ++e) exchanges.push_back(e);
  // Added last but expected first: the writer sorts by number and pads to three digits, giving
  // 007. The thirteen exchanges then fill one line of ten, up to 108, and leave three for the
  // next.
  exchanges.push_back(7);
  EXPECT_EQ(FormatPlan(Plan("555", "556", exchanges)),
            "# zonefix split plan: 13 exchanges of area code 555 move to 556.\n"
            "# The exchange list must come from the telephone company's notice of the split.\n"
            "# Lines: \"old\" and \"new\" with the two area codes, then \"exchanges\" lines of\n"
            "# single exchanges or ranges such as 350-360. Lines starting with # are ignored.\n"
            "old 555\n"
            "new 556\n"
            "exchanges 007 100 101 102 103 104 105 106 107 108\n"
            "exchanges 109 110 111\n");
}

TEST(FormatPlanTest, OnlyTheAnyFormRuleTakesALine) {
  const std::string positional = FormatPlan(Plan("555", "556", {123}));
  // The any-form plan must be the positional text with two lines added at its end, so everything
  // before them stays the same under both rules.
  EXPECT_EQ(FormatPlan(Plan("555", "556", {123}, MoveRule::kAnyForm)),
            positional +
                "# Phones in other forms, such as (555) NNN-NNNN, are read as numbers.\n"
                "rule any-form\n");
  // This searches the comment lines as well, so the word may not appear in the header that
  // FormatPlan writes.
  EXPECT_EQ(positional.find("rule"), std::string::npos) << positional;
}

// Each of the three unequal pairs differs in a single part: the new code, the old code, or one
// more exchange.
TEST(SameSplitTest, ComparesTheSplitWhateverTheRule) {
  EXPECT_TRUE(SameSplit(Plan("555", "556", {1}), Plan("555", "556", {1}, MoveRule::kAnyForm)));
  EXPECT_FALSE(SameSplit(Plan("555", "556", {1}), Plan("555", "557", {1})));
  EXPECT_FALSE(SameSplit(Plan("555", "556", {1}), Plan("554", "556", {1})));
  EXPECT_FALSE(SameSplit(Plan("555", "556", {1}), Plan("555", "556", {1, 2})));
}

TEST(FormatPlanTest, ReadsBackToTheSamePlan) {
  // No two of these exchanges are neighbours, so the plan has many separate entries spread over
  // the whole range. The other plans cover the lowest and highest exchange, an area code of zeros
  // and the any-form rule.
  std::vector<int> every_seventh;
  for (int e = 0; e < kExchangeSlots; e += 7) every_seventh.push_back(e);
  const SplitPlan plans[] = {
      BuiltInPlan(),
      Plan("555", "556", {0}),
      Plan("201", "973", {999}),
      Plan("000", "999", every_seventh),
      Plan("555", "556", {0, 123}, MoveRule::kAnyForm),
  };
  for (const SplitPlan& plan : plans) {
    const std::string text = FormatPlan(plan);
    const PlanOrError result = ParsePlan(text, "split.plan");
    ASSERT_TRUE(result.plan.has_value()) << result.error << "\n" << text;
    EXPECT_EQ(*result.plan, plan) << text;
    // Writing the plan again must give the same text, which also covers details of the text that
    // comparing the plans does not see.
    EXPECT_EQ(FormatPlan(*result.plan), text);
  }
}

// The moved exchanges by hundreds, each hundred with its last two digits, expanded by hand
// from the ranges of the split's notice.
struct Hundred {
  // The first exchange of the hundred, such as 600; its leading digit goes before each ending.
  int hundred;
  // Two-digit endings separated by blanks, kept as text so that 02 in the 600 row gives 602 and
  // not 62.
  const char* endings;
};
// Rows and endings must stay in ascending order, because the test below joins them as they stand
// and compares the result with the sorted list that FormatPlan writes.
constexpr Hundred kBuiltInByHundreds[] = {
    {200, "42 43 44 45 46 47 72 73 74 75 76 77 78 79"},
    {300,
     "35 36 37 38 43 50 51 52 53 54 55 56 57 58 59 60 69 70 71 81 82 83 84 86 87 91 92 93 94 "
     "95 96 97 98 99"},
    {400, "21 22 23 24 25 31 60 61 62 63 64 65 66 67 69 83 85 87"},
    {500, "84 85 90 91 92 93 94 95 96 97 98 99"},
    {600,
     "02 20 21 22 23 24 25 26 27 28 29 52 53 54 55 56 57 58 59 72 74 76 77 78 79 81 82 83 84 "
     "85 86 87 88 89 94 95 97 98 99"},
    {700, "10 34 35 36 37 63 65 66 67 69 80 81 82 83 84 85 87 88 89 90 91 92 93 94 95 97 98"},
    {800,
     "20 22 23 24 25 29 45 49 60 61 62 64 65 66 67 68 69 72 73 74 75 76 77 78 80 81 82 83 84 "
     "85 86 87 88 89 99"},
    {900,
     "20 22 23 24 25 26 27 28 29 30 31 40 41 42 43 44 45 46 47 48 49 80 81 82 83 84 85 86 "
     "87 88 89"},
};

TEST(BuiltInPlanTest, IsTheSplitOf714To909) {
  std::vector<std::string> listed;  // the exchanges as three-digit texts, ascending
  for (const Hundred& h : kBuiltInByHundreds) {
    std::istringstream endings(h.endings);
    for (std::string ending; endings >> ending;) {
      listed.push_back(std::to_string(h.hundred / 100) + ending);
    }
  }
  // Guards the table itself: an ending dropped or typed twice changes the count and stops the test
  // before the plan is blamed.
  ASSERT_EQ(listed.size(), 210u);

  const SplitPlan plan = BuiltInPlan();
  EXPECT_EQ(plan.old_area_code, "714");
  EXPECT_EQ(plan.new_area_code, "909");
  std::vector<int> expected;
  for (const std::string& e : listed) expected.push_back(std::stoi(e));
  EXPECT_EQ(plan, Plan("714", "909", expected));

  // What --list-exchanges prints: the header, the codes, then the list ten to a line.
  std::string exchange_lines;
  // Each line opens at a multiple of ten and closes after its tenth exchange. The 210 exchanges
  // make 21 full lines, so the last one gets its line end here too; a count that is no multiple of
  // ten would need one added after the loop.
  for (std::size_t i = 0; i < listed.size(); ++i) {
    exchange_lines += (i % 10 == 0 ? "exchanges " : " ") + listed[i];
    if (i % 10 == 9) exchange_lines += '\n';
  }
  const std::string text = FormatPlan(plan);
  EXPECT_TRUE(
      text.starts_with("# zonefix split plan: 210 exchanges of area code 714 move to "
                       "909.\n"))
      << text;
  // The line end before "old" makes sure that the codes start a line of their own. As the
  // exchanges must end the text, a rule line after them would fail here.
  EXPECT_TRUE(text.ends_with("\nold 714\nnew 909\n" + exchange_lines)) << text;
}

}  // namespace
}  // namespace zonefix
