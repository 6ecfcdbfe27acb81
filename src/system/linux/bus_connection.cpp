/*
 * Opens D-Bus connections, sends method calls over them and sorts what comes back into answers,
 * refusals and lost answers. BusConnections opens a bus at first use through OpenBusWithin, which
 * drives the handshake itself against a deadline. SendBusMethodCall then goes one of two ways: a
 * question is a blocking call with a short timeout, while a request is sent asynchronously and
 * awaited without a bound. Failures are recorded as D-Bus error names in BusReply, and the
 * predicates near the end judge by those names; IsAnswerLost also needs the sent flag, which the
 * request path sets once the call is flushed.
 */
#include "system/linux/bus_connection.h"

#include <time.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace veltrane {

namespace {

// Frees what an sd_bus_error holds when the scope ends.
struct BusErrorHolder {
  // Empty, as SD_BUS_ERROR_NULL makes it; that macro is a compound literal, which C++ lacks.
  sd_bus_error error{nullptr, nullptr, 0};
  BusErrorHolder() = default;
  // Copying is barred because two holders would free the same error strings.
  BusErrorHolder(const BusErrorHolder&) = delete;
  BusErrorHolder& operator=(const BusErrorHolder&) = delete;
  ~BusErrorHolder() { sd_bus_error_free(&error); }
};

// A reply's error from a failed call: a call that timed out may come back without a name.
void NoteFailure(BusReply& result, int status, const sd_bus_error& error) {
  // The texts are copied, since the sd_bus_error is released soon after by whoever owns it.
  if (error.name != nullptr) result.errorName = error.name;
  if (error.message != nullptr) result.errorMessage = error.message;
  if (result.errorName.empty() && status == -ETIMEDOUT) result.errorName = SD_BUS_ERROR_NO_REPLY;
}

// Counts on the monotonic clock, so a change of the wall clock neither shortens nor stretches a
// deadline.
std::uint64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// A path as a D-Bus address value: bytes outside the plain set are %-escaped.
std::string EscapeAddressValue(const std::string& value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned char above matters here: isalnum is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    if (std::isalnum(byte) != 0 || std::strchr("-_/.\\", c) != nullptr) {
      escaped += c;
    } else {
      escaped += '%';
      // High half first: a space, 0x20, becomes %20.
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

// An unset variable and one set to nothing both come back empty, so the callers' fallbacks treat
// them alike.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

BusAddresses BusAddressesFromEnvironment() {
  BusAddresses addresses;
  addresses.system = EnvironmentValue("DBUS_SYSTEM_BUS_ADDRESS");
  if (addresses.system.empty()) addresses.system = "unix:path=/run/dbus/system_bus_socket";
  addresses.session = EnvironmentValue("DBUS_SESSION_BUS_ADDRESS");
  if (addresses.session.empty()) {
    const std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtime.empty()) addresses.session = "unix:path=" + EscapeAddressValue(runtime + "/bus");
  }
  return addresses;
}

// Starts the connection without blocking, then alternates between processing what has arrived and
// sleeping for the time left, until the bus reports ready. An early return lets the starting guard
// close the half-open connection.
BusPtr OpenBusWithin(const std::string& address, std::uint64_t boundMicroseconds) {
  if (address.empty()) return nullptr;
  sd_bus* raw = nullptr;
  if (sd_bus_new(&raw) < 0) return nullptr;
  // Closed without the flush, which would wait for the authentication without a bound.
  std::unique_ptr<sd_bus, decltype(&sd_bus_close_unref)> starting(raw, &sd_bus_close_unref);
  // The address, the client role and the default call timeout have to be set before sd_bus_start;
  // the library rejects a new address or role on a started connection.
  if (sd_bus_set_address(raw, address.c_str()) < 0 || sd_bus_set_bus_client(raw, 1) < 0 ||
      sd_bus_set_method_call_timeout(raw, kBusCallTimeoutMicroseconds) < 0 ||
      sd_bus_start(raw) < 0) {
    return nullptr;
  }
  const std::uint64_t deadline = MonotonicMicroseconds() + boundMicroseconds;
  for (;;) {
    const int ready = sd_bus_is_ready(raw);
    if (ready < 0) return nullptr;
    // Ownership moves to BusPtr, whose closer flushes. That is acceptable from here on because
    // authentication has finished.
    if (ready > 0) return BusPtr(starting.release());
    const int progress = sd_bus_process(raw, nullptr);
    if (progress < 0) return nullptr;
    if (progress > 0) continue;
    const std::uint64_t now = MonotonicMicroseconds();
    if (now >= deadline) return nullptr;
    // The check above guarantees that now is below deadline; otherwise this unsigned subtraction
    // would wrap into a huge wait.
    if (sd_bus_wait(raw, deadline - now) < 0) return nullptr;
  }
}

BusMessagePtr NewBusMethodCall(sd_bus* bus, const BusMethod& method, BusActivation activation) {
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus, &call, method.service.c_str(), method.path.c_str(),
                                     method.interface.c_str(), method.member.c_str()) < 0) {
    return nullptr;
  }
  // Owned before the next step can fail, so the early return releases the message.
  BusMessagePtr owned(call);
  if (activation == BusActivation::kNever && sd_bus_message_set_auto_start(call, 0) < 0) {
    return nullptr;
  }
  return owned;
}

namespace {

// The reply of a request, filled in by the bus library when it comes or when the connection
// ends without it.
struct AwaitedReply {
  // Lives on the stack of SendRequest and is reached from the callback through a raw pointer, so
  // it must outlive the slot that carries the callback.
  BusReply reply;
  bool done = false;
};

// Runs inside sd_bus_process. The message belongs to the library during the callback, so a
// successful reply is kept by taking a reference of its own. The -EIO passed for an error only
// keeps NoteFailure from putting in a timeout name; the real name comes from the error itself.
int ReceiveReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto& awaited = *static_cast<AwaitedReply*>(userdata);
  awaited.done = true;
  if (const sd_bus_error* error = sd_bus_message_get_error(message)) {
    NoteFailure(awaited.reply, -EIO, *error);
  } else {
    awaited.reply.message.reset(sd_bus_message_ref(message));
  }
  return 1;
}

// A request is written out first and only then awaited, without a bound: what became of it
// after it went out is not a refusal, whatever the connection does.
BusReply SendRequest(sd_bus* bus, sd_bus_message* call) {
  AwaitedReply awaited;
  sd_bus_slot* raw = nullptr;
  // UINT64_MAX: no timeout at all.
  if (sd_bus_call_async(bus, &raw, call, ReceiveReply, &awaited, UINT64_MAX) < 0) return {};
  // Declared after awaited and therefore destroyed first: releasing the slot withdraws the
  // callback before the object it points to is gone.
  const std::unique_ptr<sd_bus_slot, decltype(&sd_bus_slot_unref)> slot(raw, &sd_bus_slot_unref);
  if (sd_bus_flush(bus) < 0) return {};
  // Set only after the flush succeeds. The returns above leave sent false, so IsAnswerLost does
  // not take those failures for a request that may still be carried out.
  awaited.reply.sent = true;
  while (!awaited.done) {
    // A positive result means something was handled and more may be queued, so the loop sleeps
    // only on 0.
    int status = sd_bus_process(bus, nullptr);
    if (status > 0) continue;
    if (status == 0) status = sd_bus_wait(bus, UINT64_MAX);
    // If the callback has already run, its reply stands even though the connection then failed.
    if (status < 0 && !awaited.done) {
      awaited.reply.errorName = SD_BUS_ERROR_DISCONNECTED;
      awaited.reply.errorMessage = std::strerror(-status);
      break;
    }
  }
  // The bus library answers a call it can no longer send or receive with NoReply as well: the
  // connection, not the service, is what went away.
  if (!awaited.reply && sd_bus_is_open(bus) <= 0) {
    awaited.reply.errorName = SD_BUS_ERROR_DISCONNECTED;
    awaited.reply.errorMessage = "the connection was closed";
  }
  // The explicit move is required: a member is not moved implicitly on return, and BusReply cannot
  // be copied because it owns its message.
  return std::move(awaited.reply);
}

}  // namespace

// Takes ownership of the call and releases it on return in both ways. On the question path sent
// stays false even after a timeout, so IsAnswerLost is never true for a question.
BusReply SendBusMethodCall(sd_bus* bus, BusMessagePtr call, BusWait wait) {
  if (wait == BusWait::kRequest) return SendRequest(bus, call.get());
  BusErrorHolder error;
  sd_bus_message* reply = nullptr;
  BusReply result;
  const int status =
      sd_bus_call(bus, call.get(), kBusCallTimeoutMicroseconds, &error.error, &reply);
  if (status < 0) {
    NoteFailure(result, status, error.error);
    return result;
  }
  result.message.reset(reply);
  return result;
}

std::optional<std::string> ReadStringReply(const BusReply& reply, char type) {
  if (!reply) return std::nullopt;
  const char* value = nullptr;
  // Rewinding to the start lets the same reply be read more than once. The read gives 0 at the end
  // of the message and a negative value on a type mismatch; both end as nullopt.
  if (sd_bus_message_rewind(reply.message.get(), 1) < 0 ||
      sd_bus_message_read_basic(reply.message.get(), type, &value) <= 0 || value == nullptr) {
    return std::nullopt;
  }
  // The value points into the message, so it is copied to stay valid after the reply is gone.
  return std::string(value);
}

std::optional<std::string> ReadStringProperty(sd_bus* bus, const std::string& service,
                                              const std::string& path, const std::string& interface,
                                              const std::string& name, BusReply* failure) {
  BusErrorHolder error;
  char* value = nullptr;
  const int status = sd_bus_get_property_string(
      bus, service.c_str(), path.c_str(), interface.c_str(), name.c_str(), &error.error, &value);
  if (status < 0 || value == nullptr) {
    // A caller's failure is written only when the call itself failed; on success it keeps what it
    // held.
    if (failure != nullptr && status < 0) NoteFailure(*failure, status, error.error);
    return std::nullopt;
  }
  std::string result(value);
  // The library allocated this string for the caller, and the copy above has to come first.
  free(value);
  return result;
}

// Compares whole names, so a timeout, a refusal by policy or an empty name does not count as
// absent.
bool IsAbsent(const BusReply& reply) {
  static constexpr std::array<std::string_view, 5> kAbsent = {
      "org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
      "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
      "org.freedesktop.DBus.Error.UnknownMethod"};
  for (std::string_view name : kAbsent) {
    if (reply.errorName == name) return true;
  }
  return false;
}

bool IsNotAllowed(const BusReply& reply) {
  static constexpr std::array<std::string_view, 3> kNotAllowed = {
      "org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.PolicyKit1.Error.NotAuthorized",
      "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"};
  for (std::string_view name : kNotAllowed) {
    if (reply.errorName == name) return true;
  }
  return false;
}

// The order of the checks matters: an empty name means there is nothing to quote, and timeouts and
// missing services get plain sentences before any detail is built. For a service "the login
// manager", an error org.x.Foo with the message "Busy." gives "the login manager said no (Busy,
// org.x.Foo)".
std::string DescribeBusRefusal(const BusReply& reply, const std::string& service) {
  if (reply.errorName.empty()) return service + " could not be asked";
  if (IsUnanswered(reply)) return service + " did not answer in time";
  if (reply.errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      reply.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    return service + " is not running";
  }
  std::string detail = reply.errorMessage.empty() ? reply.errorName : reply.errorMessage;
  // The words go inside parentheses of a sentence that has its own full stop.
  while (!detail.empty() && (detail.back() == '.' || detail.back() == ' ')) detail.pop_back();
  if (IsNotAllowed(reply)) return "this user is not allowed to (" + detail + ")";
  // Without a message the detail already is the name, which would otherwise appear twice.
  if (detail != reply.errorName) detail += ", " + reply.errorName;
  return service + " said no (" + detail + ")";
}

// Also covers a timed-out call that came back nameless, since NoteFailure gives it the NoReply
// name.
bool IsUnanswered(const BusReply& reply) {
  return reply.errorName == SD_BUS_ERROR_NO_REPLY || reply.errorName == SD_BUS_ERROR_TIMEOUT;
}

// Example: a sent request that ends in Disconnected is lost, while one that ends in AccessDenied
// was answered and is not.
bool IsAnswerLost(const BusReply& reply) {
  if (!reply.sent || reply) return false;
  return reply.errorName.empty() || IsUnanswered(reply) ||
         reply.errorName == SD_BUS_ERROR_DISCONNECTED;
}

// The flag is set before the attempt, so a failed connection is remembered and later calls return
// null at once instead of waiting out the timeout again. The pointer stays owned by this object.
sd_bus* BusConnections::System() {
  if (!systemTried_) {
    systemTried_ = true;
    system_ = OpenBusWithin(addresses_.system, kBusConnectTimeoutMicroseconds);
  }
  return system_.get();
}

sd_bus* BusConnections::Session() {
  if (!sessionTried_) {
    sessionTried_ = true;
    // With no session address this returns null immediately, because OpenBusWithin turns an empty
    // address away.
    session_ = OpenBusWithin(addresses_.session, kBusConnectTimeoutMicroseconds);
  }
  return session_.get();
}

}  // namespace veltrane
