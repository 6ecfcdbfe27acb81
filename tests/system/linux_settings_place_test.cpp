// Who may change the names that lead to the settings: a home that is not the running user's, a
// folder above the settings folder that others may write, the old file beside the program.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/alarm.h"
#include "store/settings_image_pattern.h"
#include "support/fake_system.h"
#include "system/file_calls.h"
#include "system/linux/linux_files.h"
#include "system/linux/linux_settings_directory.h"
#include "system/linux/linux_system.h"
#include "system/temporary_directory.h"

namespace veltrane {
namespace {

using testing::FakeSystem;
using testing::PatternImage;
using testing::ReadWholeFile;
using testing::TemporaryDirectory;
using testing::WriteWholeFile;
using Bytes = std::vector<std::uint8_t>;

// The account every such test hands its files to; it needs no home and no entry of its own.
constexpr uid_t kOtherUser = 65534;

Bytes ToBytes(const testing::SettingsImageBytes& image) {
  return Bytes(image.begin(), image.end());
}

// The scripted system with real files and the real checks of the settings place.
class DiskSystem : public WithFileCalls<FakeSystem, LinuxFiles> {
 public:
  DiskSystem(const std::string& executableDirectory, const std::string& settings) {
    executablePath = executableDirectory + "/veltrane";
    settingsDirectory = settings + "/";
  }
  std::string SettingsPlaceRefusal(const std::string& directory,
                                   const std::string& fileName) override {
    return veltrane::SettingsPlaceRefusal(directory, fileName);
  }
};

// Everything below a folder, with owners, for a before-and-after look.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status {};
    lstat(entry.path().c_str(), &status);
    entries.push_back(entry.path().string() + " uid " + std::to_string(status.st_uid));
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The process's environment, restored after each test.
class SettingsPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME", "XDG_RUNTIME_DIR", "VELTRANE_LOCK_DIR"}) {
      const char* value = std::getenv(name);
      saved_.push_back({name, value != nullptr, value ? value : ""});
    }
  }
  void TearDown() override {
    for (const Saved& s : saved_) {
      if (s.set)
        setenv(s.name, s.value.c_str(), 1);
      else
        unsetenv(s.name);
    }
  }

 private:
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

// Root started with a user's HOME (sudo keeps it) must not make ~/.config or ~/.config/veltrane
// there: they would be root's, and the user could neither use nor remove them. Root is told, and
// its plan stays in memory; the user's home is left exactly as it was.
TEST_F(SettingsPlaceTest, RootWithAUsersHomeMakesNothingThere) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root with another user's home, as in CI";
  struct Case {
    const char* name;
    std::vector<const char*> present;  // folders of the user's, below the home
  };
  const Case cases[] = {
      {"no .config", {}},
      {".config without the program's folder", {".config"}},
      {"the program's folder with no file", {".config", ".config/veltrane"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory base;
    const std::string home = base / "home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    for (const char* folder : c.present) ASSERT_EQ(mkdir((home + "/" + folder).c_str(), 0700), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      ASSERT_EQ(lchown(entry.path().c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(home.c_str(), kOtherUser, kOtherUser), 0);
    const std::vector<std::string> before = Tree(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_RUNTIME_DIR");
    // The marker follows the running user, not HOME: left to itself it would be root's own,
    // where a Veltrane of root's may hold it.
    const std::string lock = base / "lock";
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
    setenv("VELTRANE_LOCK_DIR", lock.c_str(), 1);

    LinuxSystem system;
    ASSERT_EQ(system.SettingsDirectory(), home + "/.config/veltrane/");
    EXPECT_FALSE(system.FindWindowA("TApplication", "Veltrane 2.0.2"));
    TAlarm alarm(system);
    alarm.LoadSettings();
    system.TakeInstanceMarker("TApplication", "Veltrane 2.0.2");
    alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
    alarm.SaveSettings();

    EXPECT_NE(alarm.SettingsNotice().find("belongs to another user"), std::string::npos)
        << alarm.SettingsNotice();
    EXPECT_NE(alarm.SettingsNotice().find(home), std::string::npos) << alarm.SettingsNotice();
    EXPECT_EQ(Tree(home), before);
  }
}

// A folder is made only inside one of the user's own (or root's sticky /tmp); each step is
// made relative to the folder above it.
TEST_F(SettingsPlaceTest, FoldersAreMadeOnlyInsideTheUsersOwn) {
  if (geteuid() != 0) GTEST_SKIP() << "makes folders of another user: needs root, as in CI";
  struct Case {
    const char* name;
    uid_t parentOwner;
    mode_t parentMode;
    bool made;
  };
  const uid_t self = geteuid();
  const Case cases[] = {
      {"own folder", self, 0700, true},
      {"own sticky folder others may write", self, 01777, true},
      {"root's sticky folder", 0, 01777, true},
      {"another user's folder", kOtherUser, 0755, false},
      {"another user's folder open to all", kOtherUser, 0777, false},
      {"another user's sticky folder", kOtherUser, 01777, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory base;
    const std::string parent = base / "parent";
    ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(chmod(parent.c_str(), c.parentMode), 0);
    ASSERT_EQ(chown(parent.c_str(), c.parentOwner, c.parentOwner), 0);
    EXPECT_EQ(LinuxFiles().CreateDirectoryA(parent + "/config/veltrane/"), c.made);
    EXPECT_EQ(std::filesystem::exists(parent + "/config"), c.made);
    EXPECT_EQ(MissingFolderRefusal(parent + "/other/veltrane").empty(), c.made);
  }
}

// Whoever may rename entries of a folder above the settings folder can put their own folder in
// its place between any check and the open; such a place is refused outright.
TEST_F(SettingsPlaceTest, FolderAboveThatOthersMayChangeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "makes folders of another user: needs root, as in CI";
  struct Case {
    const char* name;
    uid_t aboveOwner;
    mode_t aboveMode;
    bool linked;          // the settings folder is a link, beside its target's open folder
    const char* refusal;  // "" where the place is sound
  };
  const uid_t self = geteuid();
  const Case cases[] = {
      {"own private folder", self, 0700, false, ""},
      {"own folder others may read", self, 0755, false, ""},
      {"root's sticky folder", 0, 01777, false, ""},
      {"own folder the group may write", self, 0770, false, "can be written by other users"},
      {"own folder anybody may write", self, 0777, false, "can be written by other users"},
      {"root's folder anybody may write", 0, 0777, false, "can be written by other users"},
      {"another user's folder", kOtherUser, 0755, false, "belongs to another user"},
      {"another user's sticky folder", kOtherUser, 01777, false, "belongs to another user"},
      {"a link into a folder anybody may write", self, 0777, true, "can be written by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryDirectory base;
    const std::string above = base / "config";
    ASSERT_EQ(mkdir(above.c_str(), 0700), 0);
    const std::string folder = above + "/veltrane";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteWholeFile(folder + "/VRN20.VRN", ToBytes(PatternImage(3)));
    ASSERT_EQ(chmod(above.c_str(), c.aboveMode), 0);
    ASSERT_EQ(chown(above.c_str(), c.aboveOwner, c.aboveOwner), 0);
    std::string used = folder;
    if (c.linked) {
      const std::string home = base / "home";
      ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
      used = home + "/veltrane";
      ASSERT_EQ(symlink(folder.c_str(), used.c_str()), 0);
    }
    const std::string refusal = SettingsPlaceRefusal(used + "/", "VRN20.VRN");
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    EXPECT_EQ(refusal.empty(), std::string(c.refusal).empty()) << refusal;
    if (!refusal.empty()) {
      EXPECT_NE(refusal.find(above), std::string::npos) << refusal;
    }

    DiskSystem disk(base.path(), used);
    TAlarm alarm(disk);
    alarm.LoadSettings();
    EXPECT_EQ(alarm.SettingsImage(),
              refusal.empty() ? PatternImage(3) : testing::SettingsImageBytes{});
  }
}

// Another user with write access to ~/.config swaps ~/.config/veltrane with a link to a folder
// of her own, over and over. No load may ever take her plan.
TEST_F(SettingsPlaceTest, FolderSwappedByAnotherUserIsNeverRead) {
  if (geteuid() != 0) GTEST_SKIP() << "swaps as another user: needs root, as in CI";
  TemporaryDirectory base;
  ASSERT_EQ(chmod(base.path().c_str(), 0755), 0);
  const std::string config = base / "config";
  ASSERT_EQ(mkdir(config.c_str(), 0777), 0);
  ASSERT_EQ(chmod(config.c_str(), 0777), 0);
  const std::string folder = config + "/veltrane";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  WriteWholeFile(folder + "/VRN20.VRN", ToBytes(PatternImage(1)));
  ASSERT_EQ(chmod((folder + "/VRN20.VRN").c_str(), 0600), 0);
  // Her folder fails every owner check: only a check and an open that see two different
  // folders can take her plan.
  const std::string hers = base / "hers";
  ASSERT_EQ(mkdir(hers.c_str(), 0755), 0);
  WriteWholeFile(hers + "/VRN20.VRN", ToBytes(PatternImage(3)));
  ASSERT_EQ(chmod((hers + "/VRN20.VRN").c_str(), 0644), 0);
  ASSERT_EQ(chown((hers + "/VRN20.VRN").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_EQ(chown(hers.c_str(), kOtherUser, kOtherUser), 0);
  const std::string link = config + "/swap";
  ASSERT_EQ(symlink(hers.c_str(), link.c_str()), 0);

  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(2);
    for (int i = 0; i < 5'000'000; ++i)
      if (renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) != 0)
        _exit(3);
    _exit(0);
  }
  int taken = 0;
  for (int i = 0; i < 3000; ++i) {
    DiskSystem disk(base.path(), folder);
    TAlarm alarm(disk);
    alarm.LoadSettings();
    if (alarm.SettingsImage() == PatternImage(3)) ++taken;
  }
  int status = 0;
  const bool stillSwapping = waitpid(swapper, &status, WNOHANG) == 0;
  kill(swapper, SIGKILL);
  waitpid(swapper, &status, 0);
  EXPECT_TRUE(stillSwapping) << "the swapper ended early: status " << status;
  EXPECT_EQ(taken, 0) << "loads that took the other user's plan";
}

// The old file beside the program is held to the rules of the user's own: another user's plan
// beside a program in a shared folder is not read, nor copied into the user's settings; an old
// file that cannot be read never keeps the user's own from being saved. The notice names it.
TEST_F(SettingsPlaceTest, OldFileBesideTheProgramIsCheckedAndNeverBlocksTheSave) {
  struct Case {
    const char* name;
    bool needsRoot;
    mode_t programFolderMode;
    void (*plant)(const std::string& old);
    const char* notice;  // "" where the old plan is taken
  };
  const Case cases[] = {
      {"own file in an own folder", false, 0700,
       [](const std::string& old) { WriteWholeFile(old, ToBytes(PatternImage(3))); }, ""},
      {"another user's file in a shared sticky folder", true, 01777,
       [](const std::string& old) {
         WriteWholeFile(old, ToBytes(PatternImage(3)));
         ASSERT_EQ(chown(old.c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(chmod(old.c_str(), 0644), 0);
       },
       "can be written by other users"},
      {"another user's file in an own folder", true, 0755,
       [](const std::string& old) {
         WriteWholeFile(old, ToBytes(PatternImage(3)));
         ASSERT_EQ(chown(old.c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(chmod(old.c_str(), 0644), 0);
       },
       "belongs to another user"},
      {"a folder", false, 0700,
       [](const std::string& old) { ASSERT_EQ(mkdir(old.c_str(), 0700), 0); }, "cannot be read"},
      {"a pipe", false, 0700,
       [](const std::string& old) { ASSERT_EQ(mkfifo(old.c_str(), 0600), 0); }, "cannot be read"},
      {"another user's file no one may read", true, 0755,
       [](const std::string& old) {
         WriteWholeFile(old, ToBytes(PatternImage(3)));
         ASSERT_EQ(chown(old.c_str(), kOtherUser, kOtherUser), 0);
         ASSERT_EQ(chmod(old.c_str(), 0000), 0);
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && geteuid() != 0) continue;  // makes files of another user, as in CI
    TemporaryDirectory base;
    const std::string program = base / "program";
    ASSERT_EQ(mkdir(program.c_str(), 0700), 0);
    const std::string old = program + "/VRN20.VRN";
    c.plant(old);
    ASSERT_EQ(chmod(program.c_str(), c.programFolderMode), 0);
    const std::string settings = base / "settings";
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    DiskSystem disk(program, settings);

    TAlarm alarm(disk);
    alarm.LoadSettings();
    const bool taken = std::string(c.notice).empty();
    EXPECT_EQ(alarm.SettingsImage(), taken ? PatternImage(3) : testing::SettingsImageBytes{});
    const std::string& notice = alarm.SettingsNotice();
    EXPECT_EQ(notice.empty(), taken) << notice;
    EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    if (!taken) {
      EXPECT_NE(notice.find(program), std::string::npos) << notice;
      EXPECT_NE(notice.find("saved in " + settings + "/VRN20.VRN"), std::string::npos) << notice;
    }

    alarm.OverlaySettingsImage(PatternImage(1).data(), kSettingsFileSize);
    alarm.SaveSettings();
    EXPECT_EQ(ReadWholeFile(settings + "/VRN20.VRN"), ToBytes(PatternImage(1)));
    struct stat status {};
    ASSERT_EQ(lstat(old.c_str(), &status), 0);
    if (S_ISREG(status.st_mode)) {
      ASSERT_EQ(chmod(old.c_str(), 0600), 0);
      EXPECT_EQ(ReadWholeFile(old), ToBytes(PatternImage(3)));
    }
  }
}

}  // namespace
}  // namespace veltrane
