#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::dbus_test {

// Whether dbus-daemon and /usr/bin/python3 with dbusmock are installed.
bool DbusToolsInstalled();

// A dbus-daemon of the tests' own on a socket in a temporary folder, stopped with this object.
class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The bus address; empty when the daemon did not start.
  const std::string& address() const { return address_; }
  // The daemon's process, for a test that stops it for a while.
  pid_t pid() const { return pid_; }

 private:
  std::string folder_;
  std::string address_;
  pid_t pid_ = -1;
};

// A python-dbusmock process on a private bus, stopped with this object.
class DbusMockProcess {
 public:
  // Runs "python3 -m dbusmock <arguments>" with both bus addresses set to busAddress, and
  // waits until it owns busName.
  DbusMockProcess(const std::string& busAddress, const std::vector<std::string>& arguments,
                  const std::string& busName);
  ~DbusMockProcess();
  DbusMockProcess(const DbusMockProcess&) = delete;
  DbusMockProcess& operator=(const DbusMockProcess&) = delete;

  bool running() const { return running_; }
  // The mock's process, for a test that stops it for a while.
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool running_ = false;
};

// The org.freedesktop.DBus.Mock interface of one mock object, driven over its bus.
class MockControl {
 public:
  MockControl(const std::string& busAddress, std::string service, std::string path);
  ~MockControl();
  MockControl(const MockControl&) = delete;
  MockControl& operator=(const MockControl&) = delete;

  // Puts the mock back to its template's state.
  bool Reset();
  // Adds or replaces a method of the main interface; code is python run by the mock.
  bool AddMethod(const std::string& name, const std::string& inSignature,
                 const std::string& outSignature, const std::string& code);
  // Adds a string property to interface.
  bool AddStringProperty(const std::string& interface, const std::string& name,
                         const std::string& value);
  // Changes a string property of interface.
  bool SetStringProperty(const std::string& interface, const std::string& name,
                         const std::string& value);
  // logind template: adds a session object with the given id.
  bool AddSession(const std::string& id, const std::string& seat, std::uint32_t uid,
                  const std::string& user);
  // Emits a signal of signature "us" from the mock object.
  bool EmitSignal(const std::string& interface, const std::string& name, std::uint32_t number,
                  const std::string& text);
  bool ClearCalls();
  // The calls of mocked methods since the last ClearCalls, as "Member(arg, arg)"; booleans
  // read true/false, numbers in decimal, strings and paths as they are, string arrays as
  // "[a, b]", dictionaries as "{key=value, ...}".
  std::vector<std::string> Calls();

 private:
  sd_bus* bus_ = nullptr;
  std::string service_;
  std::string path_;
};

}  // namespace veltrane::dbus_test
