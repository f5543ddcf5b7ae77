// Writes the shells' completions of zonefix, made from its option table, into the directory
// named by its one argument: zonefix.bash, _zonefix (zsh) and zonefix.fish. Run by the build.
#include <cstdio>
#include <fstream>
#include <string>

#include "update/command_line/command_line.h"
#include "update/command_line/completions.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_completions DIRECTORY\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"zonefix.bash", zonefix::BashCompletion(zonefix::OptionTable())},
      {"_zonefix", zonefix::ZshCompletion(zonefix::OptionTable())},
      {"zonefix.fish", zonefix::FishCompletion(zonefix::OptionTable())},
  };
  for (const auto& file : files) {
    std::ofstream out(directory + "/" + file.name, std::ios::binary | std::ios::trunc);
    out << file.text;
    if (!out.flush()) {
      std::fprintf(stderr, "write_completions: cannot write %s/%s\n", directory.c_str(), file.name);
      return 1;
    }
  }
  return 0;
}
