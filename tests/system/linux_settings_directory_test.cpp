/*
 * Checks how the settings folder is derived from XDG_CONFIG_HOME and HOME. The table test passes
 * both values straight to SettingsDirectoryFrom, while the fixture tests change the real
 * environment and call LinuxSettingsDirectory, whose argument is the folder expected back when no
 * absolute home is found.
 */
#include "system/linux/linux_settings_directory.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veltrane {
namespace {

TEST(LinuxSettingsDirectoryTest, FollowsTheXdgRules) {
  struct Case {
    const char* name;
    const char* xdgConfigHome;
    const char* home;
    std::string expected;
  };
  // A null pointer stands for an unset variable, "" for one set to nothing. An expected "" means
  // neither value gave an absolute path, as with HOME "ann".
  const Case cases[] = {
      {"XDG_CONFIG_HOME set", "/srv/conf", "/home/ann", "/srv/conf/veltrane/"},
      {"XDG_CONFIG_HOME with a trailing slash", "/srv/conf/", "/home/ann", "/srv/conf/veltrane/"},
      {"XDG_CONFIG_HOME unset", nullptr, "/home/ann", "/home/ann/.config/veltrane/"},
      {"XDG_CONFIG_HOME empty", "", "/home/ann", "/home/ann/.config/veltrane/"},
      {"XDG_CONFIG_HOME relative is ignored", "conf", "/home/ann", "/home/ann/.config/veltrane/"},
      {"HOME with a trailing slash", nullptr, "/home/ann/", "/home/ann/.config/veltrane/"},
      {"HOME relative", nullptr, "ann", ""},
      {"HOME empty", nullptr, "", ""},
      {"nothing set", nullptr, nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettingsDirectoryFrom(c.xdgConfigHome, c.home), c.expected) << c.name;
}

// The process's own environment, restored after each test.
class SettingsEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      // The value is copied because a later setenv may invalidate getenv's pointer; the flag keeps
      // unset apart from empty.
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

TEST_F(SettingsEnvironmentTest, ReadsTheEnvironmentOfTheProcess) {
  setenv("XDG_CONFIG_HOME", "/srv/conf", 1);
  setenv("HOME", "/home/ann", 1);
  EXPECT_EQ(LinuxSettingsDirectory("/opt/veltrane/"), "/srv/conf/veltrane/");
  // HOME is still set, so the result moves from /srv/conf to /home/ann/.config.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(LinuxSettingsDirectory("/opt/veltrane/"), "/home/ann/.config/veltrane/");
}

// Without a usable HOME the user's entry in the password database says where home is.
TEST_F(SettingsEnvironmentTest, WithoutHomeAsksThePasswordDatabase) {
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");
  const passwd* entry = getpwuid(getuid());
  // Built before the calls below, since another password lookup may overwrite the entry. The
  // result depends on the account running the test.
  const std::string expected = entry != nullptr && entry->pw_dir[0] == '/'
                                   ? SettingsDirectoryFrom(nullptr, entry->pw_dir)
                                   : std::string("/opt/veltrane/");
  EXPECT_EQ(LinuxSettingsDirectory("/opt/veltrane/"), expected);
  // A relative HOME counts as none, so the same folder is expected.
  setenv("HOME", "relative", 1);
  EXPECT_EQ(LinuxSettingsDirectory("/opt/veltrane/"), expected);
}

}  // namespace
}  // namespace veltrane
