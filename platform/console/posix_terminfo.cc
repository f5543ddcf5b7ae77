#include "platform/console/posix_terminfo.h"

// The terminfo library's header defines macros named after every capability (columns,
// lines, ...): it is included here only, after everything else.
#include <curses.h>
#include <dlfcn.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

namespace zonefix::platform {

namespace {

// The routines of the system's terminfo library.
struct TerminfoLibrary {
  decltype(&::setupterm) setupterm = nullptr;
  decltype(&::tigetstr) tigetstr = nullptr;
  decltype(&::tigetnum) tigetnum = nullptr;
  decltype(&::tiparm) tiparm = nullptr;
  decltype(&::set_curterm) set_curterm = nullptr;
  decltype(&::del_curterm) del_curterm = nullptr;

  // Whether every routine was found.
  bool usable() const {
    return setupterm && tigetstr && tigetnum && tiparm && set_curterm && del_curterm;
  }
};

// The library, loaded at the first call and kept; its routines null when it cannot be loaded.
// Loaded, not linked: a run without a terminal never maps it (some 200 KiB of peak memory;
// see the Budgets of ARCHITECTURE.md).
const TerminfoLibrary& Terminfo() {
  static const TerminfoLibrary library = [] {
    TerminfoLibrary found;
    void* handle = dlopen("libtinfo.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr) return found;
    const auto take = [handle](auto& routine, const char* name) {
      routine = reinterpret_cast<std::remove_reference_t<decltype(routine)>>(dlsym(handle, name));
    };
    take(found.setupterm, "setupterm");
    take(found.tigetstr, "tigetstr");
    take(found.tigetnum, "tigetnum");
    take(found.tiparm, "tiparm");
    take(found.set_curterm, "set_curterm");
    take(found.del_curterm, "del_curterm");
    return found;
  }();
  return library;
}

// The entry loaded by setupterm, released when done.
class LoadedEntry {
 public:
  explicit LoadedEntry(const std::string& term) : lib_(Terminfo()) {
    int status = 0;
    loaded_ = lib_.usable() && lib_.setupterm(term.c_str(), STDOUT_FILENO, &status) == OK;
  }
  ~LoadedEntry() {
    if (loaded_) lib_.del_curterm(lib_.set_curterm(nullptr));
  }
  LoadedEntry(const LoadedEntry&) = delete;
  LoadedEntry& operator=(const LoadedEntry&) = delete;

  bool loaded() const { return loaded_; }

  // The string capability `name` without its padding ("$<5>"); empty when the entry lacks it.
  std::string String(const char* name) const {
    const char* value = lib_.tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string text = value;
    for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
      const std::size_t end = text.find('>', at);
      if (end == std::string::npos) break;
      text.erase(at, end + 1 - at);
    }
    return text;
  }

  // The numeric capability `name`; negative when the entry lacks it.
  int Number(const char* name) const { return lib_.tigetnum(name); }

  // The string capability `name` expanded with the one parameter `value`; empty without it.
  std::string Expanded(const char* name, int value) const {
    const std::string pattern = String(name);
    if (pattern.empty()) return {};
    const char* expanded = lib_.tiparm(pattern.c_str(), value);
    return expanded == nullptr ? std::string() : std::string(expanded);
  }

 private:
  const TerminfoLibrary& lib_;
  bool loaded_ = false;
};

// The parameters of `sequence` when it is one SGR sequence ("ESC [ 38;5;1 m"), else empty.
std::string SgrParameters(const std::string& sequence) {
  if (sequence.size() < 4 || !sequence.starts_with("\x1b[") || !sequence.ends_with('m')) return {};
  std::string parameters = sequence.substr(2, sequence.size() - 3);
  if (parameters.find_first_not_of("0123456789;:") != std::string::npos) return {};
  return parameters;
}

// Sets `forms` to the SGR parameters that `capability` (setaf or setab) gives each of the
// eight colours from `first` on; false, leaving them, when one is not a single SGR sequence.
template <std::size_t Count>
bool TakeColourForms(const LoadedEntry& entry, const char* capability, std::size_t first,
                     std::array<std::string, Count>& forms) {
  std::array<std::string, Count> taken = forms;
  for (std::size_t index = first; index < first + 8 && index < Count; ++index) {
    taken[index] = SgrParameters(entry.Expanded(capability, static_cast<int>(index)));
    if (taken[index].empty()) return false;
  }
  forms = std::move(taken);
  return true;
}

}  // namespace

std::optional<TerminalAbilities> TerminfoAbilities(const std::string& term) {
  if (term.empty()) return std::nullopt;
  const LoadedEntry entry(term);
  if (!entry.loaded()) return std::nullopt;
  const auto is = [&](const char* name, std::string_view form) {
    return entry.String(name) == form;
  };
  const auto holds = [&](const char* name, std::string_view form) {
    return entry.String(name).find(form) != std::string::npos;
  };
  // Cursor addressing, a screen erase and a rendition reset, or the screen cannot be drawn.
  const std::string reset = entry.String("sgr0");
  const bool resets = reset.starts_with("\x1b[m") || reset.starts_with("\x1b[0m") ||
                      reset.starts_with("\x1b[0;") || reset.starts_with("\x1b(B\x1b[m");
  const bool erases =
      is("ed", "\x1b[J") || holds("clear", "\x1b[H\x1b[J") || holds("clear", "\x1b[H\x1b[2J");
  if (!is("cup", "\x1b[%i%p1%d;%p2%dH") || !erases || !resets) return std::nullopt;

  TerminalAbilities can;
  can.column_move = is("hpa", "\x1b[%i%p1%dG");
  can.relative_moves = is("cuf", "\x1b[%p1%dC") && is("cub", "\x1b[%p1%dD") &&
                       is("cuu", "\x1b[%p1%dA") && is("cud", "\x1b[%p1%dB");
  can.erase_line = is("el", "\x1b[K");
  can.cursor_visibility =
      entry.String("civis").starts_with("\x1b[?25l") && holds("cnorm", "\x1b[?25h");
  can.bold = is("bold", "\x1b[1m");
  can.blink = is("blink", "\x1b[5m");
  can.reverse = is("rev", "\x1b[7m");
  // An entry whose own exit from underlining is SGR 24 takes the other single resets too.
  can.single_resets = is("rmul", "\x1b[24m");
  // Colours in whatever SGR form the entry gives them (30-37, or 38;5;N as urxvt's).
  const int colours = entry.Number("colors");
  TerminalAbilities forms;
  can.colours = colours >= 8 && TakeColourForms(entry, "setaf", 0, forms.foreground) &&
                TakeColourForms(entry, "setab", 0, forms.background);
  can.default_colours = can.colours && is("op", "\x1b[39;49m");
  // The xterm family (xterm, tmux, screen, the Linux console) takes ECH, ED 2 and SGR 90-97,
  // which the entries of tmux and screen, and those of eight colours, leave out.
  const bool xterm_family = can.single_resets && can.default_colours && can.column_move;
  can.erase_characters = is("ech", "\x1b[%p1%dX") || xterm_family;
  can.erase_screen = holds("clear", "\x1b[2J") || xterm_family;
  // The bright colours as the entry gives them, or SGR 90-97 in the xterm family.
  can.bright_colours =
      can.colours &&
      (colours >= 16 ? TakeColourForms(entry, "setaf", 8, forms.foreground) : xterm_family);
  if (can.colours) {
    can.foreground = forms.foreground;
    can.background = forms.background;
  }
  return can;
}

std::optional<TerminalAbilities> TerminalAbilitiesOf(const std::string& term, std::string& notice) {
  notice.clear();
  std::optional<TerminalAbilities> abilities = TerminfoAbilities(term);
  if (abilities || term.empty() || LoadedEntry(term).loaded() || !Terminfo().usable()) {
    return abilities;
  }
  const std::string missing = "the terminal type " + term + " has no terminfo entry here; ";
  if (!term.starts_with("xterm")) {
    notice = missing + "the screens are shown as plain text";
    return std::nullopt;
  }
  notice = missing + "the screen is drawn with the basic sequences of an xterm";
  TerminalAbilities basics;
  basics.bright_colours = false;
  return basics;
}

}  // namespace zonefix::platform
