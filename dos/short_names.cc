#include "dos/short_names.h"

#include <algorithm>
#include <cstddef>

namespace zonefix::dos {
namespace {

constexpr std::size_t kBaseLength = 8;       // characters of a DOS base name
constexpr std::size_t kDotAndExtension = 4;  // ".EXT"
constexpr std::size_t kNameLength = 12;      // "NAMEBASE.EXT"

// One entry as the emulator keeps it while it names a directory's entries.
struct Named {
  std::string shown;  // the DOS name
  int number = 0;     // N of its alias; 0 when it has none
};

// `name` without one trailing dot; "." and ".." stay.
std::string WithoutTrailingDot(std::string name) {
  if (!name.empty() && name.back() == '.' && name != "." && name != "..") name.pop_back();
  return name;
}

// The first characters of `text` up to `count`.
std::string_view Head(std::string_view text, std::size_t count) {
  return text.substr(0, std::min(count, text.size()));
}

// How a wanted alias base `name` orders against an alias `shown`: on the characters before
// the "~", or as many more as the base's first 8 leave beside the number; whole names when
// `shown` has no "~".
int CompareToAlias(std::string_view name, std::string_view shown) {
  const std::size_t tilde = shown.find('~');
  if (tilde == std::string_view::npos) return name.compare(shown);
  std::size_t count = tilde;
  const std::size_t number = std::min(shown.find('.', tilde), shown.size()) - tilde;
  const std::size_t base = std::min(std::min(name.find('.'), name.size()), kBaseLength);
  if (base > count + number) count = base - number;
  return Head(name, count).compare(Head(shown, count));
}

// The lists the emulator keeps sorted by DOS name: every entry, and the aliased ones.
class SortedNames {
 public:
  explicit SortedNames(const std::vector<Named>& named) : named_(named) {}

  // Puts entry `index` after every entry whose name does not order after its own.
  void Insert(std::size_t index) {
    const std::string& shown = named_[index].shown;
    auto at = order_.end();
    if (!order_.empty() && shown < named_[order_.back()].shown) {
      at = std::find_if(order_.begin(), order_.end(),
                        [&](std::size_t other) { return shown < named_[other].shown; });
    }
    order_.insert(at, index);
  }

  // Whether a binary search for `shown` among the names finds it.
  bool Holds(std::string_view shown) const {
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(order_.size()) - 1;
    while (low <= high) {
      const std::ptrdiff_t mid = (low + high) / 2;
      const int order = shown.compare(named_[order_[mid]].shown);
      if (order == 0) return true;
      if (order > 0) {
        low = mid + 1;
      } else {
        high = mid - 1;
      }
    }
    return false;
  }

  // The number of a new alias for base `name`: one more than that of the last alias of the
  // run of aliases sharing its prefix that a binary search lands in; 1 when there is none.
  int NextNumber(std::string_view name) const {
    std::ptrdiff_t low = 0;
    std::ptrdiff_t high = static_cast<std::ptrdiff_t>(order_.size()) - 1;
    while (low <= high) {
      std::ptrdiff_t mid = (low + high) / 2;
      const int order = CompareToAlias(name, named_[order_[mid]].shown);
      if (order > 0) {
        low = mid + 1;
      } else if (order < 0) {
        high = mid - 1;
      } else {
        int found = 0;
        do {
          found = named_[order_[mid]].number;
          ++mid;
        } while (mid < static_cast<std::ptrdiff_t>(order_.size()) &&
                 CompareToAlias(name, named_[order_[mid]].shown) == 0);
        return found + 1;
      }
    }
    return 1;
  }

 private:
  const std::vector<Named>& named_;
  std::vector<std::size_t> order_;  // indexes into named_, by DOS name
};

}  // namespace

std::vector<std::string> EmulatorShortNames(const std::vector<std::string>& names) {
  std::vector<Named> named(names.size());
  SortedNames all(named);
  SortedNames aliased(named);
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string name;
    bool alias = false;
    for (char c : names[i]) {
      if (c == ' ') {
        alias = true;
      } else {
        name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      }
    }
    std::size_t dot = name.find('.');
    if (dot != std::string::npos && name.size() - dot > kDotAndExtension) {
      name.erase(0, name.find_first_not_of('.'));
      alias = true;
      dot = name.find('.');
    }
    const std::size_t base = std::min(dot, name.size());
    alias = alias || base > kBaseLength || all.Holds(WithoutTrailingDot(name));
    Named& entry = named[i];
    if (alias) {
      entry.number = aliased.NextNumber(name);
      const std::string number = std::to_string(entry.number);
      const std::size_t kept =
          base + number.size() + 1 > kBaseLength ? kBaseLength - number.size() - 1 : base;
      entry.shown = name.substr(0, kept) + '~' + number;
      if (dot != std::string::npos) {
        entry.shown += Head(std::string_view(name).substr(name.rfind('.')), kDotAndExtension);
        entry.shown.resize(std::min(entry.shown.size(), kNameLength));
      }
      aliased.Insert(i);
    } else {
      entry.shown = name;
    }
    // The dot is dropped after the entry took its place among the aliases, as there.
    entry.shown = WithoutTrailingDot(entry.shown);
    all.Insert(i);
  }
  std::vector<std::string> shown;
  shown.reserve(named.size());
  for (Named& entry : named) shown.push_back(std::move(entry.shown));
  return shown;
}

bool MayBeShortAlias(std::string_view name) {
  return name.find('~') != std::string_view::npos;
}

}  // namespace zonefix::dos
