#pragma once

#include <string>

#include "system/system.h"

namespace veltrane {

// Where a user's instance lock lives, or why it may live nowhere.
struct InstanceLockFolderResult {
  std::string folder;   // "" when refused
  std::string refusal;  // why no folder will do, "" when one does
};

// The folder of a user's instance lock, <home>/.config/veltrane, with home from the password
// database. It is the same for every start of that user: it depends neither on the environment
// nor on whether /run/user/<uid> exists at that moment, which comes and goes with logins. The
// home and the folders on the way must be the user's alone to write; otherwise it is refused.
// With make, missing folders under home are made owner-only (home itself never is); without,
// nothing is made and a folder not made yet is no refusal.
InstanceLockFolderResult InstanceLockFolderOf(const std::string& home, bool make);

// The same for the user running this process. VELTRANE_LOCK_DIR, an absolute path to an
// existing folder of the user's alone, puts the lock elsewhere (tests and sandboxes that run
// side by side as one user); any other value of it is refused. No other variable moves it.
InstanceLockFolderResult InstanceLockFolder(bool make);

// The per-user instance marker: an exclusive kernel lock on a file in the instance lock folder,
// taken in one step at the very start and released by the kernel at process end.
class LinuxInstanceMarker {
 public:
  LinuxInstanceMarker() = default;
  LinuxInstanceMarker(const LinuxInstanceMarker&) = delete;
  LinuxInstanceMarker& operator=(const LinuxInstanceMarker&) = delete;
  ~LinuxInstanceMarker();

  // Whether another process holds the marker; this one's own marker does not count.
  bool FindWindowA(const std::string& className, const std::string& windowName);
  // Takes the marker; NoSafePlace, with the reason in words, where no lock can be had.
  InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                          const std::string& windowName);

 private:
  int fd_ = -1;
};

}  // namespace veltrane
