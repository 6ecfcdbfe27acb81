#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/temporary_directory.h"

namespace veltrane {
namespace {

using testing::TemporaryDirectory;

const std::string kClass = "TApplication";
constexpr uid_t kNobody = 65534;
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

// Without a runtime directory that is ours alone the marker goes to the settings folder, made
// owner-only where missing: never to a folder that others may write.
TEST_F(LinuxInstanceMarkerTest, WithoutAPrivateRuntimeDirectoryTheMarkerIsInTheSettingsFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: needs root, as in CI";
  // No runtime directory at all, one that names a folder that is gone (as after su), one that
  // belongs to another user, and one of our own that anybody may write, where another user
  // already put a folder under the marker's name.
  const std::string gone = runtime.path() + "/gone";
  const std::string foreign = runtime.path() + "/foreign";
  const std::string open = runtime.path() + "/open";
  ASSERT_EQ(mkdir(foreign.c_str(), 0777), 0);
  ASSERT_EQ(chown(foreign.c_str(), kNobody, kNobody), 0) << "needs root, as in CI";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string planted = open + "/veltrane-2.0.2.lock";
  ASSERT_EQ(mkdir(planted.c_str(), 0777), 0);
  ASSERT_EQ(chown(planted.c_str(), kNobody, kNobody), 0);
  for (const char* runtimeDirectory :
       {static_cast<const char*>(nullptr), gone.c_str(), foreign.c_str(), open.c_str()}) {
    SCOPED_TRACE(runtimeDirectory ? runtimeDirectory : "unset");
    TemporaryDirectory config;
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", runtimeDirectory);
    const ScopedEnvironment settings("XDG_CONFIG_HOME", config.path().c_str());

    LinuxInstanceMarker marker;
    marker.TakeInstanceMarker(kClass, kTitle);
    EXPECT_TRUE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
    EXPECT_EQ(config.entries(), std::vector<std::string>{"veltrane"});
    EXPECT_EQ(TemporaryDirectory::Entries(config / "veltrane"),
              std::vector<std::string>{"veltrane-2.0.2.lock"});
    struct stat status {};
    ASSERT_EQ(stat((config / "veltrane").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(runtime.entries(), (std::vector<std::string>{"foreign", "open"}));
  }
}

// A settings folder that others may write is no place for the marker either: the run goes on
// without one and puts nothing there.
TEST_F(LinuxInstanceMarkerTest, NoMarkerInASettingsFolderOthersMayWrite) {
  TemporaryDirectory config;
  const std::string folder = config / "veltrane";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
  const ScopedEnvironment settings("XDG_CONFIG_HOME", config.path().c_str());
  LinuxInstanceMarker marker;
  marker.TakeInstanceMarker(kClass, kTitle);
  EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
  EXPECT_TRUE(TemporaryDirectory::Entries(folder).empty());
}

// Holds an exclusive lock on a file, as another user's process would, until destroyed.
class ForeignHolder {
 public:
  explicit ForeignHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release_[1]);
      const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      const char held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      [[maybe_unused]] ssize_t io = write(ready[1], &held, 1);
      char done;
      io = read(release_[0], &done, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char held = 'n';
    if (read(ready[0], &held, 1) != 1) held = 'n';
    close(ready[0]);
    holding_ = held == 'y';
  }
  ~ForeignHolder() {
    close(release_[1]);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool holding() const { return holding_; }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
  bool holding_ = false;
};

// In a shared temp folder anybody can put something under the name a marker would have there.
// Whatever another user put there changes nothing: the marker is taken elsewhere, and a
// second start finds it.
TEST_F(LinuxInstanceMarkerTest, WhatOthersPutInTheSharedTempFolderDoesNotMatter) {
  if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: needs root, as in CI";
  struct Case {
    const char* name;
    void (*plant)(const std::string& path, const std::string& elsewhere);
    bool held;
  };
  const Case cases[] = {
      {"a file of another user, held",
       [](const std::string& path, const std::string&) {
         close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
       },
       true},
      {"a pipe of another user",
       [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0666); }, false},
      {"a link of another user to a held file",
       [](const std::string& path, const std::string& elsewhere) {
         close(open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0600));
         [[maybe_unused]] const int linked = symlink(elsewhere.c_str(), path.c_str());
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory shared;
    ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
    TemporaryDirectory config;
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment tmpdir("TMPDIR", shared.path().c_str());
    const ScopedEnvironment settings("XDG_CONFIG_HOME", config.path().c_str());
    const std::string path = shared / ("veltrane-2.0.2-" + std::to_string(getuid()) + ".lock");
    const std::string elsewhere = shared / "elsewhere";
    c.plant(path, elsewhere);
    ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << "needs root, as in CI";
    std::optional<ForeignHolder> holder;
    if (c.held) {
      holder.emplace(path);
      ASSERT_TRUE(holder->holding());
    }

    EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
    LinuxInstanceMarker marker;
    marker.TakeInstanceMarker(kClass, kTitle);
    struct stat status {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, kNobody);
    EXPECT_TRUE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
  }
}

}  // namespace
}  // namespace veltrane
