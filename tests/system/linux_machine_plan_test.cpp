#include "system/linux/linux_machine_plan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/alarm.h"
#include "support/fake_system.h"
#include "support/whole_file.h"

namespace veltrane {
namespace {

using testing::WriteWholeFile;

constexpr uid_t kNobody = 65534;

// The administrator's place comes first whatever the variable says; its entries only add places.
TEST(MachinePlanDirectoriesTest, TheDefaultPlaceFirstThenTheXdgSystemFolders) {
  const std::string kDefault = "/machine/xdg";
  const std::string kPlans = "/machine/xdg/veltrane/";
  struct Case {
    const char* value;  // null: unset
    std::vector<std::string> directories;
  };
  const Case cases[] = {
      {nullptr, {kPlans}},
      {"", {kPlans}},
      {"/nonexistent", {kPlans, "/nonexistent/veltrane/"}},
      {"/machine/xdg", {kPlans}},
      {"/machine/xdg/", {kPlans}},
      {"/home/user/xdg:/machine/xdg", {kPlans, "/home/user/xdg/veltrane/"}},
      {"/etc/xdg/xdg-lab:/machine/xdg//", {kPlans, "/etc/xdg/xdg-lab/veltrane/"}},
      {"/opt/xdg:/opt/xdg/:/srv", {kPlans, "/opt/xdg/veltrane/", "/srv/veltrane/"}},
      {"relative/xdg:/opt/xdg::", {kPlans, "/opt/xdg/veltrane/"}},
      {"relative", {kPlans}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MachinePlanDirectoriesFrom(c.value, kDefault), c.directories)
        << (c.value ? c.value : "unset");
  EXPECT_EQ(MachinePlanDirectoriesFrom(nullptr, "/etc/xdg/").front(), "/etc/xdg/veltrane/");
}

// A folder whose whole way down from / is root's alone: /run, not /tmp, which everyone may
// write. Needs root to hand files to root and to others.
class MachinePlanFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of root and of others";
    std::string pattern = "/run/veltrane-plan-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
    folder_ = base_ + "/veltrane";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    plan_ = folder_ + "/VRN20.VRN";
    WriteWholeFile(plan_, std::array<std::uint8_t, 3>{7, 8, 9});
    ASSERT_EQ(chmod(plan_.c_str(), 0644), 0);
  }
  void TearDown() override {
    if (!base_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(base_, ignored);
      base_.clear();
    }
  }

  std::string base_, folder_, plan_;
};

TEST_F(MachinePlanFileTest, TrustedOnlyWhenRootAloneCouldHaveWrittenTheWay) {
  struct Case {
    const char* name;
    void (*prepare)(const std::string& folder, const std::string& plan);
    long error;
    const char* refusal;  // the start of the reason; "" for none
  };
  const Case cases[] = {
      {"root's, 0644 in 0755", [](const std::string&, const std::string&) {}, kERROR_SUCCESS, ""},
      {"read-only for all",
       [](const std::string&, const std::string& p) { chmod(p.c_str(), 0444); }, kERROR_SUCCESS,
       ""},
      {"file writable by the group",
       [](const std::string&, const std::string& p) { chmod(p.c_str(), 0664); },
       kERROR_ACCESS_DENIED, "The machine plan /run/"},
      {"file writable by others",
       [](const std::string&, const std::string& p) { chmod(p.c_str(), 0646); },
       kERROR_ACCESS_DENIED, "The machine plan /run/"},
      {"file of another user",
       [](const std::string&, const std::string& p) { (void)chown(p.c_str(), kNobody, 0); },
       kERROR_ACCESS_DENIED, "The machine plan /run/"},
      {"folder writable by others",
       [](const std::string& f, const std::string&) { chmod(f.c_str(), 0777); },
       kERROR_ACCESS_DENIED, "The machine plan's folder /run/"},
      {"folder of another user",
       [](const std::string& f, const std::string&) { (void)chown(f.c_str(), kNobody, 0); },
       kERROR_ACCESS_DENIED, "The machine plan's folder /run/"},
      // The way above the plan's own folder counts as much: whoever may rename there can put
      // a folder of their own in the place of the plan's.
      {"a folder higher up writable by others",
       [](const std::string& f, const std::string&) {
         chmod(std::filesystem::path(f).parent_path().c_str(), 0777);
       },
       kERROR_ACCESS_DENIED, "The machine plan's folder {above} can be written by other users"},
      {"a folder higher up of another user",
       [](const std::string& f, const std::string&) {
         (void)chown(std::filesystem::path(f).parent_path().c_str(), kNobody, 0);
       },
       kERROR_ACCESS_DENIED, "The machine plan's folder {above} does not belong to root"},
      {"a link into /tmp",
       [](const std::string&, const std::string& p) {
         const std::string elsewhere = "/tmp/veltrane-plan-elsewhere-" + std::to_string(getpid());
         WriteWholeFile(elsewhere, std::array<std::uint8_t, 1>{1});
         unlink(p.c_str());
         (void)symlink(elsewhere.c_str(), p.c_str());
       },
       kERROR_ACCESS_DENIED, "The machine plan's folder /tmp"},
      {"a folder in place of the file",
       [](const std::string&, const std::string& p) {
         unlink(p.c_str());
         mkdir(p.c_str(), 0755);
       },
       kERROR_ACCESS_DENIED, "The machine plan /run/"},
      {"no file", [](const std::string&, const std::string& p) { unlink(p.c_str()); },
       kERROR_FILE_NOT_FOUND, ""},
      {"no folder",
       [](const std::string& f, const std::string& p) {
         unlink(p.c_str());
         rmdir(f.c_str());
       },
       kERROR_FILE_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case; the fixture's own end removes the last.
    TearDown();
    SetUp();
    c.prepare(folder_, plan_);
    TrustedFileResult opened = OpenLinuxMachinePlan(plan_);
    EXPECT_EQ(opened.error, c.error) << c.name;
    EXPECT_EQ(opened.file != nullptr, c.error == kERROR_SUCCESS) << c.name;
    std::string refusal = c.refusal;
    if (const std::size_t above = refusal.find("{above}"); above != std::string::npos)
      refusal.replace(above, 7, base_);
    EXPECT_EQ(opened.refusal.rfind(refusal, 0), 0u) << c.name << ": " << opened.refusal;
    EXPECT_EQ(opened.refusal.empty(), std::string(c.refusal).empty()) << c.name;
    if (opened.file) {
      std::array<std::uint8_t, 8> bytes{};
      EXPECT_EQ(opened.file->ReadFile(bytes.data(), bytes.size()), 3u) << c.name;
      EXPECT_EQ(bytes[0], 7) << c.name;
      EXPECT_EQ(opened.file->WriteFile(bytes.data(), 1), 0u) << c.name;
    }
    opened.file.reset();
    unlink(("/tmp/veltrane-plan-elsewhere-" + std::to_string(getpid())).c_str());
  }
}

// Another user holding the file locked cannot keep it from anyone: it is read without a lock.
TEST_F(MachinePlanFileTest, ALockHeldByAnotherProcessDoesNotKeepThePlanAway) {
  const int fd = open(plan_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  TrustedFileResult opened = OpenLinuxMachinePlan(plan_);
  EXPECT_NE(opened.file, nullptr) << opened.refusal;
  close(fd);
}

// Seen as another user: a plan root alone may write is trusted, however the mode reads to them.
TEST_F(MachinePlanFileTest, AnotherUserTrustsAPlanOnlyRootMayWrite) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
    TrustedFileResult opened = OpenLinuxMachinePlan(plan_);
    _exit(opened.file ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The store over the real check, with the default place moved into the test's own folder: the
// administrator's plan there is read whatever XDG_CONFIG_DIRS names, and a plan in a place the
// user named first, trusted or not, never stands in for it.
class DefaultPlacePlanSystem : public testing::FakeSystem {
 public:
  explicit DefaultPlacePlanSystem(std::string defaultConfigDir)
      : defaultConfigDir_(std::move(defaultConfigDir)) {}
  std::vector<std::string> MachinePlanDirectories() override {
    return MachinePlanDirectoriesFrom(std::getenv("XDG_CONFIG_DIRS"), defaultConfigDir_);
  }
  TrustedFileResult OpenMachinePlan(const std::string& path) override {
    return OpenLinuxMachinePlan(path);
  }

 private:
  std::string defaultConfigDir_;
};

TEST_F(MachinePlanFileTest, TheAdministratorsPlanIsReadWhateverTheUsersEnvironmentSays) {
  std::vector<std::uint8_t> planned(kSettingsFileSize, 0);
  planned[2] = 1;   // program 1: Tuesday
  planned[99] = 1;  // Timer mode on, at 00:00
  WriteWholeFile(plan_, planned);
  // Another plan only root could have written, planning nothing, and one in a folder others
  // may write, as a user's own would be.
  std::string other = "/run/veltrane-plan-other-XXXXXX";
  ASSERT_NE(mkdtemp(other.data()), nullptr);
  ASSERT_EQ(chmod(other.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((other + "/veltrane").c_str(), 0755), 0);
  WriteWholeFile(other + "/veltrane/VRN20.VRN", std::vector<std::uint8_t>(kSettingsFileSize, 0));
  std::string users = "/tmp/veltrane-plan-users-XXXXXX";
  ASSERT_NE(mkdtemp(users.data()), nullptr);
  ASSERT_EQ(mkdir((users + "/veltrane").c_str(), 0755), 0);
  WriteWholeFile(users + "/veltrane/VRN20.VRN", std::vector<std::uint8_t>(kSettingsFileSize, 0));

  struct Case {
    const char* name;
    std::optional<std::string> value;  // nullopt: unset
  };
  const Case cases[] = {
      {"unset", std::nullopt},
      {"a folder that is not there", "/nonexistent"},
      {"relative entries only", "relative:also/relative"},
      {"another trusted plan named first", other + ":" + base_},
      {"the user's own plan named first", users},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> old =
        std::getenv("XDG_CONFIG_DIRS") ? std::optional<std::string>(std::getenv("XDG_CONFIG_DIRS"))
                                       : std::nullopt;
    if (c.value)
      setenv("XDG_CONFIG_DIRS", c.value->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_DIRS");
    DefaultPlacePlanSystem system(base_);
    TAlarm alarm(system);
    alarm.LoadMachinePlan();
    if (old)
      setenv("XDG_CONFIG_DIRS", old->c_str(), 1);
    else
      unsetenv("XDG_CONFIG_DIRS");

    EXPECT_TRUE(alarm.IsMachineProgram(1));
    EXPECT_FALSE(alarm.IsMachineProgram(2));
    // The first trusted plan ends the search: nothing after it is looked at, or told.
    EXPECT_EQ(alarm.SettingsNotice(), "");
  }
  std::error_code ignored;
  std::filesystem::remove_all(other, ignored);
  std::filesystem::remove_all(users, ignored);
}

}  // namespace
}  // namespace veltrane
