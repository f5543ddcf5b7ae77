/*
 * Checks that the facts appended to a backup's plan read back as written, and that file names
 * together with those facts decide which backup is newest, which one a chain starts from and which
 * files are leftovers. The folder tests fill DATA in an in-memory file system and then query it by
 * its full path. Backup contents are only a placeholder, since the expected answers follow from
 * names and plan text.
 */
#include "update/user_file/backup_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_host_file_system.h"

namespace zonefix {
namespace {

// A plan with no backup facts in it, so it also stands for an older plan when used alone.
constexpr const char* kPlan = "old 714\nnew 909\nexchanges 242\n";

TEST(BackupFactsTest, ReadBackWhatIsWrittenAndOlderPlansTellNothing) {
  BackupFacts facts;
  facts.made_before = BackupKind::kUndo;
  facts.of = "/board/ALLUSERS.DAT";
  facts.follows = "ALLUSERS.DAT.20270101-120000.before-undo.bak";
  facts.run_told = true;
  const BackupFacts begun = ReadBackupFacts(kPlan + FormatBackupFacts(facts));
  EXPECT_EQ(begun.made_before, BackupKind::kUndo);
  EXPECT_EQ(begun.of, facts.of);
  EXPECT_EQ(begun.follows, facts.follows);
  EXPECT_TRUE(begun.run_told);
  EXPECT_FALSE(begun.finished);
  facts.finished = true;
  // Read also from a plan with CRLF line ends, as a copy made elsewhere may have.
  std::string crlf;
  for (const char c : kPlan + FormatBackupFacts(facts))
    crlf += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_TRUE(ReadBackupFacts(crlf).finished);
  // With no facts to read, the kind falls back to update. run_told is what separates a run of
  // unknown end from one known to have begun but not finished.
  const BackupFacts old = ReadBackupFacts(kPlan);
  EXPECT_EQ(old.made_before, BackupKind::kUpdate);
  EXPECT_EQ(old.follows, "");
  EXPECT_FALSE(old.run_told);
}

class BackupFolderTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& text = "x") {
    files.memory_scratch().WriteFile("DATA/" + name, text);
  }
  std::string Folder() { return files.memory_scratch().Path("DATA"); }

  testing::FakeHostFileSystem files{testing::Storage::kMemory};
};

TEST_F(BackupFolderTest, TheNewestIsByTimeThenCounterAmongBackupsWithAPlan) {
  // Shares its second with the plain name below, so the counter decides: 2 ranks above no counter.
  const std::string newest = "ALLUSERS.DAT.20270101-120000-2.before-update.bak";
  Put("ALLUSERS.DAT.20270101-120000.bak");  // an older version's name
  Put("ALLUSERS.DAT.20270101-120000.bak.plan", kPlan);
  Put(newest);
  Put(newest + ".plan", std::string(kPlan) + "\n# Backup made before: update\n# Run: begun\n");
  // Newer, but no backups of the file under their final names with a plan beside them.
  for (const std::string name :
       {"ALLUSERS.DAT.20270101-120000-10.before-undo.bak", "ALLUSERS.DAT.20270102-000000.bak.tmp",
        "ALLUSERS.DAT.20270103-000000.other.bak", "ALLUSERS.DAT.2027-01-04.bak",
        "OTHER.DAT.20270105-000000.bak", "ALLUSERS.DAT.20270106-000000.bak.old"}) {
    Put(name);
    // The before-undo name has counter 10, which would beat 2, so it goes without a plan to be
    // passed over for that alone. The others get a plan, leaving their names as the reason.
    if (!name.ends_with("before-undo.bak")) Put(name + ".plan", kPlan);
  }
  // Newest of all, but of another board's file in a folder they share.
  const std::string other = "ALLUSERS.DAT.20270109-000000.before-update.bak";
  Put(other);
  Put(other + ".plan", std::string(kPlan) + "\n# Backup made before: update\n# Backup of: " +
                           "/other/ALLUSERS.DAT\n# Run: begun\n");
  const std::optional<FoundBackup> found =
      NewestBackup(files, Folder(), "ALLUSERS.DAT", "/board/ALLUSERS.DAT");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->path, Folder() + "/" + newest);
  EXPECT_TRUE(found->facts.run_told);
  EXPECT_FALSE(found->facts.finished);
  // With follows empty, a backup is the first of its own chain.
  EXPECT_EQ(FirstBackupOf(found->path, found->facts), found->path);
  BackupFacts follows;
  // A bare file name, which is looked for in the folder of the backup that follows it.
  follows.follows = "ALLUSERS.DAT.20270101-120000.bak";
  EXPECT_EQ(FirstBackupOf(found->path, follows), Folder() + "/" + follows.follows);
  EXPECT_FALSE(NewestBackup(files, Folder(), "NONE.DAT", "/board/NONE.DAT").has_value());
  EXPECT_EQ(NewestBackup(files, Folder(), "ALLUSERS.DAT", "/other/ALLUSERS.DAT")->path,
            Folder() + "/" + other);
}

TEST_F(BackupFolderTest, LeftoversAreTheTemporaryFilesAndPlansWithoutTheirBackup) {
  const std::string whole = "ALLUSERS.DAT.20270101-120000.before-update.bak";
  const std::string cut = "ALLUSERS.DAT.20270101-130000-2.before-undo.bak";
  Put(whole);
  Put(whole + ".plan", kPlan);
  Put(whole + ".plan.tmp");  // a mark of the run's end cut off
  Put(cut + ".tmp");
  // Only the .tmp of this backup exists, so its plan counts as a leftover, while the plan of the
  // whole backup stays.
  Put(cut + ".plan", kPlan);
  Put("ALLUSERS.DAT.20270101-140000.bak.plan.tmp");
  Put("OTHER.DAT.20270101-120000.bak.tmp");  // another file's
  Put("notes.tmp");
  std::vector<std::string> leftovers = LeftoverFiles(files, Folder(), "ALLUSERS.DAT");
  // Sorted so that the order of the folder listing doesn't matter; .plan then comes before .tmp.
  std::sort(leftovers.begin(), leftovers.end());
  const std::string at = Folder() + "/";
  EXPECT_EQ(leftovers,
            (std::vector<std::string>{
                at + "ALLUSERS.DAT.20270101-120000.before-update.bak.plan.tmp", at + cut + ".plan",
                at + cut + ".tmp", at + "ALLUSERS.DAT.20270101-140000.bak.plan.tmp"}));
}

}  // namespace
}  // namespace zonefix
