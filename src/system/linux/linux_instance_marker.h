#pragma once

#include <string>

namespace veltrane {

// The folder of a user's instance lock, chosen from the user alone so that every start of
// that user finds the same one: runtimeFolder (the user's /run/user/<uid>) where it is the
// user's alone to write, else <home>/.config/veltrane with home from the password database;
// "" where neither is the user's alone. With make, missing folders under home are made
// owner-only (home itself never is); without, nothing is made.
std::string InstanceLockFolderOf(const std::string& runtimeFolder, const std::string& home,
                                 bool make);

// The same for the user running this process. VELTRANE_LOCK_DIR, an absolute path, puts the
// lock elsewhere (tests and sandboxes that run side by side as one user); no other variable
// moves it.
std::string InstanceLockFolder(bool make);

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
  // Takes the marker; false only when another process holds it.
  bool TakeInstanceMarker(const std::string& className, const std::string& windowName);

 private:
  int fd_ = -1;
};

}  // namespace veltrane
