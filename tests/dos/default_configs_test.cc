/*
 * Checks how emulator configs are found in their usual places, and how one is chosen by whether
 * its drive C holds the working directory. The POSIX tests write small configs to a host in memory
 * and mostly compare whole result lists, so a wrong order or an extra entry fails as surely as a
 * missing one. Paths found by DefaultConfigFiles can be handed straight to ChooseDefaultConfig,
 * which reads and judges them. The Windows places are tried on the real disk, and the last two
 * tests need no more than a fake environment.
 */
#include "dos/default_configs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/drive_variables.h"
#include "platform/files/home_path.h"
#include "support/fake_environment.h"
#include "support/fake_host_file_system.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include "platform/files/windows_file_system.h"
#endif

namespace zonefix::dos {
namespace {

using testing::FakeEnvironment;
using testing::FakeHostFileSystem;

#ifndef _WIN32  // the memory host's paths are of the POSIX form
// A config whose [autoexec] section mounts drive C at `root` on its line 2.
std::string MountingC(const std::string& root) {
  return "[autoexec]\nmount c " + root + "\n";
}

// A host in memory with HOME below its scratch directory and the working directory at
// `below` it.
struct ConfigHostFixture {
  // XDG_CONFIG_HOME is not set here, so a test that wants the places below it sets it itself.
  explicit ConfigHostFixture(const std::string& below = "dos/WC30") {
    temp.MakeDirectory(below);
    temp.MakeDirectory("home");
    fs.SetWorkingDirectory(temp.Path(below));
    env.Set("HOME", temp.Path("home"));
  }
  // Searches from the working directory as the host reports it, so a test that moves the fixture
  // elsewhere through the constructor needs no other change.
  std::vector<std::string> Found() {
    std::string working;
    fs.CurrentDirectory(working);
    return DefaultConfigFiles(fs, env, ConfigHost::kPosix, working);
  }

  FakeHostFileSystem fs{testing::Storage::kMemory};
  // A reference into fs, so fs has to be declared before it: members are built in the order of
  // their declaration.
  testing::ScratchFiles& temp = fs.memory_scratch();
  FakeEnvironment env;
};

TEST(DefaultConfigFilesTest, FindsEachEmulatorsConfigInItsPlaces) {
  // The order of this table is also the order the search is expected to report at the end of the
  // test, so a new place belongs at its position in the search.
  const char* const places[] = {
      "dos/WC30/dosbox.conf",
      "dos/WC30/dosbox-x.conf",
      "home/.dosbox/dosbox-0.74-3.conf",
      "xdg/dosbox/dosbox-staging.conf",
      "home/.config/dosbox/dosbox-staging.conf",
      "home/.var/app/io.github.dosbox-staging/config/dosbox/dosbox-staging.conf",
      "xdg/dosbox-x/dosbox-x.conf",
      "home/.config/dosbox-x/dosbox-x-2024.03.01.conf",
      "home/.var/app/com.dosbox_x.DOSBox-X/config/dosbox-x/dosbox-x.conf",
  };
  for (const char* place : places) {
    SCOPED_TRACE(place);
    // A new host for each place, so that the file of one round cannot be found in the next.
    ConfigHostFixture f;
    // Set in each round, also for the places below home/.config. Those are still found, which
    // shows that XDG_CONFIG_HOME adds a place to search and does not replace the one below HOME.
    f.env.Set("XDG_CONFIG_HOME", f.temp.Path("xdg"));
    f.temp.WriteFile(place, MountingC("/"));
    EXPECT_EQ(f.Found(), std::vector<std::string>{f.temp.Path(place)});
  }
  // All of them, in the order they are tried: the working directory's first.
  ConfigHostFixture f;
  std::vector<std::string> all;
  for (const char* place : places) {
    // This fixture has no XDG_CONFIG_HOME, so the two xdg places would not be searched. Seven of
    // the nine remain.
    if (std::string(place).starts_with("xdg/")) continue;
    f.temp.WriteFile(place, MountingC("/"));
    all.push_back(f.temp.Path(place));
  }
  EXPECT_EQ(f.Found(), all);
}

TEST(DefaultConfigFilesTest, TakesTheNewestVersionAndNoOtherEmulatorsNames) {
  ConfigHostFixture f;
  // The parts of a version have to compare as numbers: 10 is newer than 3, though as text
  // "0.74-10" sorts before "0.74-3". The names of DOSBox-X and DOSBox Staging do not count in the
  // folder .dosbox, nor does a name with nothing after its hyphen.
  for (const char* name :
       {"dosbox-0.73.conf", "dosbox-0.74.conf", "dosbox-0.74-10.conf", "dosbox-0.74-3.conf",
        "dosbox-x-2025.01.01.conf", "dosbox-staging.conf", "dosbox-.conf", "other.conf"}) {
    f.temp.WriteFile("home/.dosbox/" + std::string(name), MountingC("/"));
  }
  f.temp.MakeDirectory("home/.dosbox/dosbox-0.75.conf");  // a directory is no config
  EXPECT_EQ(f.Found(), std::vector<std::string>{f.temp.Path("home/.dosbox/dosbox-0.74-10.conf")});
}

TEST(DefaultConfigFilesTest, ARelativeXdgConfigHomeIsIgnoredAndNoHomeFindsNothingThere) {
  ConfigHostFixture f;
  f.env.Set("XDG_CONFIG_HOME", "xdg");
  // This is where the relative value would lead from the working directory dos/WC30. With a file
  // really there, the empty result shows that the value was ignored and not merely that nothing
  // was found.
  f.temp.WriteFile("dos/WC30/xdg/dosbox/dosbox-staging.conf", MountingC("/"));
  EXPECT_EQ(f.Found(), std::vector<std::string>{});
  f.env.Unset("HOME");
  // The first test finds a config at this same place, so here the missing HOME alone accounts for
  // the empty list.
  f.temp.WriteFile("home/.dosbox/dosbox-0.74-3.conf", MountingC("/"));
  EXPECT_EQ(f.Found(), std::vector<std::string>{});
}

TEST(ChooseDefaultConfigTest, TakesTheConfigWhoseDriveCHoldsTheWorkingDirectory) {
  ConfigHostFixture f;
  f.temp.MakeDirectory("elsewhere");
  // Four configs, each with its own point: a.conf mounts C over another directory, b.conf holds
  // the working directory but as drive D, c.conf fits, and d.conf reaches the root of c.conf by
  // way of "home/..".
  f.temp.WriteFile("a.conf", MountingC(f.temp.Path("elsewhere")));
  f.temp.WriteFile("b.conf", "[autoexec]\nmount d " + f.temp.path() + "\n");
  f.temp.WriteFile("c.conf", MountingC(f.temp.Path("dos")) + "mount e /nowhere\n");
  f.temp.WriteFile("d.conf", MountingC(f.temp.Path("home") + "/../dos/"));  // the same root

  // c.conf and d.conf both fit. Their roots are one directory in two spellings, so this is no
  // conflict and the earlier in the list is taken.
  const ConfigChoice taken = ChooseDefaultConfig(
      f.fs, f.env,
      {f.temp.Path("a.conf"), f.temp.Path("b.conf"), f.temp.Path("c.conf"), f.temp.Path("d.conf")});
  EXPECT_FALSE(taken.refused);
  ASSERT_TRUE(taken.drives);
  EXPECT_EQ(taken.drives->roots[kDriveC], f.temp.Path("dos"));
  EXPECT_EQ(taken.drives->origins[kDriveC], f.temp.Path("c.conf") + ":2");
  // The notes of the config taken, and nothing of the others.
  EXPECT_EQ(taken.lines,
            (std::vector<std::string>{f.temp.Path("c.conf") + ":3: drive E not mounted: Directory "
                                                              "/nowhere doesn't exist."}));
  EXPECT_EQ(DrivesFromLine(*taken.drives, f.env),
            "drives from " + f.temp.Path("c.conf") + ": C: = " + f.temp.Path("dos") + " (line 2)");

  // None holds it: each config read is named with why it was not taken.
  const ConfigChoice none =
      ChooseDefaultConfig(f.fs, f.env, {f.temp.Path("a.conf"), f.temp.Path("b.conf")});
  // Finding no fitting config is not a refusal. Both outcomes leave drives empty, so refused is
  // what tells them apart.
  EXPECT_FALSE(none.refused);
  EXPECT_FALSE(none.drives);
  EXPECT_EQ(none.lines,
            (std::vector<std::string>{"no emulator config mounts drive C over " +
                                          f.temp.Path("dos/WC30") + ", so none is taken:",
                                      "  " + f.temp.Path("a.conf") + " mounts drive C at " +
                                          f.temp.Path("elsewhere") + " (line 2)",
                                      "  " + f.temp.Path("b.conf") + " mounts no drive C"}));
}

TEST(ChooseDefaultConfigTest, RefusesConfigsThatHoldTheWorkingDirectoryAtDifferentRoots) {
  ConfigHostFixture f;
  // The working directory dos/WC30 lies below both roots, but it would be C:\WC30 under the first
  // config and C:\dos\WC30 under the second. With no way to prefer one, neither is taken.
  f.temp.WriteFile("home/.dosbox/dosbox-0.74-3.conf", MountingC(f.temp.Path("dos")));
  f.temp.WriteFile("home/.config/dosbox/dosbox-staging.conf", MountingC(f.temp.path()));
  const ConfigChoice choice = ChooseDefaultConfig(f.fs, f.env, f.Found());
  EXPECT_TRUE(choice.refused);
  EXPECT_FALSE(choice.drives);
  ASSERT_EQ(choice.lines.size(), 3u);
  // A config below HOME is named with a leading ~, while the mounted path, which lies outside
  // HOME, is given in full.
  EXPECT_EQ(choice.lines[1],
            "  ~/.dosbox/dosbox-0.74-3.conf line 2: mount c " + f.temp.Path("dos"));
  EXPECT_EQ(choice.lines[2],
            "  ~/.config/dosbox/dosbox-staging.conf line 2: mount c " + f.temp.path());
}

TEST(ReadDosboxFilesTest, ReadsSeveralFilesInOrderKeepingTheFirstMountOfALetter) {
  ConfigHostFixture f;
  f.temp.WriteFile("a.conf", MountingC(f.temp.Path("dos")));
  f.temp.WriteFile("b.conf", MountingC(f.temp.path()) + "mount d " + f.temp.Path("home") + "\n");
  std::vector<std::string> messages;
  const std::optional<ConfiguredDrives> drives =
      ReadDosboxFiles(f.fs, {f.temp.Path("a.conf"), f.temp.Path("b.conf")}, f.env, messages);
  ASSERT_TRUE(drives);
  EXPECT_EQ(drives->roots[kDriveC], f.temp.Path("dos"));
  // Roots are indexed from A at 0, so 3 is drive D.
  EXPECT_EQ(drives->roots[3], f.temp.Path("home"));
  EXPECT_EQ(
      messages,
      (std::vector<std::string>{f.temp.Path("b.conf") + ":2: drive C is already mounted by " +
                                f.temp.Path("a.conf") + " line 2; the emulator keeps that mount"}));
  // A file that cannot be read refuses them all.
  messages.clear();
  // a.conf was readable a moment ago and still does not save the result, and the one message left
  // is about the missing file.
  EXPECT_FALSE(
      ReadDosboxFiles(f.fs, {f.temp.Path("a.conf"), f.temp.Path("no.conf")}, f.env, messages));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("cannot read the DOSBox config " + f.temp.Path("no.conf")))
      << messages[0];
}
#endif

#ifdef _WIN32
// The Windows places, below LOCALAPPDATA, on the real disk.
TEST(WindowsDefaultConfigFilesTest, FindsTheConfigsBelowLocalAppDataAfterTheWorkingFolders) {
  testing::TempDir temp;
  platform::WindowsFileSystem fs;
  FakeEnvironment env;
  env.Set("LOCALAPPDATA", temp.Path("Local"));
  const std::string config = "[autoexec]\nmount c C:\\\n";
  for (const char* name :
       {"Local/DOSBox/dosbox-0.74-3.conf", "Local/DOSBox/dosbox-0.74-2.conf",
        "Local/DOSBox/dosbox-staging.conf", "Local/DOSBox-X/dosbox-x.conf", "board/dosbox.conf"}) {
    temp.WriteFile(name, config);
  }
  // The 0.74-2 config gives way to 0.74-3. Unlike in the POSIX folder .dosbox, the staging config
  // is accepted in the DOSBox folder here, next to the versioned one. The paths come back with
  // backslashes although the files were written with slashes.
  EXPECT_EQ(DefaultConfigFiles(fs, env, ConfigHost::kWindows, temp.Path("board")),
            (std::vector<std::string>{temp.Path("board") + "\\dosbox.conf",
                                      temp.Path("Local") + "\\DOSBox\\dosbox-0.74-3.conf",
                                      temp.Path("Local") + "\\DOSBox\\dosbox-staging.conf",
                                      temp.Path("Local") + "\\DOSBox-X\\dosbox-x.conf"}));
  EXPECT_EQ(ConfigHostOf(temp.path()), ConfigHost::kWindows);
}
#endif

TEST(ExpandHomeTest, ExpandsALeadingTildeAsTheShellDoes) {
  FakeEnvironment env;
  env.Set("HOME", "/home/sysop");
  env.SetHome("guest", "/srv/guest");
  const struct {
    const char* path;
    const char* expanded;
  } cases[] = {
      {"~", "/home/sysop"},
      {"~/dos", "/home/sysop/dos"},
      {"~guest/dos", "/srv/guest/dos"},
      {"~guest", "/srv/guest"},
      {"~nobody/dos", "~nobody/dos"},  // no such user: as typed, as the shell leaves it
      {"/srv/~/dos", "/srv/~/dos"},
      {"dos~", "dos~"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ExpandHome(c.path, env), c.expanded) << c.path;
  // A home of "/" must not double the separator: the result is "/dos" and not "//dos".
  env.Set("HOME", "/");
  EXPECT_EQ(platform::ExpandHome("~/dos", env), "/dos");
  // With HOME unset the path stays as typed, the same outcome as for an unknown user.
  env.Unset("HOME");
  EXPECT_EQ(platform::ExpandHome("~/dos", env), "~/dos");
}

TEST(DriveVariablesTest, TakesASmallLetterWithANoteAndExpandsTheHome) {
  const struct {
    const char* capital;  // ZONEFIX_DRIVE_C; nullptr: unset
    const char* small;    // ZONEFIX_DRIVE_c; nullptr: unset
    const char* taken;    // what ZONEFIX_DRIVE_C reads as; nullptr: unset
    const char* note;     // "" for none
  } cases[] = {
      {"~/dos", nullptr, "/home/sysop/dos", ""},
      {nullptr, "~/dos", "/home/sysop/dos", "ZONEFIX_DRIVE_c taken as ZONEFIX_DRIVE_C"},
      {"", "/srv/c", "/srv/c", "ZONEFIX_DRIVE_c taken as ZONEFIX_DRIVE_C"},
      {"/srv/a", "/srv/b", "/srv/a", "ZONEFIX_DRIVE_c ignored: ZONEFIX_DRIVE_C is set"},
      // A host whose names ignore case gives both names one variable.
      {"/srv/a", "/srv/a", "/srv/a", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  // An empty capital variable counts as unset, so the third row falls through to the small one.
  // When both hold different values the capital one wins, and the note says that the other was
  // ignored.
  for (const auto& c : cases) {
    FakeEnvironment env;
    env.Set("HOME", "/home/sysop");
    env.Set("PATH", "~/bin");
    if (c.capital != nullptr) env.Set("ZONEFIX_DRIVE_C", c.capital);
    if (c.small != nullptr) env.Set("ZONEFIX_DRIVE_c", c.small);
    const DriveVariables variables(env);
    const std::string label =
        std::string(c.capital ? c.capital : "-") + " " + (c.small ? c.small : "-");
    // Comparing optionals keeps an unset variable apart from one that is set to an empty text.
    EXPECT_EQ(variables.Get("ZONEFIX_DRIVE_C"),
              c.taken ? std::optional<std::string>(c.taken) : std::nullopt)
        << label;
    EXPECT_EQ(variables.AnySet(), c.taken != nullptr) << label;
    // The count must hold before notes()[0] is read, hence the assertion that ends the test.
    ASSERT_EQ(variables.notes().size(), *c.note == '\0' ? 0u : 1u) << label;
    if (*c.note != '\0') {
      EXPECT_TRUE(variables.notes()[0].starts_with(c.note)) << label;
    }
    EXPECT_EQ(variables.Get("PATH"), "~/bin");  // only the drive variables are expanded
  }
}

}  // namespace
}  // namespace zonefix::dos
