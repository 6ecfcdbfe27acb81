#include "system/linux/linux_power.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "private_bus.h"

namespace veltrane {
namespace {

using dbus_test::DbusMockProcess;
using dbus_test::DbusToolsInstalled;
using dbus_test::MockControl;
using dbus_test::PrivateBus;
using Calls = std::vector<std::string>;

constexpr const char* kNowhere = "unix:path=/nonexistent/veltrane-test-bus";
constexpr const char* kManager = "org.freedesktop.login1.Manager";

// No test may reach the buses of the machine it runs on, not even by mistake.
[[maybe_unused]] const bool kMachineBusesHidden = [] {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  unsetenv("VELTRANE_DRY_RUN");
  return true;
}();

// Waits, bounded, for the answer to the request on its way: true when accepted.
bool AwaitAnswer(LinuxPower& power) {
  for (int poll = 0; poll < 3000; ++poll) {
    if (power.GetExitRequestResult()) return true;
    if (power.GetLastError() != kERROR_IO_INCOMPLETE) return false;
    usleep(10'000);
  }
  ADD_FAILURE() << "no answer within 30 s";
  return false;
}

// Asks as the shutdown execution does, then waits for the answer: the request never answers
// at once, only a dry run does.
bool Ask(LinuxPower& power, std::uint32_t flags) {
  if (power.ExitWindowsEx(flags, 0)) {
    ADD_FAILURE() << "accepted before it was sent";
    return true;
  }
  EXPECT_EQ(power.GetLastError(), kERROR_IO_PENDING);
  if (power.GetLastError() != kERROR_IO_PENDING) return false;
  return AwaitAnswer(power);
}

std::string Answer(const std::string& value) {
  return "ret = '" + value + "'";
}

std::string Raise(const std::string& errorName) {
  return "raise dbus.exceptions.DBusException('refused', name='" + errorName + "')";
}

// Collects what is written to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() : file_(std::tmpfile()) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrCapture() { Finish(); }
  std::string Finish() {
    if (file_ == nullptr) return text_;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::rewind(file_);
    char buffer[256];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, count);
    std::fclose(file_);
    file_ = nullptr;
    return text_;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
  std::string text_;
};

// One private bus with python-dbusmock's logind template on it, for the whole suite, given
// what the template lacks before each test.
class LogindTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    toolsInstalled_ = DbusToolsInstalled();
    if (!toolsInstalled_) return;
    systemBus_ = new PrivateBus;
    if (systemBus_->address().empty()) return;
    logind_ = new DbusMockProcess(systemBus_->address(), {"--template", "logind", "--system"},
                                  "org.freedesktop.login1");
  }

  static void TearDownTestSuite() {
    delete logind_;
    logind_ = nullptr;
    delete systemBus_;
    systemBus_ = nullptr;
  }

  void SetUp() override {
    if (!toolsInstalled_) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    ASSERT_FALSE(systemBus_->address().empty()) << "the private bus did not start";
    ASSERT_TRUE(logind_ != nullptr && logind_->running()) << "the logind mock did not start";
    const std::string& address = systemBus_->address();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    // A session bus that answers, on which no session manager runs.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    unsetenv("XDG_SESSION_ID");
    unsetenv("VELTRANE_DRY_RUN");
    logind =
        std::make_unique<MockControl>(address, "org.freedesktop.login1", "/org/freedesktop/login1");
    ASSERT_TRUE(PrepareLogind(true));
  }

  // Puts the template back and adds Halt, CanHalt, GetSessionByPID, a session "c1" for it,
  // BlockInhibited and, when asked, the *WithFlags forms.
  bool PrepareLogind(bool withFlagsForms) {
    bool ok = logind->Reset() && logind->AddMethod("Halt", "b", "", "") &&
              logind->AddMethod("CanHalt", "", "s", Answer("yes")) &&
              logind->AddMethod("GetSessionByPID", "u", "o",
                                Answer("/org/freedesktop/login1/session/c1")) &&
              logind->AddSession("c1", "seat0", 1000, "tester") &&
              logind->AddStringProperty(kManager, "BlockInhibited", "");
    if (withFlagsForms) {
      for (const char* member : {"HaltWithFlags", "RebootWithFlags", "PowerOffWithFlags"}) {
        ok = ok && logind->AddMethod(member, "t", "", "");
      }
    }
    return ok && logind->ClearCalls();
  }

  // Asks for each flags value and checks the answer and the calls logind received.
  struct Request {
    std::uint32_t flags;
    bool accepted;
    Calls calls;
  };
  void ExpectRequests(const std::vector<Request>& requests) {
    for (const Request& request : requests) {
      SCOPED_TRACE("flags " + std::to_string(request.flags));
      ASSERT_TRUE(logind->ClearCalls());
      EXPECT_EQ(Ask(power, request.flags), request.accepted);
      EXPECT_EQ(logind->Calls(), request.calls);
    }
  }

  static std::string SessionLookup() { return "GetSessionByPID(" + std::to_string(getpid()) + ")"; }

  static inline bool toolsInstalled_ = false;
  static inline PrivateBus* systemBus_ = nullptr;
  static inline DbusMockProcess* logind_ = nullptr;

  std::unique_ptr<MockControl> logind;
  LinuxPower power;
};

// With no service manager to tell logind's version, a forced request takes the plain form too:
// every logind knows it.
TEST_F(LogindTest, EachActionReachesItsLogindMethodNeverInteractive) {
  ExpectRequests({
      {kEWX_SHUTDOWN, true, {"PowerOff(false)"}},
      {kEWX_REBOOT, true, {"Reboot(false)"}},
      {kEWX_POWEROFF, true, {"PowerOff(false)"}},
      {kEWX_SHUTDOWN | kEWX_FORCE, true, {"PowerOff(false)"}},
      {kEWX_REBOOT | kEWX_FORCE, true, {"Reboot(false)"}},
      {kEWX_POWEROFF | kEWX_FORCE, true, {"PowerOff(false)"}},
      {kEWX_LOGOFF, true, {SessionLookup(), "TerminateSession(c1)"}},
      {kEWX_LOGOFF | kEWX_FORCE, true, {SessionLookup(), "TerminateSession(c1)"}},
  });
}

TEST_F(LogindTest, StrongestActionWins) {
  ExpectRequests({
      {kEWX_SHUTDOWN | kEWX_REBOOT, true, {"Reboot(false)"}},
      {kEWX_SHUTDOWN | kEWX_POWEROFF, true, {"PowerOff(false)"}},
      {kEWX_REBOOT | kEWX_POWEROFF, true, {"Reboot(false)"}},
      {kEWX_SHUTDOWN | kEWX_REBOOT | kEWX_POWEROFF, true, {"Reboot(false)"}},
      {kEWX_SHUTDOWN | kEWX_POWEROFF | kEWX_FORCE, true, {"PowerOff(false)"}},
      {kEWX_SHUTDOWN | kEWX_REBOOT | kEWX_POWEROFF | kEWX_FORCE, true, {"Reboot(false)"}},
  });
}

// A shutdown inhibitor holds off the machine's end, never a session's: logind applies none to a
// log off, forced or not.
TEST_F(LogindTest, ShutdownBlockRefusesUnforcedPowerActionsOnlyAndLeavesForcedOnesToLogind) {
  ASSERT_TRUE(logind->SetStringProperty(kManager, "BlockInhibited", "sleep:shutdown"));
  ExpectRequests({
      // Only asked who blocks, to tell the user.
      {kEWX_SHUTDOWN, false, {"ListInhibitors()"}},
      {kEWX_REBOOT, false, {"ListInhibitors()"}},
      {kEWX_POWEROFF, false, {"ListInhibitors()"}},
      {kEWX_LOGOFF, true, {SessionLookup(), "TerminateSession(c1)"}},
      {kEWX_SHUTDOWN | kEWX_FORCE, true, {"PowerOff(false)"}},
      {kEWX_REBOOT | kEWX_FORCE, true, {"Reboot(false)"}},
      {kEWX_POWEROFF | kEWX_FORCE, true, {"PowerOff(false)"}},
      {kEWX_LOGOFF | kEWX_FORCE, true, {SessionLookup(), "TerminateSession(c1)"}},
  });
}

// Halt leaves the power on and the screen dead; no request ever asks for it.
TEST_F(LogindTest, HaltIsNeverAsked) {
  for (std::uint32_t flags = 0; flags <= 15; ++flags) {
    ASSERT_TRUE(logind->ClearCalls());
    Ask(power, flags);
    for (const std::string& call : logind->Calls())
      EXPECT_NE(call.rfind("Halt", 0), 0u) << "flags " << flags << ": " << call;
  }
}

TEST_F(LogindTest, OtherBlockInhibitorsDoNotRefuse) {
  ASSERT_TRUE(logind->SetStringProperty(kManager, "BlockInhibited",
                                        "sleep:idle:handle-power-key:handle-lid-switch"));
  ExpectRequests({
      {kEWX_POWEROFF, true, {"PowerOff(false)"}},
      {kEWX_LOGOFF, true, {SessionLookup(), "TerminateSession(c1)"}},
  });
}

// systemd 252 answers the skip-inhibitors flag with "Invalid flags parameter"; its plain call is
// the forced one (the user's own inhibitors passed over, polkit asked for another user's). The
// flag goes only to a logind of systemd 256 or later, as the service manager beside it tells.
TEST_F(LogindTest, ForcedRequestTakesTheFormThatLogindsVersionKnows) {
  DbusMockProcess systemd(systemBus_->address(),
                          {"--system", "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                           "org.freedesktop.systemd1.Manager"},
                          "org.freedesktop.systemd1");
  ASSERT_TRUE(systemd.running());
  MockControl manager(systemBus_->address(), "org.freedesktop.systemd1",
                      "/org/freedesktop/systemd1");
  struct Case {
    const char* version;  // nullptr: no Version property
    Calls calls;
  };
  const Case cases[] = {
      {nullptr, {"PowerOff(false)"}},          {"252.39-1~deb12u2", {"PowerOff(false)"}},
      {"255.4-1ubuntu8", {"PowerOff(false)"}}, {"256.7-2", {"PowerOffWithFlags(16)"}},
      {"v257", {"PowerOffWithFlags(16)"}},     {"unknown", {"PowerOff(false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version != nullptr ? c.version : "no version");
    ASSERT_TRUE(manager.Reset());
    if (c.version != nullptr) {
      ASSERT_TRUE(
          manager.AddStringProperty("org.freedesktop.systemd1.Manager", "Version", c.version));
    }
    ExpectRequests({{kEWX_POWEROFF | kEWX_FORCE, true, c.calls}});
  }

  // A logind that claims the version and still rejects the flag gets the plain call after it.
  ASSERT_TRUE(manager.Reset());
  ASSERT_TRUE(manager.AddStringProperty("org.freedesktop.systemd1.Manager", "Version", "256.7"));
  ASSERT_TRUE(logind->AddMethod("RebootWithFlags", "t", "",
                                Raise("org.freedesktop.DBus.Error.InvalidArgs")));
  ExpectRequests({{kEWX_REBOOT | kEWX_FORCE, true, {"RebootWithFlags(16)", "Reboot(false)"}}});
}

// Forced, the user may power off, and logind (polkit) did not let another user's program be
// passed over: the refusal names that program and who may override it, not the user's right.
TEST_F(LogindTest, ForcedRefusalNamesTheProgramThatBlocksAndWhoMayOverrideIt) {
  const auto reason = [this] { return power.FormatMessageA(power.GetLastError()); };
  const std::uint32_t me = getuid();
  const std::uint32_t other = me == 0 ? 1000 : 0;
  const auto inhibitor = [](const char* who, const char* why, std::uint32_t uid) {
    return "('shutdown', '" + std::string(who) + "', '" + why + "', 'block', " +
           std::to_string(uid) + ", 42)";
  };
  ASSERT_TRUE(logind->AddMethod(
      "PowerOff", "b", "",
      "raise dbus.exceptions.DBusException('Interactive authentication required.', "
      "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));

  // No block inhibitor: the user's own right was what logind refused.
  EXPECT_FALSE(Ask(power, kEWX_POWEROFF | kEWX_FORCE));
  EXPECT_EQ(reason(), "this user is not allowed to (Interactive authentication required)");

  ASSERT_TRUE(logind->SetStringProperty(kManager, "BlockInhibited", "shutdown"));
  struct Case {
    std::string inhibitors;
    const char* reason;
  };
  const Case cases[] = {
      {"[" + inhibitor("Mine", "Editing", me) + ", " +
           inhibitor("RootBackup", "Backing up", other) + "]",
       "another program blocks it (RootBackup: Backing up), and only an administrator may "
       "override it"},
      {"[" + inhibitor("Mine", "Editing", me) + "]",
       "another program blocks it (Mine: Editing), and only an administrator may override it"},
      {"[]", "another program blocks it, and only an administrator may override it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inhibitors);
    ASSERT_TRUE(logind->AddMethod("ListInhibitors", "", "a(ssssuu)", "ret = " + c.inhibitors));
    ASSERT_TRUE(logind->ClearCalls());
    EXPECT_FALSE(Ask(power, kEWX_POWEROFF | kEWX_FORCE));
    EXPECT_EQ(reason(), c.reason);
    EXPECT_EQ(logind->Calls(), (Calls{"PowerOff(false)", "ListInhibitors()"}));
  }

  // A refusal for another reason is told as it is, block or not.
  ASSERT_TRUE(
      logind->AddMethod("Reboot", "b", "", Raise("org.freedesktop.login1.OperationInProgress")));
  EXPECT_FALSE(Ask(power, kEWX_REBOOT | kEWX_FORCE));
  EXPECT_EQ(reason(),
            "the login manager said no (refused, org.freedesktop.login1.OperationInProgress)");
}

TEST_F(LogindTest, RefusalByLogindIsAFailureWithoutFurtherTries) {
  ASSERT_TRUE(
      logind->AddMethod("Reboot", "b", "", Raise("org.freedesktop.DBus.Error.AccessDenied")));
  ASSERT_TRUE(
      logind->AddMethod("PowerOff", "b", "", Raise("org.freedesktop.DBus.Error.AccessDenied")));
  ASSERT_TRUE(logind->AddMethod("TerminateSession", "s", "",
                                Raise("org.freedesktop.DBus.Error.AccessDenied")));
  ExpectRequests({
      {kEWX_REBOOT | kEWX_FORCE, false, {"Reboot(false)"}},
      {kEWX_SHUTDOWN, false, {"PowerOff(false)"}},
      {kEWX_LOGOFF, false, {SessionLookup(), "TerminateSession(c1)"}},
  });
}

TEST_F(LogindTest, LogOffTakesXdgSessionIdWhereLogindKnowsNoSessionForUs) {
  ASSERT_TRUE(logind->AddMethod("GetSessionByPID", "u", "o",
                                Raise("org.freedesktop.login1.NoSessionForPID")));
  ExpectRequests({{kEWX_LOGOFF, false, {SessionLookup()}}});
  setenv("XDG_SESSION_ID", "7", 1);
  ExpectRequests({{kEWX_LOGOFF, true, {SessionLookup(), "TerminateSession(7)"}}});
}

TEST_F(LogindTest, LogOffWithoutSessionBusGoesToLogind) {
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  ExpectRequests({{kEWX_LOGOFF, true, {SessionLookup(), "TerminateSession(c1)"}}});
}

// Where logind says no to every power action (remote sessions, locked-down desktops) a
// log-off is still asked for: the privilege stands for logind being there, and only the
// request itself may be refused.
TEST_F(LogindTest, PrivilegeIsGrantedWheneverLogindAnswers) {
  struct Case {
    const char* canPowerOff;
    const char* canReboot;
    const char* canHalt;
  };
  const Case cases[] = {
      {"yes", "yes", "yes"},     {"challenge", "challenge", "challenge"},
      {"no", "no", "no"},        {"na", "na", "na"},
      {"no", "na", "challenge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.canPowerOff) + "/" + c.canReboot + "/" + c.canHalt);
    ASSERT_TRUE(logind->AddMethod("CanPowerOff", "", "s", Answer(c.canPowerOff)));
    ASSERT_TRUE(logind->AddMethod("CanReboot", "", "s", Answer(c.canReboot)));
    ASSERT_TRUE(logind->AddMethod("CanHalt", "", "s", Answer(c.canHalt)));
    ASSERT_TRUE(logind->ClearCalls());
    // The steps of the shutdown execution, in its order.
    Handle token = 0;
    ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(),
                                       kTOKEN_ADJUST_PRIVILEGES | kTOKEN_QUERY, token));
    Luid luid;
    ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", luid));
    std::uint32_t returnLength = 0;
    EXPECT_TRUE(power.AdjustTokenPrivileges(token, false, {1, luid, kSE_PRIVILEGE_ENABLED}, 0,
                                            &returnLength));
    EXPECT_TRUE(Ask(power, kEWX_LOGOFF));
    EXPECT_EQ(logind->Calls(), (Calls{SessionLookup(), "TerminateSession(c1)"}));
  }

  // A refusal of the request is what fails it.
  ASSERT_TRUE(
      logind->AddMethod("PowerOff", "b", "", Raise("org.freedesktop.DBus.Error.AccessDenied")));
  EXPECT_FALSE(Ask(power, kEWX_SHUTDOWN));

  // Without logind the right is still granted: the request finds out, and says why.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  Handle token = 0;
  ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), kTOKEN_ADJUST_PRIVILEGES, token));
  EXPECT_TRUE(
      power.AdjustTokenPrivileges(token, false, {1, {19, 0}, kSE_PRIVILEGE_ENABLED}, 0, nullptr));
  EXPECT_FALSE(Ask(power, kEWX_SHUTDOWN));
  EXPECT_EQ(power.FormatMessageA(power.GetLastError()), "the login manager cannot be reached");
}

TEST_F(LogindTest, TokenIsOnlyForThisProcessAndPrivilegeOnlyForShutdown) {
  const Handle process = power.GetCurrentProcess();
  EXPECT_EQ(power.GetCurrentProcess(), process);
  Handle token = 0;
  EXPECT_FALSE(power.OpenProcessToken(process - 1, kTOKEN_ADJUST_PRIVILEGES, token));
  EXPECT_EQ(token, 0u);
  ASSERT_TRUE(power.OpenProcessToken(process, kTOKEN_ADJUST_PRIVILEGES | kTOKEN_QUERY, token));
  EXPECT_NE(token, 0u);

  Luid shutdown;
  Luid again;
  Luid other;
  ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", shutdown));
  ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", again));
  EXPECT_EQ(shutdown, again);
  EXPECT_FALSE(power.LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", other));

  const TokenPrivileges request{1, shutdown, kSE_PRIVILEGE_ENABLED};
  EXPECT_TRUE(power.AdjustTokenPrivileges(token, false, request, 0, nullptr));
  EXPECT_FALSE(power.AdjustTokenPrivileges(token + 1, false, request, 0, nullptr));
}

TEST_F(LogindTest, DryRunPrintsOneLineAndAsksNoBus) {
  setenv("VELTRANE_DRY_RUN", "1", 1);
  struct Case {
    std::uint32_t flags;
    const char* line;
  };
  const Case cases[] = {
      {kEWX_REBOOT | kEWX_FORCE, "veltrane: dry run: reboot (forced)\n"},
      {kEWX_POWEROFF, "veltrane: dry run: power off (not forced)\n"},
      {kEWX_SHUTDOWN, "veltrane: dry run: shut down (not forced)\n"},
      {kEWX_LOGOFF | kEWX_FORCE, "veltrane: dry run: log off (forced)\n"},
      {kEWX_SHUTDOWN | kEWX_REBOOT, "veltrane: dry run: reboot (not forced)\n"},
  };
  for (const Case& c : cases) {
    StderrCapture capture;
    const bool accepted = power.ExitWindowsEx(c.flags, 0);
    EXPECT_EQ(capture.Finish(), c.line);
    EXPECT_TRUE(accepted);
  }
  EXPECT_EQ(logind->Calls(), Calls{});

  // Nothing of the token or the privilege needs a bus either.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  Handle token = 0;
  Luid luid;
  ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), kTOKEN_ADJUST_PRIVILEGES, token));
  ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", luid));
  EXPECT_TRUE(
      power.AdjustTokenPrivileges(token, false, {1, luid, kSE_PRIVILEGE_ENABLED}, 0, nullptr));
  StderrCapture capture;
  EXPECT_TRUE(power.ExitWindowsEx(kEWX_POWEROFF | kEWX_FORCE, 0));
  EXPECT_EQ(capture.Finish(), "veltrane: dry run: power off (forced)\n");
}

// What a refusal tells the user comes from what logind answered, in a user's words.
TEST_F(LogindTest, RefusalSaysWhyInAUsersWords) {
  const auto reason = [this] { return power.FormatMessageA(power.GetLastError()); };

  // A block inhibitor held by a backup, named with its reason; a delay inhibitor is not one.
  ASSERT_TRUE(logind->SetStringProperty(kManager, "BlockInhibited", "sleep:shutdown"));
  ASSERT_TRUE(
      logind->AddMethod("ListInhibitors", "", "a(ssssuu)",
                        "ret = [('sleep:shutdown', 'Backup', 'Backing up', 'block', 1000, 42), "
                        "('shutdown', 'Updates', 'Installing', 'delay', 0, 7), "
                        "('idle', 'Player', 'Playing', 'block', 1000, 43)]"));
  EXPECT_FALSE(Ask(power, kEWX_POWEROFF));
  EXPECT_EQ(reason(), "another program blocks it (Backup: Backing up)");
  ASSERT_TRUE(logind->SetStringProperty(kManager, "BlockInhibited", ""));

  // The system's policy says no.
  ASSERT_TRUE(logind->AddMethod(
      "PowerOff", "b", "",
      "raise dbus.exceptions.DBusException('Operation not permitted for this user', "
      "name='org.freedesktop.DBus.Error.AccessDenied')"));
  EXPECT_FALSE(Ask(power, kEWX_POWEROFF));
  EXPECT_EQ(reason(), "this user is not allowed to (Operation not permitted for this user)");
  // polkit's words end in a full stop, which the sentence around them has already.
  ASSERT_TRUE(logind->AddMethod(
      "PowerOff", "b", "",
      "raise dbus.exceptions.DBusException('Interactive authentication required. ', "
      "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"));
  EXPECT_FALSE(Ask(power, kEWX_POWEROFF));
  EXPECT_EQ(reason(), "this user is not allowed to (Interactive authentication required)");
  ASSERT_TRUE(
      logind->AddMethod("Reboot", "b", "", Raise("org.freedesktop.login1.OperationInProgress")));
  EXPECT_FALSE(Ask(power, kEWX_REBOOT | kEWX_FORCE));
  EXPECT_EQ(reason(),
            "the login manager said no (refused, org.freedesktop.login1.OperationInProgress)");

  // Each refusal has a code of its own; an older code has no text any more.
  const std::uint32_t last = power.GetLastError();
  EXPECT_FALSE(Ask(power, kEWX_POWEROFF));
  EXPECT_NE(power.GetLastError(), last);
  EXPECT_EQ(power.FormatMessageA(last), "");

  // No bus at all: the request cannot be had.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  EXPECT_FALSE(Ask(power, kEWX_REBOOT));
  EXPECT_EQ(reason(), "the login manager cannot be reached");
}

// Stops a process until this object goes, so that a failing test cannot leave it stopped.
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
  ~Stopped() { Resume(); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;
  bool stopped() const { return stopped_; }
  void Resume() {
    if (stopped_) kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

// No answer yet is not a refusal: a logind that answers late, yes or no, is heard; while it
// has not answered, asking again for the answer says so and never calls it refused.
TEST_F(LogindTest, LateAnswerIsHeardNotCalledRefused) {
  struct Case {
    const char* name;
    const char* member;
    const char* signature;
    std::uint32_t flags;
    std::string code;
    bool accepted;
    std::string reason;
  };
  const Case cases[] = {
      {"power off, yes after 3 s", "PowerOff", "b", kEWX_POWEROFF, "import time; time.sleep(3)",
       true, ""},
      {"forced reboot, yes after 3 s", "Reboot", "b", kEWX_REBOOT | kEWX_FORCE,
       "import time; time.sleep(3)", true, ""},
      {"power off, no after 3 s", "PowerOff", "b", kEWX_POWEROFF,
       "import time; time.sleep(3); " + Raise("org.freedesktop.DBus.Error.AccessDenied"), false,
       "this user is not allowed to (refused)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(logind->AddMethod(c.member, c.signature, "", c.code));
    ASSERT_TRUE(logind->ClearCalls());
    EXPECT_FALSE(power.ExitWindowsEx(c.flags, 0));
    ASSERT_EQ(power.GetLastError(), kERROR_IO_PENDING);
    EXPECT_EQ(power.FormatMessageA(power.GetLastError()), "asked, no answer yet");
    EXPECT_FALSE(power.GetExitRequestResult());
    EXPECT_EQ(power.GetLastError(), kERROR_IO_INCOMPLETE) << "answered before logind did";
    EXPECT_EQ(AwaitAnswer(power), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(power.FormatMessageA(power.GetLastError()), c.reason);
    }
    EXPECT_EQ(logind->Calls().size(), 1u);
    ASSERT_TRUE(PrepareLogind(true));
  }
}

// A frozen logind: a question it does not answer in time means nothing was asked, and is told
// as such; a request already sent waits for it, and is carried out when it wakes.
TEST_F(LogindTest, FrozenLogindIsToldNotInTimeOrAwaited) {
  {
    Stopped frozen(logind_->pid());
    ASSERT_TRUE(frozen.stopped());
    EXPECT_FALSE(Ask(power, kEWX_POWEROFF));
    EXPECT_EQ(power.FormatMessageA(power.GetLastError()),
              "the login manager did not answer in time");
  }
  EXPECT_EQ(logind->Calls(), Calls{}) << "nothing is carried out after the refusal";

  Stopped frozen(logind_->pid());
  ASSERT_TRUE(frozen.stopped());
  EXPECT_FALSE(power.ExitWindowsEx(kEWX_REBOOT | kEWX_FORCE, 0));
  ASSERT_EQ(power.GetLastError(), kERROR_IO_PENDING);
  // Longer than any question may wait: still no answer, and no refusal.
  for (int poll = 0; poll < 30; ++poll) {
    usleep(100'000);
    ASSERT_FALSE(power.GetExitRequestResult());
    ASSERT_EQ(power.GetLastError(), kERROR_IO_INCOMPLETE) << "after " << poll * 100 << " ms";
  }
  frozen.Resume();
  EXPECT_TRUE(AwaitAnswer(power));
  EXPECT_EQ(logind->Calls(), Calls{"Reboot(false)"});
}

// Without logind on a bus that answers, the user reads that it is not running, forced or not.
TEST_F(LogindTest, AbsentLogindIsNotRunning) {
  PrivateBus emptyBus;
  ASSERT_FALSE(emptyBus.address().empty());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", emptyBus.address().c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  for (const std::uint32_t flags :
       {kEWX_POWEROFF, kEWX_REBOOT | kEWX_FORCE, kEWX_LOGOFF, kEWX_LOGOFF | kEWX_FORCE}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    EXPECT_FALSE(Ask(power, flags));
    EXPECT_EQ(power.FormatMessageA(power.GetLastError()), "the login manager is not running");
  }
}

// A stopped bus daemon takes the connection and never authenticates it: every step of the
// shutdown execution returns at once, the request is on its way, and once the bound for
// connecting has passed it is refused, since nothing reached logind.
TEST_F(LogindTest, StoppedBusDaemonHoldsNothingUp) {
  Stopped stopped(systemBus_->pid());
  ASSERT_TRUE(stopped.stopped());
  Handle token = 0;
  ASSERT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(),
                                     kTOKEN_ADJUST_PRIVILEGES | kTOKEN_QUERY, token));
  EXPECT_TRUE(
      power.AdjustTokenPrivileges(token, false, {1, {19, 0}, kSE_PRIVILEGE_ENABLED}, 0, nullptr));
  EXPECT_FALSE(power.ExitWindowsEx(kEWX_REBOOT | kEWX_FORCE, 0));
  ASSERT_EQ(power.GetLastError(), kERROR_IO_PENDING);
  EXPECT_FALSE(power.GetExitRequestResult());
  EXPECT_EQ(power.GetLastError(), kERROR_IO_INCOMPLETE) << "answered while the bus was stopped";
  EXPECT_FALSE(AwaitAnswer(power));
  EXPECT_EQ(power.FormatMessageA(power.GetLastError()), "the login manager cannot be reached");
  stopped.Resume();
  EXPECT_EQ(logind->Calls(), Calls{});
}

// Once the request has gone out, a bus or a logind that goes away leaves it received with its
// answer lost: never a refusal, since the system may still act, and no second request may
// follow it. Each case has a bus and a logind of its own, since it ends one of them.
TEST(LinuxPowerAnswerLostTest, BusOrLogindGoneAfterTheRequestIsNoRefusal) {
  if (!DbusToolsInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  unsetenv("VELTRANE_DRY_RUN");
  unsetenv("XDG_SESSION_ID");
  struct Case {
    const char* name;
    const char* member;
    const char* signature;
    std::uint32_t flags;
    // What the method does, given the bus daemon's pid.
    std::string (*code)(pid_t bus);
    bool lost;
    const char* reason;
  };
  const Case cases[] = {
      {"logind killed while asked to power off", "PowerOff", "b", kEWX_POWEROFF,
       [](pid_t) -> std::string {
         return "import os, signal; os.kill(os.getpid(), signal.SIGKILL)";
       },
       true, "the login manager left without answering"},
      {"bus killed while logind is asked to reboot", "Reboot", "b", kEWX_REBOOT | kEWX_FORCE,
       [](pid_t bus) {
         return "import os, signal, time; os.kill(" + std::to_string(bus) +
                ", signal.SIGKILL); time.sleep(1)";
       },
       true, "the connection to the login manager was lost before it answered"},
      {"logind killed while asked to end the session", "TerminateSession", "s", kEWX_LOGOFF,
       [](pid_t) -> std::string {
         return "import os, signal; os.kill(os.getpid(), signal.SIGKILL)";
       },
       true, "the login manager left without answering"},
      {"a refusal is still one", "PowerOff", "b", kEWX_POWEROFF,
       [](pid_t) { return Raise("org.freedesktop.DBus.Error.AccessDenied"); }, false,
       "this user is not allowed to (refused)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    DbusMockProcess logind(bus.address(), {"--template", "logind", "--system"},
                           "org.freedesktop.login1");
    ASSERT_TRUE(logind.running());
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
    {
      MockControl control(bus.address(), "org.freedesktop.login1", "/org/freedesktop/login1");
      ASSERT_TRUE(control.AddStringProperty(kManager, "BlockInhibited", ""));
      ASSERT_TRUE(control.AddMethod("GetSessionByPID", "u", "o",
                                    Answer("/org/freedesktop/login1/session/c1")));
      ASSERT_TRUE(control.AddSession("c1", "seat0", 1000, "tester"));
      ASSERT_TRUE(control.AddMethod(c.member, c.signature, "", c.code(bus.pid())));
    }
    LinuxPower power;
    EXPECT_FALSE(Ask(power, c.flags));
    if (!c.lost) {
      EXPECT_NE(power.GetLastError(), kERROR_CONNECTION_ABORTED);
      EXPECT_EQ(power.FormatMessageA(power.GetLastError()), c.reason);
      continue;
    }
    ASSERT_EQ(power.GetLastError(), kERROR_CONNECTION_ABORTED);
    EXPECT_EQ(power.FormatMessageA(power.GetLastError()), c.reason);
    // It stays so, and nothing else may be asked while the system may still act.
    EXPECT_FALSE(power.GetExitRequestResult());
    EXPECT_EQ(power.GetLastError(), kERROR_CONNECTION_ABORTED);
    EXPECT_FALSE(power.ExitWindowsEx(kEWX_LOGOFF, 0));
    EXPECT_EQ(power.FormatMessageA(power.GetLastError()),
              "an earlier request has not been answered yet");
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
}

// The logind suite plus a private session bus on which a GNOME session manager answers.
class SessionManagerLogoutTest : public LogindTest {
 protected:
  static void SetUpTestSuite() {
    LogindTest::SetUpTestSuite();
    if (!toolsInstalled_) return;
    sessionBus_ = new PrivateBus;
    if (sessionBus_->address().empty()) return;
    gnome_ = new DbusMockProcess(sessionBus_->address(),
                                 {"--session", "org.gnome.SessionManager",
                                  "/org/gnome/SessionManager", "org.gnome.SessionManager"},
                                 "org.gnome.SessionManager");
  }

  static void TearDownTestSuite() {
    delete gnome_;
    gnome_ = nullptr;
    delete sessionBus_;
    sessionBus_ = nullptr;
    LogindTest::TearDownTestSuite();
  }

  void SetUp() override {
    LogindTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(gnome_ != nullptr && gnome_->running()) << "the session manager mock did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_->address().c_str(), 1);
    gnome = std::make_unique<MockControl>(sessionBus_->address(), "org.gnome.SessionManager",
                                          "/org/gnome/SessionManager");
    ASSERT_TRUE(gnome->Reset());
    ASSERT_TRUE(gnome->AddMethod("Logout", "u", "", ""));
    ASSERT_TRUE(gnome->ClearCalls());
  }

  static inline PrivateBus* sessionBus_ = nullptr;
  static inline DbusMockProcess* gnome_ = nullptr;
  std::unique_ptr<MockControl> gnome;
};

TEST_F(SessionManagerLogoutTest, LogOffAsksTheSessionManagerAndPowerActionsStayWithLogind) {
  struct Case {
    std::uint32_t flags;
    Calls gnomeCalls;
    Calls logindCalls;
  };
  const Case cases[] = {
      {kEWX_LOGOFF, {"Logout(1)"}, {}},
      {kEWX_LOGOFF | kEWX_FORCE, {"Logout(2)"}, {}},
      {kEWX_POWEROFF, {}, {"PowerOff(false)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flags " + std::to_string(c.flags));
    ASSERT_TRUE(gnome->ClearCalls());
    ASSERT_TRUE(logind->ClearCalls());
    EXPECT_TRUE(Ask(power, c.flags));
    EXPECT_EQ(gnome->Calls(), c.gnomeCalls);
    EXPECT_EQ(logind->Calls(), c.logindCalls);
  }
}

TEST_F(SessionManagerLogoutTest, RefusalByTheSessionManagerIsNotOverridden) {
  ASSERT_TRUE(gnome->AddMethod("Logout", "u", "", Raise("org.gnome.SessionManager.NotInRunning")));
  EXPECT_FALSE(Ask(power, kEWX_LOGOFF));
  EXPECT_EQ(gnome->Calls(), Calls{"Logout(1)"});
  EXPECT_EQ(logind->Calls(), Calls{});
}

// Xfce's Logout(show_dialog, allow_save): no dialog, and the session saved as the user's own
// setting says (Veltrane itself asks its session manager never to restart it). A manager that
// goes away after the request leaves it with its answer lost: logind is not asked besides.
TEST_F(LogindTest, XfceLogOffAsksWithoutADialogAndALostAnswerIsNoRefusal) {
  PrivateBus sessionBus;
  ASSERT_FALSE(sessionBus.address().empty());
  DbusMockProcess xfce(sessionBus.address(),
                       {"--session", "org.xfce.SessionManager", "/org/xfce/SessionManager",
                        "org.xfce.Session.Manager"},
                       "org.xfce.SessionManager");
  ASSERT_TRUE(xfce.running());
  setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.address().c_str(), 1);
  MockControl manager(sessionBus.address(), "org.xfce.SessionManager", "/org/xfce/SessionManager");
  ASSERT_TRUE(manager.AddMethod("Logout", "bb", "", ""));
  ASSERT_TRUE(manager.ClearCalls());
  EXPECT_TRUE(Ask(power, kEWX_LOGOFF));
  EXPECT_EQ(manager.Calls(), Calls{"Logout(false, true)"});
  EXPECT_EQ(logind->Calls(), Calls{});

  ASSERT_TRUE(manager.AddMethod("Logout", "bb", "",
                                "import os, signal; os.kill(os.getpid(), signal.SIGKILL)"));
  EXPECT_FALSE(Ask(power, kEWX_LOGOFF));
  EXPECT_EQ(power.GetLastError(), kERROR_CONNECTION_ABORTED);
  EXPECT_EQ(power.FormatMessageA(power.GetLastError()),
            "the session manager left without answering");
  EXPECT_EQ(logind->Calls(), Calls{});
}

// Without logind, whether no bus answers or a bus answers without it, every request fails.
TEST(LinuxPowerWithoutLogindTest, EveryCallFailsCleanly) {
  if (!DbusToolsInstalled()) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
  PrivateBus emptyBus;
  ASSERT_FALSE(emptyBus.address().empty());
  unsetenv("VELTRANE_DRY_RUN");
  unsetenv("XDG_SESSION_ID");
  for (const std::string& address : {std::string(kNowhere), emptyBus.address()}) {
    SCOPED_TRACE(address);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    LinuxPower power;
    Handle token = 0;
    EXPECT_TRUE(power.OpenProcessToken(power.GetCurrentProcess(), kTOKEN_ADJUST_PRIVILEGES, token));
    Luid luid;
    ASSERT_TRUE(power.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", luid));
    for (std::uint32_t flags = 0; flags <= 15; ++flags) {
      EXPECT_FALSE(Ask(power, flags)) << "flags " << flags;
    }
  }
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
}

}  // namespace
}  // namespace veltrane
