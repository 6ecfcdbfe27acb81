/*
 * Starts a D-Bus daemon and a python-dbusmock process as children of the test and drives the mock
 * over sd-bus. The address that PrivateBus reads from its daemon is what DbusMockProcess and
 * MockControl are given, so the bus must come first and go last. Both process classes fork, keep
 * the child's pid and end it through Stop. MockControl holds a connection of its own: its commands
 * go through CallMock, which reduces the outcome to a bool, while Calls decodes the mock's log
 * with ReadVariant.
 */
#include "private_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <thread>

namespace veltrane::dbus_test {

namespace {

// Absolute because execve, unlike execlp, does not search PATH.
constexpr const char* kPython = "/usr/bin/python3";

// Only a socket and open policies: no service files, so nothing can be started on this bus.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=@SOCKET@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Ends a child and waits without a limit until it is reaped, so no zombie is left. The guard
// matters: kill with 0 or -1 would signal the whole process group or every process within reach. A
// child held by SIGSTOP acts on SIGTERM only once continued, so a test must send SIGCONT first.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

// WNOHANG makes waitpid return 0 while the child runs. A true result has also reaped the child, so
// the pid may be reused by the system and must not be passed to Stop afterwards.
bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// The caller owns the returned connection; null means that it could not be set up. Being a bus
// client makes sd-bus send the Hello call that a daemon expects before any other message.
sd_bus* Connect(const std::string& address) {
  sd_bus* bus = nullptr;
  if (sd_bus_new(&bus) < 0) return nullptr;
  if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
      sd_bus_start(bus) < 0) {
    sd_bus_unref(bus);
    return nullptr;
  }
  return bus;
}

bool NameOwned(sd_bus* bus, const std::string& name) {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result =
      sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name.c_str());
  // An int, not a bool, because sd-bus stores a "b" through an int pointer. It stays 0 when the
  // call fails, so an error reads as "not owned" and the caller simply asks again.
  int owned = 0;
  if (result >= 0) sd_bus_message_read(reply, "b", &owned);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return owned != 0;
}

}  // namespace

// Really imports dbusmock, with the same interpreter path that DbusMockProcess runs, so a module
// installed for another python does not count.
bool DbusToolsInstalled() {
  return std::system("command -v dbus-daemon >/dev/null 2>&1") == 0 &&
         std::system("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1") == 0;
}

PrivateBus::PrivateBus() {
  std::string pattern = (std::filesystem::temp_directory_path() / "veltrane-bus-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  // Set only once mkdtemp has filled in the X's, so the destructor never removes a folder that was
  // not created.
  folder_ = pattern;
  std::string config = kBusConfig;
  // The placeholder must stay in kBusConfig: without it find returns npos and replace throws.
  config.replace(config.find("@SOCKET@"), std::strlen("@SOCKET@"), folder_ + "/socket");
  const std::string configPath = folder_ + "/bus.conf";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // daemon reads it.
  std::ofstream(configPath) << config;

  int addressPipe[2];
  if (pipe(addressPipe) != 0) return;
  const std::string configArgument = "--config-file=" + configPath;
  // The daemon inherits the pipe's write end across exec and is told its number: for descriptor 6
  // the argument is "--print-address=6".
  const std::string printArgument = "--print-address=" + std::to_string(addressPipe[1]);
  pid_ = fork();
  if (pid_ == 0) {
    close(addressPipe[0]);
    // As root in a container the daemon warns that it cannot raise its file limit; a daemon
    // that does not start shows as an empty address instead.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nosyslog", configArgument.c_str(),
           printArgument.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process.
    _exit(127);
  }
  // The parent must drop its own write end: otherwise a daemon that dies before printing would
  // never give end of file, and the read loop below would block.
  close(addressPipe[1]);
  if (pid_ < 0) {
    close(addressPipe[0]);
    return;
  }
  std::string line;
  char c = 0;
  while (read(addressPipe[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(addressPipe[0]);
  address_ = line;
}

PrivateBus::~PrivateBus() {
  // The daemon goes first, since its socket and configuration lie in the folder removed next.
  Stop(pid_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

DbusMockProcess::DbusMockProcess(const std::string& busAddress,
                                 const std::vector<std::string>& arguments,
                                 const std::string& busName) {
  std::vector<std::string> command = {kPython, "-m", "dbusmock"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers refer into command's strings, so command must not change from here until
  // execve.
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);

  std::vector<std::string> environment = {"DBUS_SYSTEM_BUS_ADDRESS=" + busAddress,
                                          "DBUS_SESSION_BUS_ADDRESS=" + busAddress};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Inherited DBUS_ variables are dropped, so the two entries above are the only ones the mock
    // sees and the desktop's own bus cannot leak in.
    if (std::strncmp(*entry, "DBUS_", 5) != 0) environment.emplace_back(*entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ == 0) {
    // The mock logs every call on standard output; the tests read its call log instead.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    execve(kPython, argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) return;

  sd_bus* bus = Connect(busAddress);
  if (bus == nullptr) return;
  // Start-up of the python process, not a measured time: the limit only stops a hung wait.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Asks every 20 ms until the name is owned, the child exits or the limit passes. In the last
  // case running_ stays false but pid_ is kept, so the destructor still stops the child.
  while (std::chrono::steady_clock::now() < giveUp) {
    if (NameOwned(bus, busName)) {
      running_ = true;
      break;
    }
    if (Exited(pid_)) {
      // Exited has already reaped this child; -1 makes Stop do nothing.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  sd_bus_flush_close_unref(bus);
}

DbusMockProcess::~DbusMockProcess() {
  Stop(pid_);
}

MockControl::MockControl(const std::string& busAddress, std::string service, std::string path)
    : bus_(Connect(busAddress)), service_(std::move(service)), path_(std::move(path)) {}

MockControl::~MockControl() {
  sd_bus_flush_close_unref(bus_);
}

namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";

// The arguments pass through C varargs, so each must have exactly the type its signature letter
// calls for: const char* for "s", a 32-bit integer for "u", int for "b". The call waits for the
// reply but discards its content.
template <typename... Arguments>
bool CallMock(sd_bus* bus, const std::string& service, const std::string& path,
              const char* interface, const char* member, const char* signature,
              Arguments... arguments) {
  if (bus == nullptr) return false;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = sd_bus_call_method(bus, service.c_str(), path.c_str(), interface, member,
                                        &error, nullptr, signature, arguments...);
  if (result < 0) {
    std::fprintf(stderr, "mock call %s failed: %s\n", member,
                 error.message != nullptr ? error.message : std::strerror(-result));
  }
  sd_bus_error_free(&error);
  return result >= 0;
}

// Reads the variant at the cursor and moves past it. At the end of an array the peek returns 0 and
// the result is nullopt, which is what ends the loop in Calls.
std::optional<std::string> ReadVariant(sd_bus_message* message) {
  const char* contents = nullptr;
  char type = 0;
  if (sd_bus_message_peek_type(message, &type, &contents) <= 0 || type != 'v' ||
      contents == nullptr) {
    return std::nullopt;
  }
  sd_bus_message_enter_container(message, 'v', contents);
  std::string text = "?";
  switch (contents[0]) {
    case 'b': {
      int value = 0;
      sd_bus_message_read_basic(message, 'b', &value);
      text = value != 0 ? "true" : "false";
      break;
    }
    case 't': {
      std::uint64_t value = 0;
      sd_bus_message_read_basic(message, 't', &value);
      text = std::to_string(value);
      break;
    }
    case 'u': {
      std::uint32_t value = 0;
      sd_bus_message_read_basic(message, 'u', &value);
      text = std::to_string(value);
      break;
    }
    case 'i': {
      std::int32_t value = 0;
      sd_bus_message_read_basic(message, 'i', &value);
      text = std::to_string(value);
      break;
    }
    case 'y': {
      std::uint8_t value = 0;
      sd_bus_message_read_basic(message, 'y', &value);
      text = std::to_string(value);
      break;
    }
    case 's':
    case 'o': {
      const char* value = nullptr;
      sd_bus_message_read_basic(message, contents[0], &value);
      text = value != nullptr ? value : "";
      break;
    }
    default:
      // Containers are told apart by their whole signature, as the first letter is 'a' for both.
      if (std::string_view(contents) == "as") {
        text = "[";
        sd_bus_message_enter_container(message, 'a', "s");
        const char* value = nullptr;
        for (bool first = true; sd_bus_message_read_basic(message, 's', &value) > 0; first = false)
          text += (first ? "" : ", ") + std::string(value);
        sd_bus_message_exit_container(message);
        text += "]";
      } else if (std::string_view(contents) == "a{sv}") {
        text = "{";
        sd_bus_message_enter_container(message, 'a', "{sv}");
        for (bool first = true; sd_bus_message_enter_container(message, 'e', "sv") > 0;
             first = false) {
          const char* key = nullptr;
          sd_bus_message_read_basic(message, 's', &key);
          // Recurses for the value: a key "x" holding the uint32 5 adds "x=5".
          text += (first ? "" : ", ") + std::string(key) + "=" + ReadVariant(message).value_or("?");
          sd_bus_message_exit_container(message);
        }
        sd_bus_message_exit_container(message);
        text += "}";
      } else {
        // An unknown type stays "?", but must be skipped, because a container with unread content
        // cannot be exited.
        sd_bus_message_skip(message, contents);
      }
  }
  sd_bus_message_exit_container(message);
  return text;
}

}  // namespace

bool MockControl::Reset() {
  return CallMock(bus_, service_, path_, kMockInterface, "Reset", "");
}

bool MockControl::AddMethod(const std::string& name, const std::string& inSignature,
                            const std::string& outSignature, const std::string& code) {
  return CallMock(bus_, service_, path_, kMockInterface, "AddMethod", "sssss", "", name.c_str(),
                  inSignature.c_str(), outSignature.c_str(), code.c_str());
}

bool MockControl::AddStringProperty(const std::string& interface, const std::string& name,
                                    const std::string& value) {
  // A "v" takes two arguments, the signature of its content and then the value.
  return CallMock(bus_, service_, path_, kMockInterface, "AddProperty", "ssv", interface.c_str(),
                  name.c_str(), "s", value.c_str());
}

bool MockControl::SetStringProperty(const std::string& interface, const std::string& name,
                                    const std::string& value) {
  return CallMock(bus_, service_, path_, "org.freedesktop.DBus.Properties", "Set", "ssv",
                  interface.c_str(), name.c_str(), "s", value.c_str());
}

bool MockControl::AddSession(const std::string& id, const std::string& seat, std::uint32_t uid,
                             const std::string& user) {
  return CallMock(bus_, service_, path_, kMockInterface, "AddSession", "ssusb", id.c_str(),
                  seat.c_str(), uid, user.c_str(), 1);
}

bool MockControl::EmitSignal(const std::string& interface, const std::string& name,
                             std::uint32_t number, const std::string& text) {
  // The "av" takes a count, then a signature and value for each element: here 2, then "u" with
  // number and "s" with text.
  return CallMock(bus_, service_, path_, kMockInterface, "EmitSignal", "sssav", interface.c_str(),
                  name.c_str(), "us", 2, "u", number, "s", text.c_str());
}

bool MockControl::ClearCalls() {
  return CallMock(bus_, service_, path_, kMockInterface, "ClearCalls", "");
}

// Failures come back as a single marker entry, so a comparison with expected calls shows the
// reason.
std::vector<std::string> MockControl::Calls() {
  std::vector<std::string> calls;
  if (bus_ == nullptr) return {"<no bus>"};
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  if (sd_bus_call_method(bus_, service_.c_str(), path_.c_str(), kMockInterface, "GetCalls", &error,
                         &reply, "") < 0) {
    sd_bus_error_free(&error);
    return {"<GetCalls failed>"};
  }
  sd_bus_message_enter_container(reply, 'a', "(tsav)");
  while (sd_bus_message_enter_container(reply, 'r', "tsav") > 0) {
    std::uint64_t time = 0;
    const char* member = nullptr;
    // The time is read only to reach the member name.
    sd_bus_message_read(reply, "ts", &time, &member);
    std::string call = std::string(member != nullptr ? member : "?") + "(";
    sd_bus_message_enter_container(reply, 'a', "v");
    bool first = true;
    while (const std::optional<std::string> argument = ReadVariant(reply)) {
      if (!first) call += ", ";
      call += *argument;
      first = false;
    }
    // Leaves the argument array, then the struct, so that the next entry can be entered.
    sd_bus_message_exit_container(reply);
    sd_bus_message_exit_container(reply);
    calls.push_back(call + ")");
  }
  sd_bus_message_unref(reply);
  return calls;
}

}  // namespace veltrane::dbus_test
