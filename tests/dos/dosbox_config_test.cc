/*
 * Feeds small configuration texts to ParseDosboxMounts and compares the drive mounts, remarks and
 * errors it returns. The text, the configuration's directory and the home directory are all passed
 * in as arguments, so the results don't depend on the user who runs the tests. A line that is
 * merely skipped leaves a note and parsing goes on, while a malformed mount line makes the whole
 * result fail with one error. Mounts, notes and errors carry 1-based line numbers of the whole
 * text, so adding or removing a line in a case shifts the numbers expected after it.
 */
#include "dos/dosbox_config.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace zonefix::dos {

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it must stay in
// the namespace of DosboxMount and outside the unnamed one below.
void PrintTo(const DosboxMount& mount, std::ostream* out) {
  *out << mount.letter << "=" << mount.path << " (line " << mount.line << ")";
}

// Bound to the same namespace rule; prints a remark as its line number, a colon and the text.
void PrintTo(const ConfigRemark& remark, std::ostream* out) {
  *out << remark.line << ": " << remark.what;
}

namespace {

// Relative mount paths are resolved against this directory: drives/d/ becomes
// /home/sysop/boards/drives/d.
constexpr const char* kConfigDirectory = "/home/sysop/boards";
// Takes the place of a leading ~ in a mount path.
constexpr const char* kHome = "/home/sysop";

DosboxMounts Parse(const std::string& text) {
  return ParseDosboxMounts(text, kConfigDirectory, kHome);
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
       "@Mount C /srv/c -T Dir\n"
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
       {{'C', "/srv/new", 7}},
       {{2, "imgmount skipped: zonefix uses only directory mounts"},
        {3, "imgmount skipped: zonefix uses only directory mounts"},
        {4, "mount of image /srv/board.ISO skipped: zonefix uses only directory mounts"},
        {8, "overlay mount of C skipped"},
        {9, "drive Z is the emulator's own; mount skipped"},
        {10, "mount of ~other/dos skipped: only ~ for the own home directory is read"}}},
      {"no mount line", std::string(kSettings) + "[autoexec]\necho ready\n", {}, {}},
      {"no autoexec section", kSettings, {}, {}},
  };
  for (const Case& c : cases) {
    const DosboxMounts result = Parse(c.text);
    // Notes alone must not set `failed`; the case with skipped images and overlays has five of
    // them and still succeeds.
    EXPECT_FALSE(result.failed) << c.label << ": " << result.error.what;
    // Compares the whole list, so an extra mount, a different order or a wrong line number fails
    // as well.
    EXPECT_EQ(result.mounts, c.mounts) << c.label;
    EXPECT_EQ(result.notes, c.notes) << c.label;
  }
}

// Each case places one bad line between two good ones, so the error must point at the bad line and
// not at the first or last mount.
TEST(ParseDosboxMountsTest, RefusesMalformedMountLines) {
  struct Case {
    std::string line;  // the third line of the autoexec section
    std::string error;
  };
  // A missing path and an empty quoted path are different errors. An unquoted path with a blank
  // counts as two paths. The messages show a valid drive letter as a capital, but repeat a word
  // that is no drive letter as it was typed.
  const Case cases[] = {
      {"mount c", "mount C needs a path"},
      {"mount c /home/my board", "mount C takes one path; put a path with blanks in double quotes"},
      {"mount c \"/home/my board", "mount: a double quote is not closed"},
      {"mount c \"\"", "mount C has an empty path"},
      {"mount cc /srv/c", "mount: cc is not a drive letter"},
      {"mount 1 /srv/c", "mount: 1 is not a drive letter"},
      {"mount c: /srv/c -t", "mount: option -t needs a value"},
      {"mount -u", "mount -u needs a drive letter"},
      {"mount -u c /srv/c", "mount -u takes only a drive letter"},
  };
  for (const Case& c : cases) {
    const DosboxMounts result = Parse("[autoexec]\nmount d /srv/d\n" + c.line + "\nmount e /e\n");
    EXPECT_TRUE(result.failed) << c.line;
    EXPECT_EQ(result.error, (ConfigRemark{3, c.error})) << c.line;
  }
}

// The directories vary here, unlike in Parse, to cover trailing separators, the root and
// directories that are not known.
TEST(ParseDosboxMountsTest, ResolvesAgainstTheGivenDirectories) {
  struct Case {
    const char* config_directory;
    const char* home;
    const char* path;      // as the mount line gives it
    const char* resolved;  // the mount's path; empty when the line is refused
  };
  // Joining must give exactly one separator: /etc/boards/ with dos/ becomes /etc/boards/dos, and /
  // with dos becomes /dos. A leading ./ is dropped along with any extra separator, but ../ is kept
  // unresolved. An empty home directory matters only when the path begins with ~.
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
  };
  for (const Case& c : cases) {
    // The path goes in without quotes, so a case with a blank in it would be refused as two paths.
    const DosboxMounts result = ParseDosboxMounts(
        "[autoexec]\nmount c " + std::string(c.path) + "\n", c.config_directory, c.home);
    // Holds all three inputs, because the same path appears in several cases with other
    // directories.
    const std::string label = std::string(c.config_directory) + " " + c.home + " " + c.path;
    // An empty expected path marks a refused line. The case then ends here, since a refused line
    // has no mount to compare.
    if (*c.resolved == '\0') {
      EXPECT_TRUE(result.failed) << label;
      EXPECT_EQ(result.error, (ConfigRemark{2, "mount C: no home directory for ~"})) << label;
      continue;
    }
    EXPECT_FALSE(result.failed) << label << ": " << result.error.what;
    EXPECT_EQ(result.mounts, (std::vector<DosboxMount>{{'C', c.resolved, 2}})) << label;
  }
}

TEST(RemarkLineTest, NamesTheFileAndTheLine) {
  // The line number stands between colons directly after the file name, and the program's name
  // comes first.
  EXPECT_EQ(RemarkLine("board.conf", {12, "imgmount skipped"}),
            "zonefix: board.conf:12: imgmount skipped");
}

}  // namespace
}  // namespace zonefix::dos
