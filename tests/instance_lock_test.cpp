/*
 * Checks that a lock file admits one holder at a time, both within a process and between
 * processes. A take has three outcomes: a failure, a success without a lock because someone holds
 * it, and a success with one. The fixture forks a child to ask from another process.
 */
#include "state/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"
#include "test_support.h"

namespace quorvelle {
namespace {

class InstanceLockTest : public testing::TempDirTest {
 protected:
  std::filesystem::path lock_file() const { return root_ / "quorvelle.lock"; }

  // Whether another process could take the lock now.
  bool free_for_another_process() {
    const pid_t child = ::fork();
    // The child reports through its exit code and leaves with _exit, so it doesn't run the copied
    // test's cleanup.
    if (child == 0) {
      Result<std::optional<InstanceLock>> taken = InstanceLock::take(lock_file());
      ::_exit(taken && taken.value() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed or couldn't open the file counts as not free.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST_F(InstanceLockTest, HeldUntilReleasedAndRefusedMeanwhile) {
  {
    Result<std::optional<InstanceLock>> first = InstanceLock::take(lock_file());
    ASSERT_TRUE(first);
    ASSERT_TRUE(first.value());
    EXPECT_FALSE(free_for_another_process());
    // A second take in the same process is refused too: the lock belongs to
    // the open file, not the process.
    Result<std::optional<InstanceLock>> second = InstanceLock::take(lock_file());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second.value());
  }
  // The block's end destroyed the holder, which releases the lock.
  EXPECT_TRUE(free_for_another_process());
}

TEST_F(InstanceLockTest, AnExistingFileIsLeftAsItIs) {
  testing::write_file(lock_file(), "kept");
  ASSERT_TRUE(InstanceLock::take(lock_file()));
  EXPECT_EQ(testing::read_file(lock_file()), "kept");
}

TEST_F(InstanceLockTest, ALockFileThatCantBeOpenedIsAFailure) {
  // The link points at nothing, and take() must report that, not follow it and create the target.
  std::filesystem::create_symlink(root_ / "elsewhere", lock_file());
  Result<std::optional<InstanceLock>> taken = InstanceLock::take(lock_file());
  ASSERT_FALSE(taken);
  EXPECT_FALSE(taken.failure().text.empty());
}

}  // namespace
}  // namespace quorvelle
