#include "system/linux/bus_connection.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace veltrane {

namespace {

// Frees what an sd_bus_error holds when the scope ends.
struct BusErrorHolder {
  // Empty, as SD_BUS_ERROR_NULL makes it; that macro is a compound literal, which C++ lacks.
  sd_bus_error error{nullptr, nullptr, 0};
  BusErrorHolder() = default;
  BusErrorHolder(const BusErrorHolder&) = delete;
  BusErrorHolder& operator=(const BusErrorHolder&) = delete;
  ~BusErrorHolder() { sd_bus_error_free(&error); }
};

BusPtr OpenBus(int (*open)(sd_bus**)) {
  sd_bus* bus = nullptr;
  if (open(&bus) < 0) return nullptr;
  BusPtr owned(bus);
  // Property reads and every other call on this connection wait no longer either.
  if (sd_bus_set_method_call_timeout(bus, kBusCallTimeoutMicroseconds) < 0) return nullptr;
  return owned;
}

}  // namespace

BusMessagePtr NewBusMethodCall(sd_bus* bus, const BusMethod& method, BusActivation activation) {
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(bus, &call, method.service.c_str(), method.path.c_str(),
                                     method.interface.c_str(), method.member.c_str()) < 0) {
    return nullptr;
  }
  BusMessagePtr owned(call);
  if (activation == BusActivation::kNever && sd_bus_message_set_auto_start(call, 0) < 0) {
    return nullptr;
  }
  return owned;
}

BusReply SendBusMethodCall(sd_bus* bus, BusMessagePtr call) {
  BusErrorHolder error;
  sd_bus_message* reply = nullptr;
  BusReply result;
  const int status =
      sd_bus_call(bus, call.get(), kBusCallTimeoutMicroseconds, &error.error, &reply);
  if (status < 0) {
    if (error.error.name != nullptr) result.errorName = error.error.name;
    if (error.error.message != nullptr) result.errorMessage = error.error.message;
    // A call that timed out may come back without an error name.
    if (result.errorName.empty() && status == -ETIMEDOUT) result.errorName = SD_BUS_ERROR_NO_REPLY;
    return result;
  }
  result.message.reset(reply);
  return result;
}

std::optional<std::string> ReadStringReply(const BusReply& reply, char type) {
  if (!reply) return std::nullopt;
  const char* value = nullptr;
  if (sd_bus_message_rewind(reply.message.get(), 1) < 0 ||
      sd_bus_message_read_basic(reply.message.get(), type, &value) <= 0 || value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> ReadStringProperty(sd_bus* bus, const std::string& service,
                                              const std::string& path, const std::string& interface,
                                              const std::string& name) {
  BusErrorHolder error;
  char* value = nullptr;
  if (sd_bus_get_property_string(bus, service.c_str(), path.c_str(), interface.c_str(),
                                 name.c_str(), &error.error, &value) < 0 ||
      value == nullptr) {
    return std::nullopt;
  }
  std::string result(value);
  free(value);
  return result;
}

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

std::string DescribeBusRefusal(const BusReply& reply, const std::string& service) {
  if (reply.errorName.empty()) return service + " could not be asked";
  if (IsUnanswered(reply)) return service + " did not answer in time";
  if (reply.errorName == "org.freedesktop.DBus.Error.ServiceUnknown" ||
      reply.errorName == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    return service + " is not running";
  }
  static constexpr std::array<std::string_view, 3> kNotAllowed = {
      "org.freedesktop.DBus.Error.AccessDenied", "org.freedesktop.PolicyKit1.Error.NotAuthorized",
      "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"};
  std::string detail = reply.errorMessage.empty() ? reply.errorName : reply.errorMessage;
  for (std::string_view name : kNotAllowed) {
    if (reply.errorName == name) return "this user is not allowed to (" + detail + ")";
  }
  if (detail != reply.errorName) detail += ", " + reply.errorName;
  return service + " said no (" + detail + ")";
}

bool IsUnanswered(const BusReply& reply) {
  return reply.errorName == SD_BUS_ERROR_NO_REPLY || reply.errorName == SD_BUS_ERROR_TIMEOUT;
}

sd_bus* BusConnections::System() {
  if (!systemTried_) {
    systemTried_ = true;
    system_ = OpenBus(sd_bus_open_system);
  }
  return system_.get();
}

sd_bus* BusConnections::Session() {
  if (!sessionTried_) {
    sessionTried_ = true;
    session_ = OpenBus(sd_bus_open_user);
  }
  return session_.get();
}

}  // namespace veltrane
