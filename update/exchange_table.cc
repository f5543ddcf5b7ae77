/*
 * Fills ProgramState with the area codes, the exchange count and a table of flags indexed directly
 * by exchange number, so that testing a number takes one lookup. A plan given in the options
 * replaces the built-in list completely; the two are not merged.
 */
#include "update/exchange_table.h"

#include <cstdint>
#include <iterator>

#include "update/split_plan.h"

namespace zonefix {

namespace {

// The 210 exchanges of area code 714 that moved to 909, ascending, in groups of ten.
constexpr int16_t kMovedExchanges[] = {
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

// Holds the list to the count set in BuildExchangeTable, whose loop would run past the end of a
// shorter list.
static_assert(std::size(kMovedExchanges) == 210);

}  // namespace

void BuildExchangeTable(ProgramState& state) {
  if (const SplitPlan* plan = state.options.plan) {
    state.OldAreaCode = plan->old_area_code;
    state.NewAreaCode = plan->new_area_code;
    state.ExchangeCount = static_cast<int16_t>(plan->moved.count());
    // Slots outside the plan are left as they were, not set to FALSE, so the table must start out
    // clear.
    for (int e = 0; e < kExchangeSlots; ++e) {
      if (plan->moved.test(e)) state.MovedExchange[e] = TRUE;
    }
    return;
  }
  const int16_t* next = kMovedExchanges;
  state.OldAreaCode = "714";
  state.NewAreaCode = "909";
  state.ExchangeCount = 210;
  // The count only limits the loop while the pointer walks the list: pass 1 marks slot 242, pass 2
  // slot 243, and pass 210 slot 989.
  for (int16_t count = 1; count <= state.ExchangeCount; ++count) {
    state.MovedExchange[*next++] = TRUE;
  }
}

}  // namespace zonefix
