/*
 * Turns screen cells back into strings, one byte per column, for tests to compare.
 */
#include "support/fake_screen.h"

namespace zonefix::testing {

std::string FakeScreen::RowText(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    text.push_back(static_cast<char>(CharacterAt(row, column)));
  }
  return text;
}

std::string FakeScreen::TrimmedRow(int row) const {
  std::string text = RowText(row);
  // On a blank row npos + 1 wraps to 0, so everything goes.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace zonefix::testing
