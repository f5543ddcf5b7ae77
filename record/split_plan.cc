/*
 * Turns the text of a split plan into a SplitPlan and back, and holds the built-in plan.
 * PlanReader goes through the text once, each line adding to the plan it builds, and stops at the
 * first fault, so a caller gets either a complete plan or one message with file and line. The line
 * numbers it remembers serve both to detect repeated entries and to say where the first one stood.
 * MoveOf then converts a plan to the lookup table by which phones are judged.
 */
#include "record/split_plan.h"

#include <vector>

namespace zonefix {

// In groups of ten, as the exchange list was published.
constexpr std::array<int16_t, 210> kBuiltInMovedExchanges = {
    242, 243, 244, 245, 246, 247, 272, 273, 274, 275,  //
    276, 277, 278, 279, 335, 336, 337, 338, 343, 350,  //
    351, 352, 353, 354, 355, 356, 357, 358, 359, 360,  //
    369, 370, 371, 381, 382, 383, 384, 386, 387, 391,  //
    392, 393, 394, 395, 396, 397, 398, 399, 421, 422,  //
    423, 424, 425, 431, 460, 461, 462, 463, 464, 465,  //
    466, 467, 469, 483, 485, 487, 584, 585, 590, 591,  //
    592, 593, 594, 595, 596, 597, 598, 599, 602, 620,  //
    621, 622, 623, 624, 625, 626, 627, 628, 629, 652,  //
    653, 654, 655, 656, 657, 658, 659, 672, 674, 676,  //
    677, 678, 679, 681, 682, 683, 684, 685, 686, 687,  //
    688, 689, 694, 695, 697, 698, 699, 710, 734, 735,  //
    736, 737, 763, 765, 766, 767, 769, 780, 781, 782,  //
    783, 784, 785, 787, 788, 789, 790, 791, 792, 793,  //
    794, 795, 797, 798, 820, 822, 823, 824, 825, 829,  //
    845, 849, 860, 861, 862, 864, 865, 866, 867, 868,  //
    869, 872, 873, 874, 875, 876, 877, 878, 880, 881,  //
    882, 883, 884, 885, 886, 887, 888, 889, 899, 920,  //
    922, 923, 924, 925, 926, 927, 928, 929, 930, 931,  //
    940, 941, 942, 943, 944, 945, 946, 947, 948, 949,  //
    980, 981, 982, 983, 984, 985, 986, 987, 988, 989,
};

namespace {

constexpr std::string_view kWordSeparators = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int kExchangesPerLine = 10;
// The words of a "rule" line.
constexpr std::string_view kPositionalWord = "positional";
constexpr std::string_view kAnyFormWord = "any-form";

// Whether `word` is exactly three ASCII digits.
bool IsThreeDigits(std::string_view word) {
  // The length test comes first, so ThreeDigitValue may index three characters of any word that
  // passes.
  if (word.size() != 3) return false;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The value of three ASCII digits.
int ThreeDigitValue(std::string_view word) {
  // Holds only for a word IsThreeDigits has accepted; any other could be too short or give a value
  // outside the exchange table.
  return (word[0] - '0') * 100 + (word[1] - '0') * 10 + (word[2] - '0');
}

// `word` for a one-line message: printable ASCII as it is, every other byte as \xNN.
std::string Shown(std::string_view word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (const char c : word) {
    // Unsigned, because a negative char would index before the start of kHex: byte 0xE9 must give
    // \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
  }
  return shown;
}

// The blank- or tab-separated words of `line`.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into the line, so they last only as long as the plan's text; what the plan
  // keeps of them is copied.
  std::vector<std::string_view> words;
  std::size_t start = line.find_first_not_of(kWordSeparators);
  while (start != std::string_view::npos) {
    std::size_t end = line.find_first_of(kWordSeparators, start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(kWordSeparators, end);
  }
  return words;
}

// The three-digit exchange `e` as text.
std::string ExchangeText(int e) {
  return {static_cast<char>('0' + e / 100), static_cast<char>('0' + e / 10 % 10),
          static_cast<char>('0' + e % 10)};
}

// Reads one plan, line by line, into `plan`; the first fault found ends the reading.
class PlanReader {
 public:
  explicit PlanReader(std::string_view file_name) : file_name_(file_name) {}

  PlanOrError Read(std::string_view text) {
    // Left in place, the mark would become part of the first word, and "old" or "#" would not be
    // recognised.
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // May pass the end of the text, which ends the loop; a final newline therefore adds no empty
      // line to the count.
      start = end + 1;
      ++line_;
      // In a file with CR LF line ends the CR would otherwise stick to the last word, and "714"
      // would fail as four characters.
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!ReadLine(Words(line))) return Refused();
    }
    // An empty text has no lines, yet its message needs a line number from 1 up.
    if (line_ == 0) line_ = 1;
    // These checks must wait for the end, since the lines may come in any order. Only the first
    // thing missing is reported, under the number of the last line read.
    if (old_line_ == 0) {
      Fail("the plan has no \"old\" line with the area code being split");
    } else if (new_line_ == 0) {
      Fail("the plan has no \"new\" line with the area code that replaces it");
    } else if (plan_.moved.none()) {
      Fail("the plan has no \"exchanges\" line naming the exchanges that move");
    } else {
      return {plan_, ""};
    }
    return Refused();
  }

 private:
  // Takes one line's words; false once a fault has been recorded.
  bool ReadLine(const std::vector<std::string_view>& words) {
    // Tested before words[0] is used as a keyword, as a blank line has no words. A "#" counts only
    // at the start of a line's first word, with or without a blank after it.
    if (words.empty() || words[0].starts_with('#')) return true;
    const std::string_view keyword = words[0];
    if (keyword == "old") return ReadCode(words, plan_.old_area_code, old_line_);
    if (keyword == "new") return ReadCode(words, plan_.new_area_code, new_line_);
    if (keyword == "exchanges") return ReadExchanges(words);
    if (keyword == "rule") return ReadRule(words);
    // Keywords are matched exactly, so "Old" ends up here too.
    return Fail("unknown line starting " + Shown(keyword) +
                "; a plan holds only old, new, exchanges and rule lines and # comments");
  }

  // An "old" or "new" line: one three-digit code, given once, the two codes different.
  bool ReadCode(const std::vector<std::string_view>& words, std::string& code, int& seen_on) {
    const std::string keyword(words[0]);
    // Lines count from 1, so 0 can stand for "not given yet".
    if (seen_on != 0) {
      return Fail(keyword + " is given twice (first on line " + std::to_string(seen_on) + ")");
    }
    if (words.size() == 1) return Fail(keyword + " needs a three-digit area code");
    if (words.size() > 2) {
      if (words[2].starts_with('#')) return Fail("a comment must stand on a line of its own");
      // The keyword is not counted: "old 714 909 213" is reported as 3.
      return Fail(keyword + " takes one area code, not " + std::to_string(words.size() - 1));
    }
    if (!IsThreeDigits(words[1])) {
      return Fail("area code " + Shown(words[1]) + " is not three digits");
    }
    code = words[1];
    seen_on = line_;
    // Runs on whichever of the two lines comes second, once both codes are stored, so their order
    // in the plan is free.
    if (old_line_ != 0 && new_line_ != 0 && plan_.old_area_code == plan_.new_area_code) {
      return Fail("the old and the new area code are both " + code);
    }
    return true;
  }

  // A "rule" line: "positional" or "any-form", given once.
  bool ReadRule(const std::vector<std::string_view>& words) {
    if (rule_line_ != 0) {
      return Fail("rule is given twice (first on line " + std::to_string(rule_line_) + ")");
    }
    // The count is tested first, so words[1] is not read on a line that holds "rule" alone.
    if (words.size() != 2 || (words[1] != kPositionalWord && words[1] != kAnyFormWord)) {
      if (words.size() > 2 && words[2].starts_with('#')) {
        return Fail("a comment must stand on a line of its own");
      }
      return Fail("rule takes one word, positional or any-form");
    }
    plan_.rule = words[1] == kAnyFormWord ? MoveRule::kAnyForm : MoveRule::kPositional;
    rule_line_ = line_;
    return true;
  }

  // An "exchanges" line: single exchanges and ranges, none given before.
  bool ReadExchanges(const std::vector<std::string_view>& words) {
    if (words.size() == 1) return Fail("exchanges line names no exchange");
    // Several exchanges lines add up, since each word marks its exchanges in the same plan.
    for (std::size_t i = 1; i < words.size(); ++i) {
      if (!ReadExchangeWord(words[i])) return false;
    }
    return true;
  }

  // One exchange "NNN" or one range "NNN-NNN".
  bool ReadExchangeWord(std::string_view word) {
    if (word.starts_with('#')) return Fail("a comment must stand on a line of its own");
    // Tested ahead of the digit checks, so that "350,351" gets advice on separators and not a
    // complaint about digits.
    if (word.find(',') != std::string_view::npos) {
      return Fail("separate exchanges with blanks, not commas: " + Shown(word));
    }
    const std::size_t dash = word.find('-');
    if (dash == std::string_view::npos) {
      if (!IsThreeDigits(word)) return Fail("exchange " + Shown(word) + " is not three digits");
      return Mark(ThreeDigitValue(word), ThreeDigitValue(word));
    }
    const std::string_view first = word.substr(0, dash);
    const std::string_view last = word.substr(dash + 1);
    // Catches "350-", "-360" and "350--360". A range spaced out as "350 - 360" arrives as three
    // words, and the lone "-" fails here.
    if (first.empty() || last.empty() || last.find('-') != std::string_view::npos) {
      return Fail("range " + Shown(word) + " is not of the form first-last, such as 350-360");
    }
    // Both ends must pass before their values are compared below.
    for (const std::string_view end : {first, last}) {
      if (!IsThreeDigits(end)) {
        return Fail("exchange " + Shown(end) + " in range " + Shown(word) + " is not three digits");
      }
    }
    // Equal ends are refused as well: "350-350" has to be written as 350.
    if (ThreeDigitValue(first) >= ThreeDigitValue(last)) {
      return Fail("range " + Shown(word) + " does not ascend");
    }
    return Mark(ThreeDigitValue(first), ThreeDigitValue(last));
  }

  // Marks exchanges `first` to `last`, refusing any one given before.
  bool Mark(int first, int last) {
    for (int e = first; e <= last; ++e) {
      if (given_on_[e] != 0) {
        return Fail("exchange " + ExchangeText(e) + " is given twice (first on line " +
                    std::to_string(given_on_[e]) + ")");
      }
      given_on_[e] = line_;
      // Exchanges marked before a fault stay set, which does no harm because Refused hands out no
      // plan.
      plan_.moved.set(e);
    }
    return true;
  }

  // Records the fault on the current line; always false.
  bool Fail(const std::string& what) {
    error_ = std::string(file_name_) + ":" + std::to_string(line_) + ": " + what;
    // The constant result lets a reading step record its fault and stop the reading in one return
    // statement.
    return false;
  }

  PlanOrError Refused() const { return {std::nullopt, error_}; }

  // Not a copy: the name must outlive the reader, which ParsePlan uses only within its own call.
  std::string_view file_name_;
  SplitPlan plan_;
  std::array<int, kExchangeSlots> given_on_{};  // line of each exchange given; 0 when none
  int line_ = 0;                                // the line being read, from 1
  int old_line_ = 0;                            // line of the "old" line; 0 before it
  int new_line_ = 0;                            // line of the "new" line; 0 before it
  int rule_line_ = 0;                           // line of the "rule" line; 0 before it
  std::string error_;
};

}  // namespace

const SplitPlan& BuiltInPlan() {
  // Built on the first call and kept for the rest of the run, so every caller gets a reference to
  // the same plan.
  static const SplitPlan plan = [] {
    SplitPlan built{std::string(kBuiltInOldAreaCode), std::string(kBuiltInNewAreaCode), {}};
    for (const int16_t e : kBuiltInMovedExchanges) built.moved.set(static_cast<std::size_t>(e));
    return built;
  }();
  return plan;
}

// The rule is left out of the comparison: two plans with the same codes and exchanges count as the
// same split even when one is any-form.
bool SameSplit(const SplitPlan& a, const SplitPlan& b) {
  return a.old_area_code == b.old_area_code && a.new_area_code == b.new_area_code &&
         a.moved == b.moved;
}

PhoneMove MoveOf(const SplitPlan& plan) {
  std::array<int16_t, kExchangeSlots> moved{};
  for (int e = 0; e < kExchangeSlots; ++e) {
    // PhoneMove compares its entries with TRUE itself, so exactly that value is stored.
    if (plan.moved.test(static_cast<std::size_t>(e))) moved[e] = TRUE;
  }
  return PhoneMove(plan.old_area_code, plan.new_area_code, moved);
}

PlanOrError ParsePlan(std::string_view text, std::string_view file_name) {
  return PlanReader(file_name).Read(text);
}

// Writes lines that ParsePlan accepts, provided the plan has two different three-digit codes and
// at least one exchange. Ranges are not restored: each exchange is written singly, in ascending
// order.
std::string FormatPlan(const SplitPlan& plan) {
  std::string text =
      "# zonefix split plan: " + std::to_string(plan.moved.count()) + " exchanges of area code " +
      plan.old_area_code + " move to " + plan.new_area_code + ".\n" +
      "# The exchange list must come from the telephone company's notice of the split.\n"
      "# Lines: \"old\" and \"new\" with the two area codes, then \"exchanges\" lines of\n"
      "# single exchanges or ranges such as 350-360. Lines starting with # are ignored.\n"
      "old " +
      plan.old_area_code + "\nnew " + plan.new_area_code + "\n";
  // Exchanges on the line being written; 0 means the next one must open a new line. 23 exchanges
  // give two lines of ten and one of three.
  int on_line = 0;
  for (int e = 0; e < kExchangeSlots; ++e) {
    if (!plan.moved.test(e)) continue;
    text += on_line == 0 ? "exchanges " : " ";
    text += ExchangeText(e);
    if (++on_line == kExchangesPerLine) {
      text += '\n';
      on_line = 0;
    }
  }
  // Ends a part-filled last line; after a full one the newline is already there.
  if (on_line != 0) text += '\n';
  if (plan.rule == MoveRule::kAnyForm) {
    // The explanation takes a line of its own because the reader refuses a comment after the rule
    // word.
    text += "# Phones in other forms, such as (" + plan.old_area_code +
            ") NNN-NNNN, are read as numbers.\nrule " + std::string(kAnyFormWord) + "\n";
  }
  return text;
}

}  // namespace zonefix
