// The watch that fails a suite whose tests reach the user's own places, on places of the test's
// own: it must see what a faulty test would do there, and nothing else.

#include "support/real_user_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/whole_file.h"
#include "system/temporary_directory.h"

namespace veltrane::testing {
namespace {

// Whether some line tells of what on path.
bool Told(const std::vector<std::string>& reaches, const std::string& what,
          const std::string& path) {
  for (const std::string& reach : reaches)
    if (reach == what + ": " + path) return true;
  return false;
}

void OpenAndClose(const std::string& path, int flags) {
  const int fd = open(path.c_str(), flags | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}

class RealUserPlacesWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  }

  TemporaryDirectory base;
  const std::string config = base / ".config";
  const std::string folder = config + "/veltrane";
  const std::string runtime = base / "runtime";
};

TEST_F(RealUserPlacesWatchTest, TheFolderMadeWhereItWasMissingIsTold) {
  RealUserPlacesWatch watch({{folder}, {runtime}});
  // Beside the places: nothing.
  ASSERT_EQ(mkdir((config + "/other").c_str(), 0700), 0);
  OpenAndClose(config + "/other/file", O_CREAT | O_WRONLY);
  OpenAndClose(runtime + "/bus", O_CREAT | O_WRONLY);
  OpenAndClose(base / "elsewhere", O_CREAT | O_WRONLY);
  EXPECT_EQ(watch.TakeReaches(), std::vector<std::string>{});

  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  OpenAndClose(runtime + "/veltrane-2.0.2.lock", O_CREAT | O_RDWR);
  const std::vector<std::string> reaches = watch.TakeReaches();
  EXPECT_TRUE(Told(reaches, "made", folder)) << ::testing::PrintToString(reaches);
  EXPECT_TRUE(Told(reaches, "made", runtime + "/veltrane-2.0.2.lock"))
      << ::testing::PrintToString(reaches);
  EXPECT_EQ(watch.TakeReaches(), std::vector<std::string>{}) << "each told once";
}

// A lock taken in place, with nothing made or changed: an open is all there is to see.
TEST_F(RealUserPlacesWatchTest, AnOpenOfAFileThatIsThereIsTold) {
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string lock = folder + "/veltrane-2.0.2.lock";
  WriteWholeFile(lock, std::vector<std::uint8_t>{});
  RealUserPlacesWatch watch({{folder}, {runtime}});

  OpenAndClose(lock, O_RDONLY);
  const std::vector<std::string> reaches = watch.TakeReaches();
  EXPECT_TRUE(Told(reaches, "opened", lock)) << ::testing::PrintToString(reaches);
}

// The user's own Veltrane may start or end while the tests run: where the system names who
// opened a file, only this process counts.
TEST_F(RealUserPlacesWatchTest, AnOpenByAnotherProcessCountsOnlyWhereNobodyIsNamed) {
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string lock = folder + "/veltrane-2.0.2.lock";
  WriteWholeFile(lock, std::vector<std::uint8_t>{});
  RealUserPlacesWatch watch({{folder}, {runtime}});

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(lock.c_str(), O_RDONLY);
    _exit(fd >= 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(status, 0);
  const std::vector<std::string> reaches = watch.TakeReaches();
  EXPECT_EQ(Told(reaches, "opened", lock), !watch.NamesWhoOpened())
      << ::testing::PrintToString(reaches);
}

}  // namespace
}  // namespace veltrane::testing
