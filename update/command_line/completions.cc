/*
 * Turns the rows of an option table into completion scripts for bash, zsh and fish, returned as
 * text. The bash script is one function that works out at each key press what may follow, while
 * the zsh and fish scripts hold one declaration per row that the shell interprets itself. In all
 * three, the value name and the choices of a row decide how its value completes. The table is only
 * read, and nothing is kept between calls.
 */
#include "update/command_line/completions.h"

#include <cctype>
#include <string_view>

namespace zonefix {
namespace {

// Matched as exact text. A value name that is neither this nor DOSDIR, in a row without choices,
// completes as a file, so a new kind of value needs its own branch in each builder.
constexpr std::string_view kDirectory = "DIR";  // the value name of a directory
// The value name of a DOS directory, which no host name completes.
constexpr std::string_view kDosDirectory = "DOSDIR";

// Whether `row` answers at once and ends the reading (--help, --version): it then stands
// alone on a command line.
bool Answers(const OptionSpec& row) {
  // The handler is really run, with an empty value, so it gets throwaway options to change. A
  // handler that returns nothing or a misuse does not count as answering.
  RunOptions scratch;
  const std::optional<CommandLine> answer = row.handle("", scratch);
  return answer && answer->action != CommandLineAction::kMisuse;
}

// The long names of the rows of `table` whose value is a directory (`directory`) or a file.
std::string NamesTaking(std::span<const OptionSpec> table, bool directory) {
  std::string names;
  for (const OptionSpec& row : table) {
    // The last test drops the rows of the other kind: with directory false, a DIR row compares
    // true and is skipped.
    if (row.value_name.empty() || !row.choices.empty() || row.value_name == kDosDirectory ||
        (row.value_name == kDirectory) != directory) {
      continue;
    }
    // Joined as alternatives of a bash case pattern: rows "a" and "b" give "--a | --b".
    names += (names.empty() ? "--" : " | --") + std::string(row.name);
  }
  return names;
}

// The comment that opens the script of `shell`, installed as `installed`.
std::string Heading(std::string_view shell, std::string_view installed) {
  return "# " + std::string(shell) +
         " completion for zonefix, made from its option table: its options, file names\n"
         "# after the options that take a file, directory names after those that take a\n"
         "# directory and the choices of those that take one of a few words. Installed as " +
         std::string(installed) + ".\n\n";
}

// `text` in lower case, as "format" for FORMAT.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // The cast to unsigned char comes first because tolower is undefined for a negative char other
  // than EOF.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

std::string BashCompletion(std::span<const OptionSpec> table) {
  // Each name is added with a blank before it, as in " -h --help". The first blank is cut off
  // later with substr(1), which throws on an empty string, so the table needs at least one row.
  std::string options;
  for (const OptionSpec& row : table) {
    if (row.short_name != 0) options += std::string{' ', '-', row.short_name};
    options += " --" + std::string(row.name);
  }
  std::string text =
      Heading("bash", "/usr/share/bash-completion/completions/zonefix") +
      "# Completes the word under the cursor of a zonefix command line.\n"
      "_zonefix() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]}\n"
      "  local option=\"\"\n"
      "  # bash splits \"--report=FILE\" into \"--report\", \"=\" and \"FILE\".\n"
      "  if [[ $cur == \"=\" ]]; then\n"
      "    option=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "    cur=\"\"\n"
      "  elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == \"=\" ]]; then\n"
      "    option=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  elif ((COMP_CWORD >= 1)); then\n"
      "    option=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  fi\n\n"
      "  COMPREPLY=()\n"
      "  case $option in\n";
  for (const bool directory : {false, true}) {
    const std::string names = NamesTaking(table, directory);
    // Without names the arm would be a bare ")", a syntax error in the script.
    if (names.empty()) continue;
    // mapfile takes one candidate per line, so a name with blanks stays whole. The return keeps
    // option names from being offered where a value is due.
    text += "    " + names + ")\n      compopt -o filenames 2>/dev/null\n" +
            "      mapfile -t COMPREPLY < <(compgen " + (directory ? "-d" : "-f") +
            " -- \"$cur\")\n      return 0\n      ;;\n";
  }
  for (const OptionSpec& row : table) {
    if (row.value_name != kDosDirectory) continue;
    text += "    --" + std::string(row.name) +
            ")\n      # A DOS directory, which no host name completes.\n      return 0\n      ;;\n";
  }
  for (const OptionSpec& row : table) {
    if (row.choices.empty()) continue;
    text += "    --" + std::string(row.name) + ")\n      mapfile -t COMPREPLY < <(compgen -W \"" +
            std::string(row.choices) + "\" -- \"$cur\")\n      return 0\n      ;;\n";
  }
  // An option is given at most once: those before the cursor, with their other names, are
  // not offered again.
  text += "  esac\n  local options=\" " + options.substr(1) +
          " \"\n"
          "  local i word\n"
          "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
          "    word=${COMP_WORDS[i]%%=*}\n"
          "    case $word in\n";
  // The list has a blank at both ends and the arms replace a name together with its blanks, so
  // removing --a cannot cut into --a-b.
  for (const OptionSpec& row : table) {
    // The empty arm keeps a repeatable option on offer. It has to come before the general "-*"
    // arm, since case takes the first match.
    if (row.repeated) text += "      --" + std::string(row.name) + ") ;;\n";
    if (row.short_name == 0) continue;
    const std::string short_form{'-', row.short_name};
    const std::string long_form = "--" + std::string(row.name);
    // Either form removes both: after -h, neither -h nor --help is offered.
    text += "      " + short_form + " | " + long_form + ") options=${options/ " + short_form +
            " / } options=${options/ " + long_form + " / } ;;\n";
  }
  // Catches options without a short form, which remove just themselves. The loop stops before the
  // cursor, so the word being typed stays in the list.
  text +=
      "      -*) options=${options/ $word / } ;;\n"
      "    esac\n"
      "  done\n"
      "  mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n}\n\n"
      "complete -F _zonefix zonefix\n";
  return text;
}

std::string ZshCompletion(std::span<const OptionSpec> table) {
  // The #compdef tag has to be the first line for zsh to register the function, so the heading
  // follows it here.
  std::string text = "#compdef zonefix\n" +
                     Heading("zsh", "/usr/share/zsh/vendor-completions/_zonefix") +
                     "# Each option at most once unless marked \"*\"; -h, -V and their long names "
                     "stand alone. \"--name=\" takes "
                     "its value\n# as the next word or after \"=\".\n"
                     "_arguments -S";
  for (const OptionSpec& row : table) {
    const std::string name(row.name);
    // Goes unescaped into a single-quoted, bracketed specification, so a summary must hold no
    // apostrophe or closing bracket.
    const std::string summary = "[" + std::string(row.summary) + "]";
    std::string argument;
    // Tested first because an answering option without a value would otherwise match the next
    // branch and lose its exclusion list.
    if (Answers(row)) {
      // The braces stay outside the quotes so that zsh expands them: '(- *)'{-h,--help}'[...]'
      // becomes two specifications, each excluding all other options and arguments.
      const std::string names = row.short_name != 0
                                    ? "{-" + std::string(1, row.short_name) + ",--" + name + "}"
                                    : "--" + name;
      argument = "'(- *)'" + names + "'" + summary + "'";
    } else if (row.value_name.empty()) {
      argument = "'--" + name + summary + "'";
    } else if (row.value_name == kDosDirectory) {
      // The action after the last colon is empty: zsh can describe the value but has no candidates
      // to offer.
      argument = "'--" + name + "=" + summary + ":DOS directory:'";
    } else if (!row.choices.empty()) {
      argument = "'--" + name + "=" + summary + ":" + name + " " + Lowered(row.value_name) + ":(" +
                 std::string(row.choices) + ")'";
    } else {
      const bool directory = row.value_name == kDirectory;
      // An option that may be given again ("*") is offered again.
      argument = std::string(row.repeated ? "'*--" : "'--") + name + "=" + summary + ":" + name +
                 (directory ? " directory" : " file") + ":_files" + (directory ? " -/" : "") + "'";
    }
    // The continuation is written before each argument, so the last one ends the command without a
    // trailing backslash.
    text += " \\\n  " + argument;
  }
  return text + "\n";
}

std::string FishCompletion(std::span<const OptionSpec> table) {
  std::string text =
      Heading("fish", "/usr/share/fish/vendor_completions.d/zonefix.fish") +
      "# zonefix takes no arguments: no file names but after an option that takes one.\n"
      "complete -c zonefix -f\n";
  for (const OptionSpec& row : table) {
    std::string line = "complete -c zonefix";
    if (row.short_name != 0) line += " -s " + std::string(1, row.short_name);
    line += " -l " + std::string(row.name);
    const std::string described = " -d '" + std::string(row.summary) + "'";
    if (row.value_name.empty()) {
      line += described;
    } else if (!row.choices.empty()) {
      // -x requires a value and rules out file names, leaving the choices as the only candidates.
      line += " -x -a '" + std::string(row.choices) + "'" + described;
    } else if (row.value_name == kDosDirectory) {
      line += " -x" + described;  // a DOS directory, which no host name completes
    } else if (row.value_name == kDirectory) {
      // The directories of the value, also in the form --name=DIR.
      line += " -x" + described +
              " \\\n    -a '(__fish_complete_directories (commandline -ct | string replace -r -- "
              "\"^--[^=]*=\" \"\"))'";
    } else {
      // -F turns file names back on for this option, against the -f given for the whole command
      // above.
      line += " -r -F" + described;
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace zonefix
