/*
 * Replaces files in a temporary folder and checks both the target's content and what else is left
 * beside it. The usual path is Create, Append, then Commit; until the commit a reader sees the old
 * file, and dropping the object without one discards the new content. The parameterized tests run
 * once for each way of creating the new file, since both must give the same result. The last tests
 * cover targets that must be refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/replacement_file.h"
#include "tests/temp_folder.h"

namespace {

using base::ReplacementFile;
using testing_support::ReadFile;
using testing_support::TempFolder;
using testing_support::WriteFile;

// Hidden names are listed too, so a leftover temporary file shows up. The iterator promises no
// order, hence the sort.
std::vector<std::string> FolderContent(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
  return st.st_mode & 07777;
}

// Both ways of making the new file: unnamed (O_TMPFILE), and the hidden
// temporary name used where the file system has no unnamed files.
class ReplacementFileTest : public ::testing::TestWithParam<ReplacementFile::Creation> {
 protected:
  TempFolder folder;
  std::string target = folder / "qth.dat";
};

TEST_P(ReplacementFileTest, ReplacesWholeAndKeepsTheOldMode) {
  // Longer than the new content, so a tail left by writing over the old file in place would show.
  WriteFile(target, "old content that is longer");
  ::chmod(target.c_str(), 0640);
  {
    // The inner scope destroys the object before the folder is listed, so its cleanup is part of
    // what is checked.
    auto file = ReplacementFile::Create(target, GetParam());
    ASSERT_TRUE(file) << file.error().message();
    ASSERT_TRUE(file->Append("new").ok());
    EXPECT_EQ(ReadFile(target), "old content that is longer") << "nothing changes before the commit";
    ASSERT_TRUE(file->Commit().ok());
  }
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Mode(target), 0640u);
  EXPECT_EQ(FolderContent(folder), std::vector<std::string>{"qth.dat"}) << "no temporary file left";
}

TEST_P(ReplacementFileTest, WithoutCommitTheOldFileStaysAndNothingIsLeft) {
  WriteFile(target, "old");
  {
    auto file = ReplacementFile::Create(target, GetParam());
    // The object goes out of scope with data appended but no commit, as when a writer gives up
    // halfway.
    ASSERT_TRUE(file->Append("half of the new").ok());
  }
  EXPECT_EQ(ReadFile(target), "old");
  EXPECT_EQ(FolderContent(folder), std::vector<std::string>{"qth.dat"});
}

TEST_P(ReplacementFileTest, MissingTargetIsCreated) {
  auto file = ReplacementFile::Create(target, GetParam());
  ASSERT_TRUE(file->Append("first").ok());
  ASSERT_TRUE(file->Commit().ok());
  EXPECT_EQ(ReadFile(target), "first");
}

INSTANTIATE_TEST_SUITE_P(Creations, ReplacementFileTest,
                         ::testing::Values(ReplacementFile::Creation::UnnamedWhereSupported,
                                           ReplacementFile::Creation::HiddenName),
                         [](const auto& info) {
                           return info.param == ReplacementFile::Creation::HiddenName ? "HiddenName" : "Unnamed";
                         });

// The first target lies in a folder that does not exist, the second is itself a folder. Both paths
// contain the temporary folder's path, which the message must name.
TEST(ReplacementFile, FolderMissingOrTargetAFolderIsAnErrorNamingIt) {
  TempFolder folder;
  for (const std::string& target : {folder / "no-such-folder/qth.dat", folder.path()}) {
    const auto file = ReplacementFile::Create(target);
    ASSERT_FALSE(file) << target;
    EXPECT_NE(file.error().message().find(folder.path()), std::string::npos) << file.error().message();
  }
}

}  // namespace

namespace {

// A program's own files (velmod's request and history) never follow a link:
// what stands at the name is refused, and nothing outside is written.
TEST(ReplacementFile, OwnFilesRefuseALinkAndWriteNothingOutside) {
  TempFolder folder;
  const std::string outside = folder / "outside.txt";
  WriteFile(outside, "precious");
  const std::string own = folder / "Rcommand.txt";
  ASSERT_EQ(::symlink(outside.c_str(), own.c_str()), 0);
  // The link points to an existing, writable file, so only the Refuse setting stands in the way.
  // ReplaceFileContent is tried as well, because it must pass the same setting on.
  const auto file = ReplacementFile::Create(own, ReplacementFile::Creation::UnnamedWhereSupported,
                                            ReplacementFile::Links::Refuse);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(), own + ": is a symbolic link, not a regular file");
  EXPECT_FALSE(base::ReplaceFileContent(own, "x", ReplacementFile::Links::Refuse));
  EXPECT_EQ(ReadFile(outside), "precious");
}

}  // namespace
