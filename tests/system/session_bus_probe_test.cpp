#include "system/linux/session_bus_probe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "private_bus.h"
#include "widgets/linux/desktop_notices.h"

namespace veltrane {
namespace {

using dbus_test::PrivateBus;

std::string SessionAddress() {
  const char* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return value != nullptr ? value : "";
}

// A socket that is listened on and never accepted from, its queue of connections already full:
// the state of a stopped bus daemon that many programs have tried. A connect that waits, as
// the D-Bus library's does, waits there for good; one that does not is refused at once.
class FullListenQueue {
 public:
  FullListenQueue() {
    char folder[] = "/tmp/veltrane-full-queue.XXXXXX";
    if (mkdtemp(folder) == nullptr) return;
    folder_ = folder;
    path_ = folder_ + "/bus";
    sockaddr_un place{};
    place.sun_family = AF_UNIX;
    std::strncpy(place.sun_path, path_.c_str(), sizeof(place.sun_path) - 1);
    const auto* address = reinterpret_cast<const sockaddr*>(&place);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || bind(listener_, address, sizeof(place)) != 0 || listen(listener_, 0) != 0)
      return;
    for (;;) {
      const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (client < 0) return;
      clients_.push_back(client);
      if (connect(client, address, sizeof(place)) != 0) break;
    }
    full_ = errno == EAGAIN;
  }
  ~FullListenQueue() {
    for (const int client : clients_) close(client);
    if (listener_ >= 0) close(listener_);
    if (!path_.empty()) unlink(path_.c_str());
    if (!folder_.empty()) rmdir(folder_.c_str());
  }
  FullListenQueue(const FullListenQueue&) = delete;
  FullListenQueue& operator=(const FullListenQueue&) = delete;

  bool full() const { return full_; }
  std::string address() const { return "unix:path=" + path_; }

 private:
  std::string folder_;
  std::string path_;
  int listener_ = -1;
  std::vector<int> clients_;
  bool full_ = false;
};

// A bus daemon that is stopped takes the connection and never answers it: set aside within the
// bound, so that nothing after waits for it; a bus that answers, or none at all, is left alone.
TEST(SessionBusProbeTest, OnlyASilentBusIsSetAside) {
  if (std::system("command -v dbus-daemon >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  PrivateBus bus;
  ASSERT_FALSE(bus.address().empty());
  const FullListenQueue fullQueue;
  ASSERT_TRUE(fullQueue.full());
  enum class Daemon { kAnswering, kStopped, kQueueFull, kMissing };
  struct Case {
    const char* name;
    Daemon daemon;
    bool setAside;
  };
  const Case cases[] = {
      {"a bus that answers", Daemon::kAnswering, false},
      {"a stopped bus daemon", Daemon::kStopped, true},
      {"a bus whose queue of connections is full", Daemon::kQueueFull, true},
      {"no bus daemon", Daemon::kMissing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string address = c.daemon == Daemon::kMissing
                                    ? "unix:path=/nonexistent/veltrane-test-bus"
                                : c.daemon == Daemon::kQueueFull ? fullQueue.address()
                                                                 : bus.address();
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
