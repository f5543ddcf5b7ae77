/*
 * Pins down how the mount lines of a DOSBox config become drive roots, and what is remarked about
 * lines that are not taken as they stand. The ParseDosboxMounts tests work on text alone, with
 * TestPlace answering for the host. The ReadDosboxDrives tests put config files on a host in
 * memory and so cover the path from file to roots, origins and messages. Line numbers count from
 * the first line of the whole config, so text put before a mount line changes what a test must
 * expect.
 */
#include "dos/dosbox_config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_host_file_system.h"

namespace zonefix::dos {

// Google Test finds this by the namespace of its argument, so it stands outside the unnamed
// namespace. Without it a failed comparison would print the raw bytes of a mount.
void PrintTo(const DosboxMount& mount, std::ostream* out) {
  *out << mount.letter << "=" << mount.path << " (line " << mount.line << ")";
}

void PrintTo(const ConfigRemark& remark, std::ostream* out) {
  *out << remark.line << ": " << remark.what;
}

namespace {

// Relative paths in the tables resolve below this directory: "drives/d/" becomes
// /home/sysop/boards/drives/d.
constexpr const char* kConfigDirectory = "/home/sysop/boards";
constexpr const char* kHome = "/home/sysop";

// The host as these tests see it: every path is a directory but one naming "missing" or
// holding a tab (nothing there), and disc and disk images (files).
MountPlace TestPlace(const std::string& path) {
  // Tested before the image endings, so a missing image counts as missing and not as a file. The
  // tab matters to the row whose directory word comes out as "/srv/c", a tab and "#".
  if (path.find("missing") != std::string::npos || path.find('\t') != std::string::npos) {
    return MountPlace::kMissing;
  }
  // The comparison is exact, so each spelling in use needs its own entry, as .iso and .ISO have.
  for (const char* image : {".iso", ".ISO", ".img"}) {
    if (path.ends_with(image)) return MountPlace::kNotDirectory;
  }
  return MountPlace::kDirectory;
}

// Fixes the two directories and the host, so that a result depends on the config text alone.
DosboxMounts Parse(const std::string& text) {
  return ParseDosboxMounts(text, kConfigDirectory, kHome, TestPlace);
}

// The settings sections an emulator writes before the autoexec section, with a mount line in
// one of them that must not count.
constexpr const char kSettings[] =
    "# This is the configuration file for the emulator.\n"  // 1
    "[sdl]\n"                                               // 2
    "fullscreen=false\n"                                    // 3
    "output=surface\n"                                      // 4
    "\n"                                                    // 5
    "[dosbox]\n"                                            // 6
    "machine=svga_s3\n"                                     // 7
    "mount x /not/autoexec\n"                               // 8
    "[cpu]\n"                                               // 9
    "cycles=auto\n";                                        // 10

TEST(ParseDosboxMountsTest, ReadsTheMountsOfRealLookingConfigs) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<DosboxMount> mounts;
    std::vector<ConfigRemark> notes;
  };
  const Case cases[] = {
      {"generated config with a home mount",
       std::string(kSettings) + "[autoexec]\n"                                       // 11
                                "# Lines in this section will be run at startup.\n"  // 12
                                "# You can put your MOUNT lines here.\n"             // 13
                                "mount c ~/dos/c\n"                                  // 14
                                "c:\n"
                                "cd \\wc30\n"
                                "wc\n",
       {{'C', "/home/sysop/dos/c", 14}},
       {}},
      {"Windows paths, quoted with blanks, options, CRLF",
       "[autoexec]\r\n"
       "MOUNT C \"D:\\DOS Games\\board\\\" -freesize 1024\r\n"
       "mount d d:\\cdrom -t cdrom -label BOARDCD\r\n"
       "mount e D:\\\r\n"
       "C:\r\n",
       {{'C', "D:\\DOS Games\\board", 2}, {'D', "d:\\cdrom", 3}, {'E', "D:\\", 4}},
       {}},
      {"POSIX paths: quoted, relative, trailing separators, root",
       "[autoexec]\n"
       "mount c \"/srv/my board/c/\"\n"
       "mount d drives/d/\n"
       "mount e ./e\n"
       "mount j .\n"
       "mount f /\n"
       "mount g \"~/My Board\"\n"
       "mount h ~\n"
       "mount i /srv/bbs//\n",
       {{'C', "/srv/my board/c", 2},
        {'D', "/home/sysop/boards/drives/d", 3},
        {'E', "/home/sysop/boards/e", 4},
        {'J', "/home/sysop/boards", 5},
        {'F', "/", 6},
        {'G', "/home/sysop/My Board", 7},
        {'H', "/home/sysop", 8},
        {'I', "/srv/bbs", 9}},
       {}},
      {"mixed case sections, commands and options; @ and path prefixes",
       "[AutoExec] run at start\n"
       "@Mount C /srv/c -T dir\n"
       "@ @MOUNT d: /srv/d -FREESIZE 10\n"
       "Z:\\MOUNT.COM e /srv/e\n"
       "z:mount f /srv/f\n"
       "mount\n"
       "mount -cd\n"
       "mounted g /srv/g\n",
       {{'C', "/srv/c", 2}, {'D', "/srv/d", 3}, {'E', "/srv/e", 4}, {'F', "/srv/f", 5}},
       {}},
      {"comments of the config and of the shell",
       "[autoexec]\n"
       "# mount a /config/comment\n"
       "   # mount a /indented/comment\n"
       "% mount a /percent/comment\n"
       "rem mount a /rem\n"
       "REM\n"
       "@rem mount a /at/rem\n"
       ":: mount a /double/colon\n"
       ":start\n"
       "mount c /srv/c >nul\n"
       "remount b /srv/b\n",
       {{'C', "/srv/c", 10}},
       {}},
      {"two autoexec sections are joined; another section ends one",
       std::string(kSettings) +
           "[autoexec]\n"           // 11
           "mount c /srv/first\n"   // 12
           "[dos]\n"                // 13
           "mount d /srv/dos\n"     // 14
           "[AUTOEXEC]\n"           // 15
           "mount c /srv/second\n"  // 16
           "mount e /srv/e\n"       // 17
           "[autoexec\n"            // 18: no closing bracket, ignored as the emulator does
           "mount f /srv/f\n",      // 19
       {{'C', "/srv/first", 12}, {'E', "/srv/e", 17}, {'F', "/srv/f", 19}},
       {{16, "drive C is already mounted on line 12; the emulator keeps that mount"}}},
      {"images, unmounts, overlays, the emulator's drive, exit",
       "[autoexec]\n"
       "imgmount d /srv/board.iso -t iso\n"
       "IMGMOUNT.COM a /srv/floppy.img -t floppy\n"
       "mount d /srv/board.ISO\n"
       "mount c /srv/old\n"
       "mount -u c\n"
       "mount c /srv/new\n"
       "mount c /srv/overlay -t overlay\n"
       "mount z /srv/z\n"
       "mount e ~other/dos\n"
       "exit\n"
       "mount f /srv/never\n",
       {{'A', "/srv/floppy.img", 3}, {'C', "/srv/new", 7}},
       {{2, "imgmount skipped: a CD image holds no board zonefix can rewrite"},
        {4, "drive D not mounted: /srv/board.ISO isn't a directory"},
        {8,
         "mount skipped: the emulator takes no type overlay (dir, floppy or cdrom, in small "
         "letters)"},
        {9, "drive Z is the emulator's own; mount skipped"},
        {10, "mount of ~other/dos skipped: only ~ for the own home directory is read"}}},
      {"no mount line", std::string(kSettings) + "[autoexec]\necho ready\n", {}, {}},
      {"no autoexec section", kSettings, {}, {}},
  };
  for (const Case& c : cases) {
    const DosboxMounts result = Parse(c.text);
    // Whole lists are compared, so a mount that was wrongly added fails a row just as a missing
    // one does, and so does a change of order.
    EXPECT_EQ(result.mounts, c.mounts) << c.label;
    EXPECT_EQ(result.notes, c.notes) << c.label;
  }
}

// Each line as the emulator in Debian (0.74-3) took it in a headless run, after
// "mount d /srv/d": what it then had mounted, and what it said ("usage" for its usage text).
TEST(ParseDosboxMountsTest, TakesEachMountLineAsTheEmulatorDoes) {
  struct Case {
    std::string line;  // the third line of the autoexec section
    std::vector<DosboxMount> mounts;
    std::string note;  // on that line; empty for none
  };
  // The mount that stands before each tested line. A row that expects d alone says that its line
  // mounted nothing, and a row that expects an empty list says that its line removed drive D.
  const DosboxMount d{'D', "/srv/d", 2};
  // Ends the remarks on lines the emulator answers with its usage text. These quote the words as
  // the line has them, so a small c stays small.
  const std::string usage = "; the emulator shows its usage and mounts nothing";
  // Follows the drive's letter, which is a capital here even when the line has a small one. The
  // words left over are added as written.
  const std::string ignored = ": words after the directory ignored, as the emulator ignores them: ";
  // Words are parted at blanks and not at tabs: c, a tab and /srv/c make one word, so the line has
  // no directory. A closing quote also ends a word, which is why "extra" right behind one is left
  // over. An option with a value uses up the next word, as -label does with BOARD, while -ro takes
  // none and leaves x over. With -u the word after it names the drive and the rest of the line is
  // not used, so "mount c /srv/c -u d" removes D and does not mount C.
  const Case cases[] = {
      // "Drive C is mounted as local directory /srv/c/", the words after it unread.
      {"mount c /srv/c # the board", {d, {'C', "/srv/c", 3}}, "mount C" + ignored + "# the board"},
      {"mount c /home/my board", {d, {'C', "/home/my", 3}}, "mount C" + ignored + "board"},
      {"MOUNT c /srv/c extra words here",
       {d, {'C', "/srv/c", 3}},
       "mount C" + ignored + "extra words here"},
      {"mount c /srv/c -t", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c /srv/c -label BOARD -usecd 0 -ro x",
       {d, {'C', "/srv/c", 3}},
       "mount C" + ignored + "x"},
      {"mount c: /srv/c", {d, {'C', "/srv/c", 3}}, ""},
      {"mount \"c\" \"/srv/c\"extra", {d, {'C', "/srv/c", 3}}, "mount C" + ignored + "extra"},
      {"mount c \"/home/my board", {d, {'C', "/home/my board", 3}}, ""},  // open to the end
      {"mount c /srv/c -T dir", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c /srv/c -t floppy", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c /srv/c -t cdrom", {d, {'C', "/srv/c", 3}}, ""},
      {"mount -freesize 10 c /srv/c", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c -size 512,127,16513,13500 /srv/c", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c /srv/c -freesize -t floppy", {d, {'C', "/srv/c", 3}}, ""},
      {"mount c ~/dos", {d, {'C', "/home/sysop/dos", 3}}, ""},
      // Usage, "Illegal type ...", "Directory ... doesn't exist." or "... isn't a directory".
      {"mount c", {d}, "mount c skipped: no directory" + usage},
      {"mount c \"\"", {d}, "mount c skipped: no directory" + usage},
      {"mount -t floppy", {d}, "mount skipped: no drive letter and no directory" + usage},
      {"mount -u", {d}, "mount -u skipped: no directory" + usage},
      {"mount cc /srv/c", {d}, "mount skipped: cc is not a drive letter" + usage},
      {"mount 1 /srv/c", {d}, "mount skipped: 1 is not a drive letter" + usage},
      {"mount/u c", {d}, ""},  // the emulator's shell runs MOUNT with "/u c": usage
      {"mount\tc\t/srv/c", {d}, "mount \tc\t/srv/c skipped: no directory" + usage},
      {"mount c\t/srv/c", {d}, "mount c\t/srv/c skipped: no directory" + usage},
      {"mount\tc /srv/c", {d}, "mount skipped: \tc is not a drive letter" + usage},
      {"mount c /srv/c\t# the board",
       {d},
       "drive C not mounted: Directory /srv/c\t# doesn't exist."},
      {"mount c /srv/missing", {d}, "drive C not mounted: Directory /srv/missing doesn't exist."},
      {"mount c /srv/disk.img", {d}, "drive C not mounted: /srv/disk.img isn't a directory"},
      {"mount c /srv/c -t Dir",
       {d},
       "mount skipped: the emulator takes no type Dir (dir, floppy or cdrom, in small letters)"},
      {"mount c /srv/c -t iso",
       {d},
       "mount skipped: the emulator takes no type iso (dir, floppy or cdrom, in small letters)"},
      {"mount d /srv/other",
       {d},
       "drive D is already mounted on line 2; the emulator keeps that mount"},
      {"mount d /srv/missing", {d}, "drive D not mounted: Directory /srv/missing doesn't exist."},
      {"mount z /srv/z", {d}, "drive Z is the emulator's own; mount skipped"},
      {"mount -cd", {d}, ""},  // "CDROMs found: 0"
      // "Drive D has successfully been removed.", whatever else the line holds.
      {"mount -u d", {}, ""},
      {"mount -u D:", {}, ""},
      {"mount c /srv/c -u d", {}, ""},
      {"mount -u c /srv/c", {d}, ""},  // "Drive C isn't mounted."
  };
  for (const Case& c : cases) {
    const DosboxMounts result = Parse("[autoexec]\nmount d /srv/d\n" + c.line + "\n");
    EXPECT_EQ(result.mounts, c.mounts) << c.line;
    // An empty note stands for no remark at all, not for a remark with an empty text.
    const std::vector<ConfigRemark> notes =
        c.note.empty() ? std::vector<ConfigRemark>{} : std::vector<ConfigRemark>{{3, c.note}};
    EXPECT_EQ(result.notes, notes) << c.line;
  }
}

// A mount that failed leaves its letter free for a later line, as in the emulator.
TEST(ParseDosboxMountsTest, AFailedMountLeavesItsLetterFree) {
  const DosboxMounts result =
      Parse("[autoexec]\nmount c /srv/missing\nmount c \"\"\nmount c /srv/c\n");
  EXPECT_EQ(result.mounts, (std::vector<DosboxMount>{{'C', "/srv/c", 4}}));
  // One remark for each failed line. Their wording is checked in the table of the test before.
  EXPECT_EQ(result.notes.size(), 2u);
}

TEST(ParseDosboxMountsTest, ResolvesAgainstTheGivenDirectories) {
  struct Case {
    const char* config_directory;
    const char* home;
    const char* path;      // as the mount line gives it
    const char* resolved;  // the mount's path; empty when the line is refused
  };
  // A separator at the end of either directory is not doubled: "/home/sysop/" and "~/dos" give
  // "/home/sysop/dos", and a directory of "/" gives "/dos". A leading "./" is dropped, but ".." is
  // kept as written and not folded away.
  const Case cases[] = {
      {"/etc", "", "/srv/c", "/srv/c"},  // no home needed without ~
      {"/etc", "", "~/dos", ""},
      {"/etc/boards/", "/home/sysop/", "~/dos", "/home/sysop/dos"},
      {"/etc/boards/", "/home/sysop/", "~/", "/home/sysop"},
      {"/etc/boards/", "/home/sysop/", "dos/", "/etc/boards/dos"},
      {"/etc/boards", "/home/sysop", ".//dos", "/etc/boards/dos"},
      {"/etc/boards", "/home/sysop", "../dos", "/etc/boards/../dos"},
      {"/", "/", "~/dos", "/dos"},
      {"/", "/", "dos", "/dos"},
      {"/", "/", ".", "/"},
      {"", "/home/sysop", "dos", "dos"},  // no directory known: kept as written
      // A relative path in either form below a Windows config's directory; only the POSIX
      // form below a POSIX one, where a backslash names no directory.
      {"C:\\DOSBox", "", "c", "C:\\DOSBox\\c"},
      {"C:\\DOSBox", "", "./c", "C:\\DOSBox\\c"},
      {"C:\\DOSBox", "", ".\\c", "C:\\DOSBox\\c"},
      {"C:\\DOSBox\\", "", "boards\\c\\", "C:\\DOSBox\\boards\\c"},
      {"C:\\DOSBox", "", "D:\\c", "D:\\c"},
      {"C:\\DOSBox", "", "\\c", "\\c"},
      {"/etc/boards", "", ".\\c", ".\\c"},
  };
  for (const Case& c : cases) {
    // TestPlace calls each of these paths a directory, so a refusal can come only from resolving
    // the path.
    const DosboxMounts result = ParseDosboxMounts(
        "[autoexec]\nmount c " + std::string(c.path) + "\n", c.config_directory, c.home, TestPlace);
    const std::string label = std::string(c.config_directory) + " " + c.home + " " + c.path;
    // The remark expected here spells out ~/dos, which fits the one refused row of the table.
    // Another refused row with a different path would need its own text.
    if (*c.resolved == '\0') {
      EXPECT_TRUE(result.mounts.empty()) << label;
      EXPECT_EQ(result.notes, (std::vector<ConfigRemark>{
                                  {2, "mount C skipped: HOME is not set, so ~/dos names nothing"}}))
          << label;
      // A refused row has no mount, so the checks for resolved paths below do not apply to it.
      continue;
    }
    EXPECT_EQ(result.notes, std::vector<ConfigRemark>{}) << label;
    EXPECT_EQ(result.mounts, (std::vector<DosboxMount>{{'C', c.resolved, 2}})) << label;
  }
}

#ifndef _WIN32  // the memory host's paths are of the POSIX form
// The host's own answers: a directory is mounted, a missing one, a file and a path of the
// other host's form are not, and each root keeps the line it came from.
TEST(ReadDosboxDrivesTest, MountsTheDirectoriesTheHostHas) {
  testing::FakeHostFileSystem fs(testing::Storage::kMemory);
  const testing::ScratchFiles& temp = fs.memory_scratch();
  temp.MakeDirectory("dos/c");
  temp.WriteFile("dos/file", "not a directory");
  temp.WriteFile("conf/board.conf",
                 "[autoexec]\n"
                 "mount c " +
                     temp.Path("dos/gone") +
                     "\n"
                     "mount c " +
                     temp.Path("dos/c") +
                     " # the board\n"
                     "mount e " +
                     temp.Path("dos/file") +
                     "\n"
                     "mount f D:\\dosbox\\f\n"
                     "mount g ~/c\n");
  const std::string conf = temp.Path("conf/board.conf");
  std::vector<std::string> messages;
  const std::optional<ConfiguredDrives> drives =
      ReadDosboxDrives(fs, conf, temp.Path("dos"), messages);
  // Stops the test when there is no result, since the lines below read through the optional.
  ASSERT_TRUE(drives);
  // Roots and origins are indexed from A at 0: 2 is drive C and 6 is drive G. One host directory
  // may serve both.
  EXPECT_EQ(drives->roots[2], temp.Path("dos/c"));
  EXPECT_EQ(drives->origins[2], conf + ":3");
  EXPECT_EQ(drives->roots[6], temp.Path("dos/c"));
  EXPECT_EQ(drives->origins[6], conf + ":6");
  // D is not named in the config, and the lines for E and F were refused. An empty root means that
  // the letter is not mounted.
  for (int letter : {3, 4, 5}) EXPECT_EQ(drives->roots[letter], "") << letter;
  const std::vector<std::string> expected = {
      conf + ":2: drive C not mounted: Directory " + temp.Path("dos/gone") + " doesn't exist.",
      conf +
          ":3: mount C: words after the directory ignored, as the emulator ignores them: # the "
          "board",
      conf + ":4: drive E not mounted: " + temp.Path("dos/file") + " isn't a directory",
      conf + ":5: drive F: D:\\dosbox\\f is no path on this host; skipped",
  };
  EXPECT_EQ(messages, expected);
}
#endif  // _WIN32

TEST(ReadDosboxDrivesTest, RefusesAConfigWithoutADirectoryMountedOrUnreadable) {
  testing::FakeHostFileSystem fs(testing::Storage::kMemory);
  const testing::ScratchFiles& temp = fs.memory_scratch();
  // Readable, but its one mount line has no directory, so the config yields no drive.
  temp.WriteFile("none.conf", "[autoexec]\nmount c\n");
  std::vector<std::string> messages;
  EXPECT_FALSE(ReadDosboxDrives(fs, temp.Path("none.conf"), "", messages));
  // The remark on the line comes first, then the reason for refusing the whole file, which has no
  // line number of its own.
  EXPECT_EQ(
      messages,
      (std::vector<std::string>{
          temp.Path("none.conf") +
              ":2: mount c skipped: no directory; the emulator shows its usage "
              "and mounts nothing",
          temp.Path("none.conf") +
              ": no mount line of a host directory or disk image in its [autoexec] section"}));
  // Emptied so that the count below covers the second call alone.
  messages.clear();
  EXPECT_FALSE(ReadDosboxDrives(fs, temp.Path("missing.conf"), "", messages));
  ASSERT_EQ(messages.size(), 1u);
  // Compares the beginning only; what follows the quoted path is left open.
  EXPECT_TRUE(messages[0].starts_with("cannot read the DOSBox config '" +
                                      temp.Path("missing.conf") + "': "))
      << messages[0];
}

TEST(RemarkLineTest, NamesTheFileAndTheLine) {
  // The form the messages of ReadDosboxDrives have above: the file, the line and the remark,
  // parted by colons.
  EXPECT_EQ(RemarkLine("board.conf", {12, "imgmount skipped"}), "board.conf:12: imgmount skipped");
}

}  // namespace
}  // namespace zonefix::dos
