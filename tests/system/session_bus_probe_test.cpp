#include "system/linux/session_bus_probe.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "private_bus.h"
#include "widgets/linux/desktop_notices.h"

namespace veltrane {
namespace {

using dbus_test::PrivateBus;

std::string SessionAddress() {
  const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return value != nullptr ? value : "";
}

// A bus daemon that is stopped takes the connection and never answers it: set aside within the
// bound, so that nothing after waits for it; a bus that answers, or none at all, is left alone.
TEST(SessionBusProbeTest, OnlyASilentBusIsSetAside) {
  if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  enum class Daemon { kAnswering, kStopped, kMissing };
  struct Case {
    const char* name;
    Daemon daemon;
    bool setAside;
  };
  const Case cases[] = {
      {"a bus that answers", Daemon::kAnswering, false},
      {"a stopped bus daemon", Daemon::kStopped, true},
      {"no bus daemon", Daemon::kMissing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string address =
        c.daemon == Daemon::kMissing ? "unix:path=/nonexistent/veltrane-test-bus" : bus.address();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    const bool stopped = c.daemon == Daemon::kStopped && kill(bus.pid(), SIGSTOP) == 0;
    const auto began = std::chrono::steady_clock::now();
    const std::string said = SetAsideSilentSessionBus(300'000);
    const auto took = std::chrono::steady_clock::now() - began;
    if (stopped) kill(bus.pid(), SIGCONT);

    // A hang check against the bus library's 90 s, not a speed target.
    EXPECT_LT(took, std::chrono::seconds(15));
    if (c.setAside) {
      EXPECT_EQ(said,
                "the session bus did not answer within 300 ms; this run goes on without it: no "
                "desktop notices");
      EXPECT_EQ(SessionAddress(), "disabled:");
      widgets::DesktopNotices notices;
      EXPECT_EQ(notices.EventDescriptor(), -1) << "the notices take it as no bus";
    } else {
      EXPECT_EQ(said, "");
      EXPECT_EQ(SessionAddress(), address);
    }
  }
}

}  // namespace
}  // namespace veltrane
