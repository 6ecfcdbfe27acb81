#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace veltrane {

// Owned connection, flushed and closed when released.
struct BusCloser {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

// Owned message.
struct BusMessageReleaser {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusMessagePtr = std::unique_ptr<sd_bus_message, BusMessageReleaser>;

// The address of one method: service, object, interface and member.
struct BusMethod {
  std::string service;
  std::string path;
  std::string interface;
  std::string member;
};

// What came back from a call: the reply, or the error's D-Bus name.
struct BusReply {
  BusMessagePtr message;  // null on failure
  std::string errorName;  // empty when the call failed before reaching the bus
  std::string errorMessage;
  // Whether the whole call was written to the bus: from then on the service may have it.
  bool sent = false;
  explicit operator bool() const { return message != nullptr; }
};

// Whether a service may be started by the bus for the call.
enum class BusActivation { kAllowed, kNever };

// How long a call may wait for its answer. A question (a property, a lookup) gets a short
// while: no answer to it means nothing was asked of the system yet, and is told as not in
// time. The request itself waits for its answer however late it comes: the system may still
// carry it out, so giving up on it would call refused what is about to happen.
enum class BusWait { kQuestion, kRequest };

// A method call with no arguments yet; null when it cannot be built.
BusMessagePtr NewBusMethodCall(sd_bus* bus, const BusMethod& method, BusActivation activation);
// Sends a built call and waits for its reply.
BusReply SendBusMethodCall(sd_bus* bus, BusMessagePtr call, BusWait wait = BusWait::kQuestion);

// One call with arguments of the given D-Bus signature (a boolean travels as an int).
template <typename... Arguments>
BusReply CallBusMethod(sd_bus* bus, const BusMethod& method, BusActivation activation, BusWait wait,
                       const char* signature, Arguments... arguments) {
  BusMessagePtr call = NewBusMethodCall(bus, method, activation);
  if (!call) return {};
  if constexpr (sizeof...(Arguments) > 0) {
    if (sd_bus_message_append(call.get(), signature, arguments...) < 0) return {};
  } else {
    static_cast<void>(signature);
  }
  return SendBusMethodCall(bus, std::move(call), wait);
}

// The first value of a reply of the given basic type ('s' or 'o'); nullopt on a mismatch.
std::optional<std::string> ReadStringReply(const BusReply& reply, char type);

// A string property of an object; nullopt when it cannot be read, with why in failure when
// given.
std::optional<std::string> ReadStringProperty(sd_bus* bus, const std::string& service,
                                              const std::string& path, const std::string& interface,
                                              const std::string& name, BusReply* failure = nullptr);

// Whether the call failed because nobody offers that service, object, interface or member.
bool IsAbsent(const BusReply& reply);
// Whether the call got no answer in time.
bool IsUnanswered(const BusReply& reply);
// Whether a request went out and its answer was lost: the bus went away, or the service left it
// without an answer. The service may have had it and may still carry it out, so this is no
// refusal. An error the service or the bus itself answered (not running, not allowed) is one.
bool IsAnswerLost(const BusReply& reply);

// Whether the service said the caller may not do it (policy, polkit).
bool IsNotAllowed(const BusReply& reply);

// Why a call failed, in a user's words; service names who was asked ("the login manager").
std::string DescribeBusRefusal(const BusReply& reply, const std::string& service);

// How long a question waits for its answer: a hung service must not hold things up for the
// bus library's 25 s.
inline constexpr std::uint64_t kBusCallTimeoutMicroseconds = 2'000'000;
// How long connecting and authenticating may take: a bus daemon that is stopped accepts the
// connection and then never answers, and the bus library would wait 90 s for it.
inline constexpr std::uint64_t kBusConnectTimeoutMicroseconds = 5'000'000;

// Where the buses are, read once from the environment: DBUS_SYSTEM_BUS_ADDRESS or the
// standard socket; DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus ("" for none).
struct BusAddresses {
  std::string system;
  std::string session;
};
BusAddresses BusAddressesFromEnvironment();

// A connection to address, connected and authenticated within the bound; null when that
// fails or takes longer.
BusPtr OpenBusWithin(const std::string& address, std::uint64_t boundMicroseconds);

// The buses of one request, each opened when first needed and closed with this object.
class BusConnections {
 public:
  BusConnections() : BusConnections(BusAddressesFromEnvironment()) {}
  explicit BusConnections(BusAddresses addresses) : addresses_(std::move(addresses)) {}
  // Null when the system bus does not answer in time.
  sd_bus* System();
  // Null when there is no session bus, or it does not answer in time.
  sd_bus* Session();

  // Why the request failed, in a user's words: set by the way that failed.
  void NoteRefusal(std::string reason) { refusal_ = std::move(reason); }
  const std::string& Refusal() const { return refusal_; }

 private:
  BusAddresses addresses_;
  std::string refusal_;
  BusPtr system_;
  BusPtr session_;
  bool systemTried_ = false;
  bool sessionTried_ = false;
};

}  // namespace veltrane
