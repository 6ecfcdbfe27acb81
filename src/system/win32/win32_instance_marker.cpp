#include "system/win32/win32_instance_marker.h"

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

bool Win32InstanceMarker::TakeInstanceMarker(const std::string& className,
                                             const std::string& windowName) {
  if (mutex_ != nullptr) return true;
  // "Local\" keeps it to this session; the user's name keeps another user's program, run in
  // this session, apart. A backslash is the one character a kernel object's name may not hold.
  std::wstring name = WidePath(className + " " + windowName) + L" " + UserName();
  for (wchar_t& c : name) {
    if (c == L'\\') c = L'/';
  }
  name = L"Local\\" + name;
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  // One that cannot be made (a name held by a kernel object we may not open) leaves this run
  // the only one it knows of: nobody else can keep it from starting.
  if (mutex == nullptr) return true;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return false;
  }
  mutex_ = mutex;
  return true;
}

}  // namespace veltrane
