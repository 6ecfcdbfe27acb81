#include "system/win32/win32_instance_marker.h"

#include <string>

#include "system/win32/wide_path.h"
#include "system/win32/windows_api.h"

namespace veltrane {
namespace {

std::wstring UserName() {
  wchar_t name[257] = {};
  DWORD size = sizeof name / sizeof name[0];
  return ::GetUserNameW(name, &size) ? std::wstring(name) : std::wstring();
}

}  // namespace

Win32InstanceMarker::~Win32InstanceMarker() {
  if (mutex_ != nullptr) ::CloseHandle(mutex_);
}

InstanceMarkerResult Win32InstanceMarker::TakeInstanceMarker(const std::string& className,
                                                             const std::string& windowName) {
  if (mutex_ != nullptr) return {};
  // "Local\" keeps it to this session; the user's name keeps another user's program, run in
  // this session, apart. A backslash is the one character a kernel object's name may not hold.
  std::wstring name = WidePath(className + " " + windowName) + L" " + UserName();
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  name = L"Local\\" + name;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  // One that cannot be made is most often held by this user's program run elevated, whose
  // mutex the unelevated one may not open; either way this run could not tell a second one.
  if (mutex == nullptr)
    return {InstanceMarkerState::NoSafePlace,
            "The lock that keeps Veltrane to one instance per user cannot be made (error " +
                std::to_string(::GetLastError()) +
                "; another Veltrane of yours may run with other rights). Veltrane does not "
                "start without it, so that no plan can fire twice."};
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return {InstanceMarkerState::HeldByAnother, std::string()};
  }
  mutex_ = mutex;
  return {};
}

}  // namespace veltrane
