#pragma once

#include <string>

namespace veltrane {

// The per-user instance marker: a lock file in $XDG_RUNTIME_DIR, or in the settings folder
// where that is of no use, held from the title on and released by the kernel at process end.
class LinuxInstanceMarker {
 public:
  LinuxInstanceMarker() = default;
  LinuxInstanceMarker(const LinuxInstanceMarker&) = delete;
  LinuxInstanceMarker& operator=(const LinuxInstanceMarker&) = delete;
  ~LinuxInstanceMarker();

  bool FindWindowA(const std::string& className, const std::string& windowName);
  void TakeInstanceMarker(const std::string& className, const std::string& windowName);

 private:
  int fd_ = -1;
};

}  // namespace veltrane
