#include "system/linux/linux_instance_marker.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "system/temporary_directory.h"

namespace veltrane {
namespace {

using testing::TemporaryDirectory;

const std::string kClass = "TApplication";
const std::string kTitle = "Veltrane 2.0.2";

// Points an environment variable somewhere else for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class LinuxInstanceMarkerTest : public ::testing::Test {
 protected:
  TemporaryDirectory runtime;
  ScopedEnvironment xdg{"XDG_RUNTIME_DIR", runtime.path().c_str()};
};

TEST_F(LinuxInstanceMarkerTest, MarkerOfAnotherProcessIsFoundUntilItDies) {
  LinuxInstanceMarker marker;
  EXPECT_FALSE(marker.FindWindowA(kClass, kTitle));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LinuxInstanceMarker own;
    own.TakeInstanceMarker(kClass, kTitle);
    const char taken = 't';
    [[maybe_unused]] const ssize_t written = write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  close(ready[0]);

  EXPECT_TRUE(marker.FindWindowA(kClass, kTitle));
  EXPECT_TRUE(marker.FindWindowA(kClass, kTitle)) << "looking must not disturb the marker";
  EXPECT_EQ(runtime.entries(), std::vector<std::string>{"veltrane-2.0.2.lock"});

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(marker.FindWindowA(kClass, kTitle));

  // With the other one gone, this process can take the marker itself.
  marker.TakeInstanceMarker(kClass, kTitle);
  LinuxInstanceMarker another;
  EXPECT_TRUE(another.FindWindowA(kClass, kTitle));
}

TEST_F(LinuxInstanceMarkerTest, OwnMarkerDoesNotCount) {
  LinuxInstanceMarker marker;
  marker.TakeInstanceMarker(kClass, kTitle);
  EXPECT_FALSE(marker.FindWindowA(kClass, kTitle));
  // It is held all the same: an instance of its own sees it.
  EXPECT_TRUE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
}

TEST_F(LinuxInstanceMarkerTest, MarkerIsReleasedWithItsOwner) {
  {
    LinuxInstanceMarker marker;
    marker.TakeInstanceMarker(kClass, kTitle);
  }
  EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
}

TEST_F(LinuxInstanceMarkerTest, TitleCannotLeaveTheRuntimeDirectory) {
  LinuxInstanceMarker marker;
  marker.TakeInstanceMarker(kClass, "../escape/Name \\ x");
  EXPECT_EQ(runtime.entries(), std::vector<std::string>{"..-escape-name---x.lock"});
  EXPECT_TRUE(LinuxInstanceMarker().FindWindowA(kClass, "../escape/Name \\ x"));
  EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
}

TEST_F(LinuxInstanceMarkerTest, WithoutUsableRuntimeDirectoryTheTempDirNamesTheUser) {
  // No runtime directory at all, and one that names a folder that is gone (as after su).
  const std::string gone = runtime.path() + "/gone";
  for (const char* runtimeDirectory : {static_cast<const char*>(nullptr), gone.c_str()}) {
    SCOPED_TRACE(runtimeDirectory ? runtimeDirectory : "unset");
    TemporaryDirectory temp;
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", runtimeDirectory);
    const ScopedEnvironment tmpdir("TMPDIR", temp.path().c_str());

    LinuxInstanceMarker marker;
    marker.TakeInstanceMarker(kClass, kTitle);
    EXPECT_EQ(temp.entries(),
              std::vector<std::string>{"veltrane-2.0.2-" + std::to_string(getuid()) + ".lock"});
    EXPECT_TRUE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
    EXPECT_TRUE(runtime.entries().empty());
  }
}

}  // namespace
}  // namespace veltrane
