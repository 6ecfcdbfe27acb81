#include "system/linux/linux_instance_marker.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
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

// Each test keeps its lock in a folder of its own, so that tests (and other runs on the same
// machine) never meet.
class LinuxInstanceMarkerTest : public ::testing::Test {
 protected:
  TemporaryDirectory runtime;
  ScopedEnvironment lockFolder{"VELTRANE_LOCK_DIR", runtime.path().c_str()};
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
  EXPECT_EQ(LinuxInstanceMarker().TakeInstanceMarker(kClass, kTitle).state,
            InstanceMarkerState::HeldByAnother);
  EXPECT_EQ(runtime.entries(), std::vector<std::string>{"veltrane-2.0.2.lock"});

  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_FALSE(marker.FindWindowA(kClass, kTitle));

  // With the other one gone, this process can take the marker itself.
  EXPECT_EQ(marker.TakeInstanceMarker(kClass, kTitle).state, InstanceMarkerState::Taken);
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

// Starts a moment apart race for the one lock: exactly one of them wins, whatever the order.
TEST_F(LinuxInstanceMarkerTest, OfStartsAtTheSameMomentExactlyOneTakesTheMarker) {
  constexpr int kStarts = 6;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    int go[2];
    int results[2];
    int release[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(release), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kStarts; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        close(results[0]);
        close(release[1]);
        char start = 0;
        [[maybe_unused]] ssize_t io = read(go[0], &start, 1);
        LinuxInstanceMarker marker;
        const InstanceMarkerState state = marker.TakeInstanceMarker(kClass, kTitle).state;
        const char taken = state == InstanceMarkerState::Taken           ? 't'
                           : state == InstanceMarkerState::HeldByAnother ? 'n'
                                                                         : 'x';
        io = write(results[1], &taken, 1);
        // Held until the test has heard from every start and lets go.
        io = read(release[0], &start, 1);
        _exit(0);
      }
      children.push_back(child);
    }
    close(go[0]);
    close(results[1]);
    close(release[0]);
    // One write of a byte for each start lets them all go at once.
    const std::string starts(kStarts, 's');
    ASSERT_EQ(write(go[1], starts.data(), starts.size()), static_cast<ssize_t>(kStarts));
    int taken = 0;
    int refused = 0;
    for (int i = 0; i < kStarts; ++i) {
      char answer = 0;
      ASSERT_EQ(read(results[0], &answer, 1), 1);
      if (answer == 't') ++taken;
      if (answer == 'n') ++refused;
    }
    close(go[1]);
    close(results[0]);
    close(release[1]);
    for (const pid_t child : children) waitpid(child, nullptr, 0);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(refused, kStarts - 1);
  }
}

// The folder is chosen from the user alone: the runtime variable, HOME and the settings
// variable may differ from start to start (su, cron, a service, a terminal, a login that makes
// the runtime folder) and must not split the lock. Nothing is made when only looked up.
TEST(InstanceLockFolder, IsTheSameWhateverTheEnvironment) {
  const ScopedEnvironment noOverride("VELTRANE_LOCK_DIR", nullptr);
  const InstanceLockFolderResult reference = InstanceLockFolder(false);
  const char* homeNow = std::getenv("HOME");
  const std::string ownHome = homeNow ? homeNow : "/root";
  TemporaryDirectory runtime;
  TemporaryDirectory home;
  TemporaryDirectory config;
  struct Case {
    const char* name;
    const char* runtime;
    const char* home;
    const char* config;
  };
  const Case cases[] = {
      {"a private runtime folder", runtime.path().c_str(), nullptr, nullptr},
      {"no runtime folder", nullptr, ownHome.c_str(), nullptr},
      {"another home", nullptr, home.path().c_str(), nullptr},
      {"no home", nullptr, nullptr, nullptr},
      {"another settings folder", runtime.path().c_str(), home.path().c_str(),
       config.path().c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedEnvironment xdgRuntime("XDG_RUNTIME_DIR", c.runtime);
    const ScopedEnvironment homeVariable("HOME", c.home);
    const ScopedEnvironment xdgConfig("XDG_CONFIG_HOME", c.config);
    const InstanceLockFolderResult found = InstanceLockFolder(false);
    EXPECT_EQ(found.folder, reference.folder);
    EXPECT_EQ(found.refusal, reference.refusal);
  }
  for (const TemporaryDirectory* folder : {&runtime, &home, &config})
    EXPECT_TRUE(folder->entries().empty()) << folder->path();
}

// One place under the user's own home, made owner-only where missing; refused, in words, where
// the home or a folder in it is missing or others may write it. Never a fallback elsewhere: a
// fallback chosen by what exists at the moment is what let two starts take two locks.
TEST(InstanceLockFolder, OnlyAFolderOfTheUsersOwnHomeWhereItIsTheirsAlone) {
  struct Case {
    const char* name;
    mode_t home;          // 0: no home folder at all
    const char* config;   // what stands at <home>/.config beforehand: "", "0700", "0777", "file"
    mode_t veltrane;      // mode of <home>/.config/veltrane made beforehand; 0: none
    const char* refusal;  // a part of the reason; "" when the folder will do
  };
  const Case cases[] = {
      {"own home, nothing made yet", 0700, "", 0, ""},
      {"home readable by others", 0755, "", 0, ""},
      {"own .config and folder", 0700, "0700", 0700, ""},
      {"home the group may write", 0770, "", 0, "can be written by other users"},
      {"home anybody may write", 0777, "", 0, "can be written by other users"},
      {"no home folder", 0, "", 0, "does not exist"},
      {".config others may write", 0700, "0777", 0, "/.config can be written by other users"},
      {".config a file", 0700, "file", 0, "/.config is not a folder"},
      {"lock folder others may write", 0700, "0700", 0777,
       "/.config/veltrane can be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory top;
    const std::string home = top / "home";
    const std::string config = home + "/.config";
    if (c.home != 0) {
      ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
      ASSERT_EQ(chmod(home.c_str(), c.home), 0);
    }
    if (std::string(c.config) == "file") {
      close(open(config.c_str(), O_CREAT | O_WRONLY, 0600));
    } else if (*c.config != '\0') {
      ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
      ASSERT_EQ(chmod(config.c_str(), std::string(c.config) == "0777" ? 0777 : 0700), 0);
    }
    if (c.veltrane != 0) {
      ASSERT_EQ(mkdir((config + "/veltrane").c_str(), 0700), 0);
      ASSERT_EQ(chmod((config + "/veltrane").c_str(), c.veltrane), 0);
    }
    const std::vector<std::string> before =
        c.home != 0 ? TemporaryDirectory::Entries(home) : std::vector<std::string>{};

    // Looked up without making anything: nothing is made.
    const InstanceLockFolderResult looked = InstanceLockFolderOf(home, false);
    if (c.home != 0) {
      EXPECT_EQ(TemporaryDirectory::Entries(home), before);
    }

    const InstanceLockFolderResult made = InstanceLockFolderOf(home, true);
    if (*c.refusal == '\0') {
      EXPECT_EQ(made.refusal, "");
      EXPECT_EQ(made.folder, config + "/veltrane");
      EXPECT_EQ(looked.folder, made.folder);
      struct stat status {};
      ASSERT_EQ(stat(made.folder.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0700u);
    } else {
      EXPECT_EQ(made.folder, "");
      EXPECT_NE(made.refusal.find(c.refusal), std::string::npos) << made.refusal;
      EXPECT_NE(made.refusal.find(top.path()), std::string::npos) << made.refusal;
      if (c.home != 0 && c.home != 0700 && *c.config == '\0') {
        EXPECT_TRUE(TemporaryDirectory::Entries(home).empty()) << "nothing made in that home";
      }
    }
  }
  EXPECT_NE(InstanceLockFolderOf("", true).refusal.find("no home folder"), std::string::npos);
}

// A home that is not the running user's gets nothing made in it (root with a user's home).
TEST(InstanceLockFolder, NothingIsMadeInAnotherUsersHome) {
  if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: needs root, as in CI";
  TemporaryDirectory home;
  ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
  const InstanceLockFolderResult found = InstanceLockFolderOf(home.path(), true);
  EXPECT_EQ(found.folder, "");
  EXPECT_NE(found.refusal.find("belongs to another user"), std::string::npos) << found.refusal;
  EXPECT_TRUE(home.entries().empty());
}

// A lock folder named for tests that is missing, relative or not the user's alone is refused in
// words, and the start does not go on without a lock; nothing is put there.
TEST_F(LinuxInstanceMarkerTest, ALockFolderNamedThatWillNotDoIsRefused) {
  TemporaryDirectory top;
  const std::string open = top / "open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string group = top / "group";
  ASSERT_EQ(mkdir(group.c_str(), 0770), 0);
  ASSERT_EQ(chmod(group.c_str(), 0770), 0);
  const std::string file = top / "file";
  close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  const std::string below = open + "/below";
  ASSERT_EQ(mkdir(below.c_str(), 0700), 0);
  struct Case {
    std::string value;
    std::string why;
  };
  const Case cases[] = {
      {top / "missing", "does not exist"},       {open, "can be written by other users"},
      {group, "can be written by other users"},  {file, "is not a folder"},
      {"relative/lock", "not an absolute path"}, {below, open + " can be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const ScopedEnvironment elsewhere("VELTRANE_LOCK_DIR", c.value.c_str());
    LinuxInstanceMarker marker;
    const InstanceMarkerResult taken = marker.TakeInstanceMarker(kClass, kTitle);
    EXPECT_EQ(taken.state, InstanceMarkerState::NoSafePlace);
    EXPECT_NE(taken.refusal.find("VELTRANE_LOCK_DIR"), std::string::npos) << taken.refusal;
    EXPECT_NE(taken.refusal.find(c.why), std::string::npos) << taken.refusal;
    EXPECT_NE(taken.refusal.find("does not start"), std::string::npos) << taken.refusal;
    EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
  }
  EXPECT_TRUE(TemporaryDirectory::Entries(open) == std::vector<std::string>{"below"});
  EXPECT_TRUE(TemporaryDirectory::Entries(group).empty());
  EXPECT_TRUE(TemporaryDirectory::Entries(below).empty());
}

// Something other than a file of the user's own under the lock's name cannot hold a lock every
// start agrees on: the start is refused rather than run unguarded.
TEST_F(LinuxInstanceMarkerTest, ALockNameTakenBySomethingElseIsRefused) {
  const std::string path = runtime / "veltrane-2.0.2.lock";
  const std::string target = runtime / "target";
  struct Case {
    const char* name;
    void (*plant)(const std::string& path, const std::string& target);
    const char* why;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); },
       "cannot be opened"},
      {"a pipe", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); },
       "is not a file of yours"},
      {"a link to a file of the user's",
       [](const std::string& p, const std::string& t) {
         close(open(t.c_str(), O_CREAT | O_WRONLY, 0600));
         [[maybe_unused]] const int linked = symlink(t.c_str(), p.c_str());
       },
       "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant(path, target);
    const InstanceMarkerResult taken = LinuxInstanceMarker().TakeInstanceMarker(kClass, kTitle);
    EXPECT_EQ(taken.state, InstanceMarkerState::NoSafePlace);
    EXPECT_NE(taken.refusal.find(path), std::string::npos) << taken.refusal;
    EXPECT_NE(taken.refusal.find(c.why), std::string::npos) << taken.refusal;
    std::filesystem::remove(path);
    std::filesystem::remove(target);
  }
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

// Something under the marker's name that is not the user's own file (left by root, or by an
// older copy run as another user) is neither followed nor taken for a running instance: the
// start is refused in words rather than run unguarded, and what stands there is left as it is.
TEST_F(LinuxInstanceMarkerTest, WhatStandsUnderTheMarkersNameAndIsNotTheUsersOwnIsNotCounted) {
  if (geteuid() != 0) GTEST_SKIP() << "makes files of another user: needs root, as in CI";
  struct Case {
    const char* name;
    void (*plant)(const std::string& path, const std::string& elsewhere);
    bool held;  // another process holds a lock on what the name leads to
  };
  const Case cases[] = {
      {"a file of another user, held",
       [](const std::string& path, const std::string&) {
         close(open(path.c_str(), O_CREAT | O_WRONLY, 0644));
         ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
       },
       true},
      {"a pipe of another user",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
         ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0);
       },
       false},
      {"a link to a held file of the user's own",
       [](const std::string& path, const std::string& elsewhere) {
         close(open(elsewhere.c_str(), O_CREAT | O_WRONLY, 0600));
         ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory lock;
    TemporaryDirectory other;
    const ScopedEnvironment lockFolder("VELTRANE_LOCK_DIR", lock.path().c_str());
    const std::string path = lock / "veltrane-2.0.2.lock";
    const std::string elsewhere = other / "held";
    c.plant(path, elsewhere);
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    std::optional<ForeignHolder> holder;
    if (c.held) {
      holder.emplace(path);
      ASSERT_TRUE(holder->holding());
    }

    EXPECT_FALSE(LinuxInstanceMarker().FindWindowA(kClass, kTitle));
    LinuxInstanceMarker marker;
    const InstanceMarkerResult taken = marker.TakeInstanceMarker(kClass, kTitle);
    EXPECT_EQ(taken.state, InstanceMarkerState::NoSafePlace) << "neither taken nor held";
    EXPECT_FALSE(taken.refusal.empty());
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(lock.entries(), std::vector<std::string>{"veltrane-2.0.2.lock"});
  }
}

}  // namespace
}  // namespace veltrane
