#pragma once

#include <string>

#include "system/system.h"

namespace veltrane {

// The per-user instance marker on Windows: a named mutex in the session's namespace, its name
// made of the application window's class and title and the user's name. Created in one step
// at the very start, it leaves no gap between the test and the taking, which the application
// window (made only later, with the windows) would. The system closes it at process end.
class Win32InstanceMarker {
 public:
  Win32InstanceMarker() = default;
  Win32InstanceMarker(const Win32InstanceMarker&) = delete;
  Win32InstanceMarker& operator=(const Win32InstanceMarker&) = delete;
  ~Win32InstanceMarker();

  // Takes the marker; NoSafePlace, with the reason in words, where the mutex cannot be had.
  InstanceMarkerResult TakeInstanceMarker(const std::string& className,
                                          const std::string& windowName);

 private:
  void* mutex_ = nullptr;
};

}  // namespace veltrane
