#pragma once

#include <utility>

#include "system/linux/exit_request.h"

namespace veltrane {

// Log-off through a desktop's session manager on the session bus, which asks its programs
// first. A manager that is not running passes the request on; one that answers with an error
// has refused it. Never starts a manager that is not running.
class SessionManagerLogout : public ExitStrategy {
 public:
  ExitOutcome Attempt(const ExitRequest& request, BusConnections& buses) final;

 protected:
  explicit SessionManagerLogout(BusMethod logout) : logout_(std::move(logout)) {}
  // Whether this manager can log off without asking anybody, for a forced request.
  virtual bool CanForce() const = 0;
  // Adds the arguments of the log-off call.
  virtual bool AppendArguments(sd_bus_message* call, bool forced) const = 0;

 private:
  BusMethod logout_;
};

// GNOME: Logout(1) logs off without a confirmation dialog, Logout(2) also overrides
// inhibitors.
class GnomeLogout final : public SessionManagerLogout {
 public:
  GnomeLogout();

 private:
  bool CanForce() const override { return true; }
  bool AppendArguments(sd_bus_message* call, bool forced) const override;
};

// KDE Plasma: org.kde.Shutdown logout(), which has no forced form.
class KdeLogout final : public SessionManagerLogout {
 public:
  KdeLogout();

 private:
  bool CanForce() const override { return false; }
  bool AppendArguments(sd_bus_message*, bool) const override { return true; }
};

// Xfce: Logout(show_dialog false, allow_save true), which has no forced form.
class XfceLogout final : public SessionManagerLogout {
 public:
  XfceLogout();

 private:
  bool CanForce() const override { return false; }
  bool AppendArguments(sd_bus_message* call, bool forced) const override;
};

}  // namespace veltrane
