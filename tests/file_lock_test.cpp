#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "os/file_lock.h"
#include "tests/temp_folder.h"

namespace {

// The lock is one velmod's, for real: opening and closing another descriptor
// of the file does not drop it (as it would a POSIX record lock), and even
// the same process cannot take it twice. The holder is named.
TEST(FileLock, HeldAgainstEveryOtherOpeningOfTheFile) {
  testing_support::TempFolder folder;
  const std::string path = folder / "velmod.lock";
  os::FileLock::Busy busy;
  auto first = os::FileLock::Take(path, &busy);
  ASSERT_TRUE(first && *first);
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ::close(other);
  const auto second = os::FileLock::Take(path, &busy);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second) << "the lock survived another descriptor's close";
  EXPECT_EQ(busy.holder, ::getpid());
  EXPECT_TRUE((*first)->StillAt(path));
  ASSERT_EQ(::rename(path.c_str(), (folder / "moved.lock").c_str()), 0);
  EXPECT_FALSE((*first)->StillAt(path)) << "renamed away";
}

TEST(FileLock, ALinkAtItsNameIsRefused) {
  testing_support::TempFolder folder;
  const std::string path = folder / "velmod.lock";
  ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), path.c_str()), 0);
  os::FileLock::Busy busy;
  const auto lock = os::FileLock::Take(path, &busy);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().message(), path + ": is a symbolic link, not a regular file");
  EXPECT_FALSE(testing_support::Exists(folder / "elsewhere"));
}

}  // namespace
