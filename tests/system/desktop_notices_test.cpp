#include "widgets/linux/desktop_notices.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/module_state.h"
#include "private_bus.h"
#include "store/alarm.h"
#include "system/linux/linux_system.h"
#include "temporary_directory.h"
#include "ui/about_box.h"
#include "ui/main_window.h"
#include "widgets/plain/plain_application.h"

namespace veltrane {
namespace {

using dbus_test::DbusMockProcess;
using dbus_test::DbusToolsInstalled;
using dbus_test::MockControl;
using dbus_test::PrivateBus;
using Calls = std::vector<std::string>;

constexpr const char* kNowhere = "unix:path=/nonexistent/veltrane-test-bus";
constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
const std::string kCountdownText = "Power off in 5 min 0 s \u2014 shutdown program 3";

[[maybe_unused]] const bool kMachineBusesHidden = [] {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", kNowhere, 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  unsetenv("VELTRANE_DRY_RUN");
  return true;
}();

// Lets the channel handle what came in until done() holds; the limit only stops a hung wait.
bool PumpUntil(widgets::NoticeChannel& channel, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < giveUp) {
    channel.ProcessEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A process stopped with SIGSTOP for the object's life: a bus daemon that then accepts
// connections and never answers them.
class Frozen {
 public:
  explicit Frozen(pid_t pid) : pid_(pid) { stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0; }
  ~Frozen() { Thaw(); }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;
  bool stopped() const { return stopped_; }
  void Thaw() {
    if (stopped_) kill(pid_, SIGCONT);
    stopped_ = false;
  }

 private:
  pid_t pid_;
  bool stopped_ = false;
};

// The notification service of python-dbusmock (Notify, CloseNotification, capabilities "body
// actions") on a private session bus, and the logind mock on a private system bus.
class DesktopNoticesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    toolsInstalled_ = DbusToolsInstalled();
    if (!toolsInstalled_) return;
    sessionBus_ = new PrivateBus;
    systemBus_ = new PrivateBus;
    if (sessionBus_->address().empty() || systemBus_->address().empty()) return;
    daemon_ = new DbusMockProcess(sessionBus_->address(),
                                  {"--template", "notification_daemon", "--session", "--parameters",
                                   R"({"capabilities": "body actions"})"},
                                  kNotifications);
    logind_ = new DbusMockProcess(systemBus_->address(), {"--template", "logind", "--system"},
                                  "org.freedesktop.login1");
  }

  static void TearDownTestSuite() {
    delete daemon_;
    delete logind_;
    delete sessionBus_;
    delete systemBus_;
    daemon_ = nullptr;
    logind_ = nullptr;
    sessionBus_ = systemBus_ = nullptr;
  }

  void SetUp() override {
    if (!toolsInstalled_) GTEST_SKIP() << "dbus-daemon or python3-dbusmock is not installed";
    ASSERT_TRUE(daemon_ != nullptr && daemon_->running()) << "the notification mock did not start";
    ASSERT_TRUE(logind_ != nullptr && logind_->running()) << "the logind mock did not start";
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_->address().c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address().c_str(), 1);
    daemon =
        std::make_unique<MockControl>(sessionBus_->address(), kNotifications, kNotificationsPath);
    ASSERT_TRUE(daemon->ClearCalls());
    logind = std::make_unique<MockControl>(systemBus_->address(), "org.freedesktop.login1",
                                           "/org/freedesktop/login1");
    ASSERT_TRUE(logind->Reset());
    ASSERT_TRUE(logind->AddStringProperty("org.freedesktop.login1.Manager", "BlockInhibited", ""));
    ASSERT_TRUE(logind->ClearCalls());
  }

  // The service ends and another process takes its name.
  void RestartService() {
    delete daemon_;
    daemon_ = new DbusMockProcess(sessionBus_->address(),
                                  {"--template", "notification_daemon", "--session", "--parameters",
                                   R"({"capabilities": "body actions"})"},
                                  kNotifications);
    ASSERT_TRUE(daemon_->running());
    daemon =
        std::make_unique<MockControl>(sessionBus_->address(), kNotifications, kNotificationsPath);
  }

  // The service takes the notice off the screen (and says so), as when it expires.
  bool CloseOnTheServiceSide(std::uint32_t id) {
    sd_bus* client = nullptr;
    if (sd_bus_open_user(&client) < 0) return false;
    const int status = sd_bus_call_method(client, kNotifications, kNotificationsPath,
                                          kNotifications, "CloseNotification", nullptr, nullptr,
                                          "i", static_cast<std::int32_t>(id));
    sd_bus_flush_close_unref(client);
    return status >= 0;
  }

  // The Notify call as the mock logs it, for a notice with the given replaces id.
  static std::string NotifyCall(std::uint32_t replacesId, const std::string& text, bool abort,
                                bool urgent) {
    return "Notify(Veltrane, " + std::to_string(replacesId) +
           ", system-shutdown, Veltrane 2.0.2, " + text + ", " +
           (abort ? "[default, Show, abort, Abort]" : "[default, Show]") +
           ", {urgency=" + (urgent ? "2" : "1") + "}, " + (urgent ? "0" : "-1") + ")";
  }

  static inline bool toolsInstalled_ = false;
  static inline PrivateBus* sessionBus_ = nullptr;
  static inline PrivateBus* systemBus_ = nullptr;
  static inline DbusMockProcess* daemon_ = nullptr;
  static inline DbusMockProcess* logind_ = nullptr;
  std::unique_ptr<MockControl> daemon;
  std::unique_ptr<MockControl> logind;
};

// One notice at a time: the next replaces the shown one, urgent, with Abort where asked.
TEST_F(DesktopNoticesTest, NoticesReplaceOneAnotherAndClose) {
  widgets::DesktopNotices notices;
  ASSERT_GE(notices.EventDescriptor(), 0);
  notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
  ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() != 0; }));
  const std::uint32_t id = notices.ShownId();

  const std::string refusal = "The system refused to turn the power off: Access is denied.";
  notices.Show({"Veltrane 2.0.2", refusal, false, false});
  ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() == 2; }));
  notices.Close();
  ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() >= 3; }));
  PumpUntil(
      notices, [] { return false; }, std::chrono::milliseconds(100));

  EXPECT_EQ(daemon->Calls(),
            (Calls{NotifyCall(0, kCountdownText, true, true), NotifyCall(id, refusal, false, false),
                   "CloseNotification(" + std::to_string(id) + ")"}));
  EXPECT_EQ(notices.ShownId(), 0u);
}

// Abort and a click come back as the user's choices, for our notice only.
TEST_F(DesktopNoticesTest, ChoicesOnTheNoticeReachTheOwner) {
  widgets::DesktopNotices notices;
  int aborts = 0;
  int clicks = 0;
  notices.OnAbort = [&] { ++aborts; };
  notices.OnClick = [&] { ++clicks; };
  notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
  ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() != 0; }));
  const std::uint32_t id = notices.ShownId();

  ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", id + 100, "abort"));
  ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", id, "default"));
  ASSERT_TRUE(PumpUntil(notices, [&] { return clicks == 1; }));
  EXPECT_EQ(aborts, 0) << "another program's notice";
  ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", id, "abort"));
  ASSERT_TRUE(PumpUntil(notices, [&] { return aborts == 1; }));
  EXPECT_EQ(notices.ShownId(), 0u);
}

// Another client of the session bus sends, under the service's path and interface, what the
// service would: neither its Abort nor its "closed" may touch our notice, and the service's own
// Abort still counts afterwards.
TEST_F(DesktopNoticesTest, SignalsOfAnotherClientAreIgnored) {
  struct Case {
    const char* name;
    const char* member;
    const char* signature;
    bool abortAction;  // else a NotificationClosed with reason 2 (dismissed)
  };
  const Case cases[] = {
      {"an impostor's Abort", "ActionInvoked", "us", true},
      {"an impostor's closed", "NotificationClosed", "uu", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widgets::DesktopNotices notices;
    int aborts = 0;
    int clicks = 0;
    notices.OnAbort = [&] { ++aborts; };
    notices.OnClick = [&] { ++clicks; };
    notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
    ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() != 0; }));
    const std::uint32_t id = notices.ShownId();

    sd_bus* impostor = nullptr;
    ASSERT_GE(sd_bus_open_user(&impostor), 0);
    const int emitted = c.abortAction
                            ? sd_bus_emit_signal(impostor, kNotificationsPath, kNotifications,
                                                 c.member, c.signature, id, "abort")
                            : sd_bus_emit_signal(impostor, kNotificationsPath, kNotifications,
                                                 c.member, c.signature, id, 2u);
    sd_bus_flush_close_unref(impostor);
    ASSERT_GE(emitted, 0);
    // The service's own click comes after the impostor's signal: once it is seen, so would
    // the impostor's have been.
    ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", id, "default"));
    ASSERT_TRUE(PumpUntil(notices, [&] { return clicks == 1; }));
    EXPECT_EQ(aborts, 0);
    EXPECT_EQ(notices.ShownId(), id);

    ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", id, "abort"));
    ASSERT_TRUE(PumpUntil(notices, [&] { return aborts == 1; }));
  }
}

// A service that ends and is started again (another connection under the name) is followed:
// the notice meant to be on the screen goes to it unasked, its Abort counts; a notice closed,
// or gone from the screen, before the restart stays gone.
TEST_F(DesktopNoticesTest, ARestartedServiceGetsTheShownNoticeAgain) {
  enum class Before { kNothing, kClosedByUs, kGoneFromTheScreen };
  struct Case {
    const char* name;
    Before before;
    bool sentAgain;
  };
  const Case cases[] = {
      {"a notice on the screen", Before::kNothing, true},
      {"a notice Veltrane closed", Before::kClosedByUs, false},
      {"a notice the service closed", Before::kGoneFromTheScreen, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(daemon->ClearCalls());
    widgets::DesktopNotices notices;
    int aborts = 0;
    notices.OnAbort = [&] { ++aborts; };
    notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
    ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() != 0; }));
    const std::uint32_t id = notices.ShownId();
    if (c.before == Before::kClosedByUs) {
      notices.Close();
      ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() == 2; }));
    } else if (c.before == Before::kGoneFromTheScreen) {
      ASSERT_TRUE(CloseOnTheServiceSide(id));
      ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() == 0; }));
    }

    RestartService();
    if (c.sentAgain) {
      ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() != 0; }));
      EXPECT_EQ(daemon->Calls(), Calls{NotifyCall(0, kCountdownText, true, true)});
      ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", notices.ShownId(), "abort"));
      ASSERT_TRUE(PumpUntil(notices, [&] { return aborts == 1; }));
    } else {
      // The new owner is seen once a notice shown now reaches it, and nothing came before.
      const std::string refusal = "The system refused to turn the power off: Access is denied.";
      ASSERT_TRUE(PumpUntil(notices, [&] {
        notices.Show({"Veltrane 2.0.2", refusal, false, false});
        return notices.ShownId() != 0;
      }));
      EXPECT_EQ(daemon->Calls().front(), NotifyCall(0, refusal, false, false));
      notices.Close();
    }
    PumpUntil(
        notices, [] { return false; }, std::chrono::milliseconds(100));
  }
}

// A stopped session bus daemon accepts the connection and then never answers; the bus library
// would wait 90 s for it. Nothing waits: not the start (the window and the clock come after
// the notices object), not a notice, not the end.
TEST_F(DesktopNoticesTest, AFrozenSessionBusHoldsNothingUp) {
  const auto began = std::chrono::steady_clock::now();
  {
    Frozen frozen(sessionBus_->pid());
    ASSERT_TRUE(frozen.stopped());
    widgets::DesktopNotices notices;
    EXPECT_GE(notices.EventDescriptor(), 0);
    notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
    notices.ProcessEvents();
    notices.Close();
    notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
    EXPECT_EQ(notices.ShownId(), 0u);
  }
  // A hang check against the library's 90 s, not a speed target.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
}

// A notice asked for while the bus has not answered waits for it: it goes out once the bus
// answers within the bound; a bus silent past the bound is given up for the run, in words.
TEST_F(DesktopNoticesTest, ANoticeWaitsForTheBusWithinTheBound) {
  struct Case {
    const char* name;
    std::uint64_t boundMicroseconds;
    std::chrono::milliseconds frozenFor;
    bool shown;
  };
  const Case cases[] = {
      {"answers within the bound", 5'000'000, std::chrono::milliseconds(700), true},
      {"silent past the bound", 300'000, std::chrono::milliseconds(700), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(daemon->ClearCalls());
    ::testing::internal::CaptureStderr();
    {
      Frozen frozen(sessionBus_->pid());
      ASSERT_TRUE(frozen.stopped());
      widgets::DesktopNotices notices(c.boundMicroseconds);
      notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
      std::this_thread::sleep_for(c.frozenFor);
      frozen.Thaw();
      EXPECT_EQ(PumpUntil(
                    notices, [&] { return notices.ShownId() != 0; }, std::chrono::seconds(3)),
                c.shown);
      EXPECT_EQ(notices.Connected(), c.shown);
      notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
      notices.Close();
      PumpUntil(
          notices, [] { return false; }, std::chrono::milliseconds(200));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.shown) {
      EXPECT_EQ(daemon->Calls().front(), NotifyCall(0, kCountdownText, true, true));
      EXPECT_EQ(said, "");
    } else {
      EXPECT_EQ(daemon->Calls(), Calls{});
      EXPECT_EQ(said,
                "veltrane: the session bus did not answer within 300 ms; this run goes on "
                "without it: no desktop notices\n");
    }
  }
}

// A service that answers Notify late (one the bus starts for the first notice): the id it
// brings is kept, so its Abort counts and the notice can be replaced and closed; what is asked
// meanwhile waits for it, so no notice is left that nobody can close.
class LateService : public DesktopNoticesTest {
 protected:
  static constexpr std::uint32_t kLateId = 77;
  void SetUp() override {
    DesktopNoticesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(daemon->AddMethod("Notify", "susssasa{sv}i", "u",
                                  "__import__('time').sleep(3); ret = " + std::to_string(kLateId)));
  }
  void TearDown() override {
    if (daemon) {
      EXPECT_TRUE(daemon->Reset());
    }
  }
};

TEST_F(LateService, AbortAfterALateAnswerCountsAndTheEndClosesTheNotice) {
  widgets::DesktopNotices notices;
  int aborts = 0;
  notices.OnAbort = [&] { ++aborts; };
  notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
  ASSERT_TRUE(PumpUntil(notices, [&] { return notices.ShownId() == kLateId; }));
  ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", kLateId, "abort"));
  ASSERT_TRUE(PumpUntil(notices, [&] { return aborts == 1; }));
  ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() == 2; }));
  EXPECT_EQ(daemon->Calls().back(), "CloseNotification(" + std::to_string(kLateId) + ")");
}

// The end comes before the late answer: it waits for the answer and closes the notice that
// it brings, whether the application closed the notice first or not.
TEST_F(LateService, AnEndBeforeTheAnswerStillClosesTheNotice) {
  for (const bool closedFirst : {true, false}) {
    SCOPED_TRACE(closedFirst ? "closed, then ended" : "ended while shown");
    ASSERT_TRUE(daemon->ClearCalls());
    {
      widgets::DesktopNotices notices;
      ASSERT_TRUE(PumpUntil(notices, [&] { return notices.Connected(); }));
      notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
      if (closedFirst) notices.Close();
    }
    EXPECT_EQ(daemon->Calls(), (Calls{NotifyCall(0, kCountdownText, true, true),
                                      "CloseNotification(" + std::to_string(kLateId) + ")"}));
  }
}

// The one notice meant to outlive the run (a save that failed at the end) still goes out when
// its answer is late, and stays.
TEST_F(LateService, ALastingNoticeGoesOutAndStaysAfterTheEnd) {
  const std::string failure = "The settings could not be saved: the disk is full.";
  {
    widgets::DesktopNotices notices;
    ASSERT_TRUE(PumpUntil(notices, [&] { return notices.Connected(); }));
    widgets::Notice notice{"Veltrane 2.0.2", failure, false, false};
    notice.lasting = true;
    notices.Show(notice);
  }
  EXPECT_EQ(daemon->Calls(), (Calls{NotifyCall(0, failure, false, false)}));
}

TEST_F(LateService, WhatIsAskedWhileTheAnswerIsOnItsWayFollowsIt) {
  widgets::DesktopNotices notices;
  // Before the connection is made, only the last notice asked for would go out.
  ASSERT_TRUE(PumpUntil(notices, [&] { return notices.Connected(); }));
  const std::string refusal = "The system refused to turn the power off: Access is denied.";
  notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
  notices.Show({"Veltrane 2.0.2", refusal, false, false});
  ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() == 2; }));
  notices.Close();
  ASSERT_TRUE(PumpUntil(notices, [&] { return daemon->Calls().size() == 3; }));
  PumpUntil(
      notices, [] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(daemon->Calls(), (Calls{NotifyCall(0, kCountdownText, true, true),
                                    NotifyCall(kLateId, refusal, false, false),
                                    "CloseNotification(" + std::to_string(kLateId) + ")"}));
  EXPECT_EQ(notices.ShownId(), 0u);
}

// No session bus, or no service on it: notices go nowhere and nothing else changes.
TEST_F(DesktopNoticesTest, WithoutAServiceNothingBreaks) {
  setenv("DBUS_SESSION_BUS_ADDRESS", kNowhere, 1);
  {
    widgets::DesktopNotices notices;
    EXPECT_EQ(notices.EventDescriptor(), -1);
    notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
    notices.Close();
    notices.ProcessEvents();
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", systemBus_->address().c_str(), 1);
  widgets::DesktopNotices notices;
  notices.Show({"Veltrane 2.0.2", kCountdownText, true, true});
  notices.Close();
  // The answers (errors) come and go.
  PumpUntil(
      notices, [] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(notices.ShownId(), 0u);
}

// The whole way: a countdown's notice, Abort on it ends the run as the Abort button does (saved,
// no request to logind); a countdown that runs out takes its notice away.
class NoticedRun : public DesktopNoticesTest {
 protected:
  void SetUp() override {
    DesktopNoticesTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    app = std::make_unique<widgets::PlainApplication>();
    app->SetTitle("Veltrane 2.0.2");
    // Made once the fixture has pointed the session bus at the mock.
    notices = std::make_unique<widgets::DesktopNotices>();
    app->SetNoticeChannel(notices.get());
    about = std::make_unique<TAboutBox>(*app);
    window = std::make_unique<TMainWindow>(*app, alarm, system, state, *about);
  }

  void StartCountdown(std::int32_t delaySeconds) {
    ShutdownProgram program;
    program.PowerOff = 1;
    program.DelaySeconds.set(delaySeconds);
    alarm.PutProgram(3, program);
    state.SelectedProgram = 3;
    app->Run(*window);
    ASSERT_TRUE(app->click(window->SpeedButton8));
    ASSERT_TRUE(PumpUntil(*notices, [&] { return notices->ShownId() != 0; }));
  }

  testing::TemporaryDirectory config;
  LinuxSystem system;
  TAlarm alarm{system};
  ModuleState state;
  std::unique_ptr<widgets::DesktopNotices> notices;
  std::unique_ptr<widgets::PlainApplication> app;
  std::unique_ptr<TAboutBox> about;
  std::unique_ptr<TMainWindow> window;
};

TEST_F(NoticedRun, AbortOnTheNoticeEndsTheCountdownWithoutTheAction) {
  StartCountdown(300);
  // The end's time of day is the wall clock's, taken out before the comparison.
  Calls calls = daemon->Calls();
  for (std::string& call : calls) call = std::regex_replace(call, std::regex(", at [0-9:]+ "), " ");
  EXPECT_EQ(calls, Calls{NotifyCall(0, kCountdownText, true, true)});
  EXPECT_NE(daemon->Calls().at(0).find("5 min 0 s, at "), std::string::npos) << "with the end";

  ASSERT_TRUE(daemon->EmitSignal(kNotifications, "ActionInvoked", notices->ShownId(), "abort"));
  ASSERT_TRUE(PumpUntil(*notices, [&] { return app->Terminated(); }));
  EXPECT_FALSE(window->Timer1.Enabled());
  EXPECT_TRUE(std::filesystem::exists(config / "veltrane/VRN20.VRN")) << "saved as Abort saves";
  EXPECT_EQ(logind->Calls(), Calls{}) << "no request for the action";
}

TEST_F(NoticedRun, ACountdownThatRunsOutClosesItsNotice) {
  StartCountdown(0);
  const std::uint32_t id = notices->ShownId();
  for (int second = 0; second < 4 && !app->loopEnded(); ++second) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    app->advance(1000);
  }
  ASSERT_TRUE(app->loopEnded());
  EXPECT_EQ(logind->Calls(), Calls{"PowerOff(false)"});
  // A slow answer may bring a notice of its own after the countdown's is gone.
  ASSERT_TRUE(PumpUntil(*notices, [&] { return daemon->Calls().size() >= 2; }));
  EXPECT_EQ(daemon->Calls()[1], "CloseNotification(" + std::to_string(id) + ")");
}

}  // namespace
}  // namespace veltrane
